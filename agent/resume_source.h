// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The machine's wake from sleep: logind's PrepareForSleep(false) on the system bus. The
// machine may have another network, or the router another address, than when it went to
// sleep.
#pragma once

#include <QObject>
#include <QString>

class ResumeSource : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // Empty when it listens, else what failed (no system bus, for one).
  QString open();

 signals:
  void resumed();

 private slots:
  void prepare_for_sleep(bool going_to_sleep);
};
