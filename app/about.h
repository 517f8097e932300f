// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The About window: the version line and the copyright line with the current year.
#pragma once

#include <QDate>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class About : public QObject {
  Q_OBJECT
 public:
  // The widgets of the interface file, by their object names.
  struct Outlets {
    QPointer<QLabel> copyright;
    QPointer<QLabel> version;
  };

  // The running bundle's version and today's date.
  explicit About(QObject* parent = nullptr);
  // A given version and clock, so the texts do not depend on the build or the day.
  About(std::optional<QString> app_version, std::function<QDate()> today,
        QObject* parent = nullptr);
  ~About() override;

  QWidget* view() const { return view_; }
  const Outlets& outlets() const { return outlets_; }
  const std::optional<QString>& appVersion() const { return appVersion_; }

  // Writes both lines; runs each time the window comes on screen.
  void viewDidAppear();

 public slots:
  void cancel(QObject* sender = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> view_;
  Outlets outlets_;
  std::optional<QString> appVersion_;
  std::function<QDate()> today_;
};
