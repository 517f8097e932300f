// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Stands in for the person in front of an alert. Link only into tests of quorbit_ui.
#pragma once

#include <QList>

#include "ui/alerts.h"

// Answers each alert with the next queued response (or the first button) and keeps
// every alert it was shown.
class AlertRecorder : public AlertPresenter {
 public:
  AlertRecorder();
  ~AlertRecorder() override;
  AlertResponse present(const Alert& alert) override;

  QList<Alert> shown;
  QList<AlertResponse> answers;
};
