// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "alert_recorder.h"

// Registers itself as the alert presenter while it lives, keeps each alert, and answers from a
// first-in, first-out queue.
AlertRecorder::AlertRecorder() { set_alert_presenter(this); }

AlertRecorder::~AlertRecorder() { set_alert_presenter(nullptr); }

AlertResponse AlertRecorder::present(const Alert& alert) {
  shown << alert;
  return answers.isEmpty() ? AlertResponse{} : answers.takeFirst();
}
