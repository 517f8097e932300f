// The network tools window: resolve, ping, dig and whois a hostname with live output.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class Tools : public QObject {
  Q_OBJECT
 public:
  explicit Tools(QObject* parent = nullptr);
  ~Tools() override;
  QWidget* view() const { return view_; }

 private:
  QPointer<QWidget> view_;
};
