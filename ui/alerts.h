// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Modal alerts. Tests install a presenter that answers in place of a person.
#pragma once

#include <QString>
#include <QStringList>

struct Alert {
  enum class Style { Warning, Informational };
  Style style = Style::Warning;
  QString message;
  QString informative;
  QString icon_name;    // a named image; empty: the style's own icon
  QStringList buttons;  // the first is the default button
  bool shows_suppression = false;
};

struct AlertResponse {
  int button = 0;  // index into Alert::buttons
  bool suppressed = false;
};

class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  virtual AlertResponse present(const Alert& alert) = 0;
};

// Shows the alert modally and returns once it is dismissed.
AlertResponse run_alert(const Alert& alert);
// nullptr restores the real dialog.
void set_alert_presenter(AlertPresenter* presenter);

// The one-button warning used when something the user asked for failed.
Alert failure_alert(const QString& informative);
