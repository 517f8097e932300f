// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The watcher: sleeps until an address changes, the machine wakes or the router announces
// a new external address, then asks the service manager for one agent run, the way "Run
// now" does, so that the run lock and the journal stay those of every other run.
#pragma once

#include <qcoro/qcorotask.h>
#include <QElapsedTimer>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTimer>

#include "agent/run_debouncer.h"

class CommandRunner;
class HostProfile;

// The limits, with each one a test may shorten from the environment:
//   QUORBIT_WATCHER_QUIET_MS    the quiet after a burst's last event (3000)
//   QUORBIT_WATCHER_SPACING_MS  the least time between event-started runs (30000)
// A value that is not a whole number of milliseconds keeps the default.
RunDebouncer::Limits watcher_limits(const QProcessEnvironment& environment);

class Watcher : public QObject {
  Q_OBJECT

 public:
  // The runner and the profile must outlive the watcher.
  Watcher(CommandRunner& runner, const HostProfile& profile, RunDebouncer::Limits limits,
          QObject* parent = nullptr);

  static constexpr int kSources = 3;  // addresses, wake, the router

  // Opens every event source; one line for each that could not be opened, saying what it
  // lacks. The others listen either way.
  QStringList start();

  // What listens, in words for the journal.
  QStringList watching() const { return watching_; }
  // What could not be opened, by the names of watcher_source (see watcher_status.h).
  QStringList lacking_sources() const { return lacking_sources_; }

  // An event from any source (public for the sources' signals and for tests).
  void happened(const char* what);

 signals:
  // A run was asked for, and how it ended (the service manager's exit status, -1 when it
  // did not run to its end).
  void ran(int exit_status);

 private:
  void schedule();
  void due();
  QCoro::Task<> run();

  CommandRunner& runner_;
  const HostProfile& profile_;
  RunDebouncer debouncer_;
  QElapsedTimer clock_;
  // Armed only while a burst waits: while nothing happens the watcher has no timer.
  QTimer timer_;
  bool running_ = false;
  QStringList reasons_;  // what the waiting run is for, for its journal line
  QStringList watching_;
  QStringList lacking_sources_;
};
