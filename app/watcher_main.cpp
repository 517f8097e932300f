// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Quorbit's watcher: a resident user service beside the agent's timer. It sleeps until an
// address of the machine changes, the machine wakes or the router announces a new external
// address, and then asks the service manager for one agent run. What it cannot watch it
// says once on standard error (the journal) and goes on with the rest. No display, no GUI
// library. QUORBIT_WATCHER_QUIET_MS and QUORBIT_WATCHER_SPACING_MS shorten its waits for
// tests (see agent/watcher.h).
#include <QCoreApplication>
#include <cstdio>

#include "agent/watcher.h"
#include "agent/watcher_status.h"
#include "exec/command_runner.h"
#include "platform/host_profile.h"
#include "platform/termination_signals.h"

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("quorbit-watcher"));
  const HostProfile profile = HostProfile::current();
  CapturingRunner runner;
  Watcher watcher(runner, profile, watcher_limits(QProcessEnvironment::systemEnvironment()));
  const QStringList lacking = watcher.start();
  for (const QString& line : lacking) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  }
  std::fflush(stderr);
  if (!watcher.watching().isEmpty()) {
    const QByteArray bytes = "watching: " + watcher.watching().join(", ").toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
  }
  // For the window, which says what the watcher lacks.
  if (!write_watcher_state(profile, watcher.lacking_sources()))
    std::fputs("the watcher's state file could not be written\n", stderr);
  // With nothing to watch it would only sit there; the unit restarts it a few times.
  if (lacking.size() == Watcher::kSources) return 1;
  // A stop ends a run under way with its whole process group, as the window's quit does.
  TerminationSignals signals_;
  QObject::connect(&signals_, &TerminationSignals::quit_requested, &application,
                   &QCoreApplication::quit);
  return QCoreApplication::exec();
}
