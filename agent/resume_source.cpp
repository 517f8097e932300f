// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/resume_source.h"

#include <QDBusConnection>
#include <QDBusError>

QString ResumeSource::open() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return QStringLiteral("system bus: ") + bus.lastError().message();
  // org.freedesktop.login1(5): "PrepareForSleep() ... is sent out right before the system
  // goes to sleep (with the argument true) and right after it has resumed (with false)".
  // Named by its service, the signal counts only from the bus name's owner: anybody else on
  // the bus may send a signal of that name.
  if (!bus.connect(QStringLiteral("org.freedesktop.login1"),
                   QStringLiteral("/org/freedesktop/login1"),
                   QStringLiteral("org.freedesktop.login1.Manager"),
                   QStringLiteral("PrepareForSleep"), this, SLOT(prepare_for_sleep(bool))))
    return QStringLiteral("logind's PrepareForSleep: ") + bus.lastError().message();
  return {};
}

void ResumeSource::prepare_for_sleep(bool going_to_sleep) {
  if (!going_to_sleep) emit resumed();
}
