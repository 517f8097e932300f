// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/watcher_status.h"

#include <QFile>
#include <QSaveFile>

#include "exec/command_runner.h"
#include "platform/host_profile.h"

// Keeps the list of sources the watcher could not open in a small file, and combines it with the
// service manager's answer into one status. The file is read only after the service manager calls
// the watcher active, so a list left by a watcher that has ended is not reported. Writing goes
// through QSaveFile, which replaces the old list only in commit(), so a reader never meets a
// half-written one.
bool write_watcher_state(const HostProfile& profile, const QStringList& lacking) {
  QSaveFile file(profile.watcher_state_path());
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (const QString& name : lacking) file.write(name.toUtf8() + '\n');
  return file.commit();
}

QString watcher_check_line() {
  return "systemctl --user is-active " + HostProfile::watcher_service_name();
}

QCoro::Task<WatcherStatus> watcher_status(CommandRunner& runner, const HostProfile& profile) {
  WatcherStatus status;
  if (!profile.watches_address_changes()) {
    status.state = WatcherStatus::State::IntervalOnly;
    co_return status;
  }
  // systemctl(1): is-active prints the unit's state, "active" while it runs.
  const RunResult check = co_await runner.run(watcher_check_line(), deadlines::local);
  // The status still holds its default, NotRunning, so "inactive" or empty output returns that.
  if (without_line_feeds(check.output) != QLatin1String("active")) co_return status;
  status.state = WatcherStatus::State::Watching;
  QFile file(profile.watcher_state_path());
  // An unreadable file gives the same result as an empty one: Watching, with nothing lacking.
  if (!file.open(QIODevice::ReadOnly)) co_return status;
  // Only the names the watcher writes; anything else in the file is not the watcher's.
  for (const QByteArray& line : file.readAll().split('\n')) {
    // "wake\nwake\n" splits into "wake", "wake" and an empty piece; one "wake" is kept.
    const QString name = QString::fromUtf8(line);
    if ((name == watcher_source::kAddresses || name == watcher_source::kWake ||
         name == watcher_source::kRouter) &&
        !status.lacking.contains(name))
      status.lacking << name;
  }
  co_return status;
}
