// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One run of the background agent, as the service manager starts it: for every enabled
// record it runs the update line the window last wrote for it only when the provider needs
// it, judges the reply with the window's reply table, records the run and tells the person
// what changed.
#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

#include "settings/records.h"

class CommandRunner;
class HostProfile;

struct AgentRunResult {
  // What the run prints for the journal, without the last line feed: one line per enabled
  // record, each beginning with the record's hostname when there are several.
  QString line;
  // The update of a record did not go through: no address, no answer, a refusal (new or standing),
  // a reply to wait after, no usable update line, a lock or a record that failed. A skip, a wait
  // that is not over and a run that found another one going are no failures.
  bool failed = false;
};

// Providers answer in a line or two; past this many bytes a reply is cut, so that a flood
// is judged and recorded in moments.
inline constexpr int kReplyBytes = 65536;
// Both sides hold the state lock only for moments: a lock still taken after this belongs
// to something stuck.
inline constexpr int kStateLockSeconds = 10;

// A runner of its own for the requests to one more provider host, so that they go out
// beside the others.
using RunnerMaker = std::function<std::unique_ptr<CommandRunner>()>;

// One run at `now` (seconds since the epoch) over the enabled records. Takes the run lock
// for the whole run (a run that finds it taken sends nothing) and the state lock for every
// read-modify-write of a record's files, the history and the notices. The address and the
// IPv6 address are found once, on `runner`, for every record. A refusal stops its record
// alone; a provider that asks to wait is left alone for all of its records (by its host),
// and only it. Requests to different hosts go out side by side on runners from
// `make_runner`; without it they take turns on `runner`. The profile must outlive the run.
QCoro::Task<AgentRunResult> run_agent(CommandRunner& runner, const HostProfile& profile, qint64 now,
                                      QList<Record> records, RunnerMaker make_runner = {});
// The same over the records in the preferences.
QCoro::Task<AgentRunResult> run_agent(CommandRunner& runner, const HostProfile& profile, qint64 now,
                                      RunnerMaker make_runner = {});
