// The About window: version and copyright line.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class About : public QObject {
  Q_OBJECT
 public:
  explicit About(QObject* parent = nullptr);
  ~About() override;
  QWidget* view() const { return view_; }

 private:
  QPointer<QWidget> view_;
};
