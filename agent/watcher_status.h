// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window says of the watcher beside the agent's light: whether it watches, and
// if not, why. The watcher leaves the sources it could not open in a file beside the
// agent's record; the service manager says whether it runs.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QStringList>

class CommandRunner;
class HostProfile;

// The watcher's names for its sources, as it writes them into its state file.
namespace watcher_source {
inline const QString kAddresses = QStringLiteral("addresses");
inline const QString kWake = QStringLiteral("wake");
inline const QString kRouter = QStringLiteral("router");
}  // namespace watcher_source

struct WatcherStatus {
  enum class State {
    Watching,      // every source listens, or those not in `lacking`
    NotRunning,    // the service manager does not list the watcher as active
    IntervalOnly,  // the system has no watcher (macOS): the agent keeps its interval
  };
  State state = State::NotRunning;
  QStringList lacking;  // watcher_source names the running watcher could not open
};

// Writes the sources the watcher could not open, one name a line (an empty file when all
// listen). False when the file could not be written.
bool write_watcher_state(const HostProfile& profile, const QStringList& lacking);
// Asks the service manager, then reads the watcher's file. The profile must outlive it.
QCoro::Task<WatcherStatus> watcher_status(CommandRunner& runner, const HostProfile& profile);
// The line that prints "active" while the watcher runs.
QString watcher_check_line();
