// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One run of the background agent, as the service manager starts it: it runs the update
// line the window last wrote only when the provider needs it, judges the reply with the
// window's reply table, records the run and tells the person what changed.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QtGlobal>

class CommandRunner;
class HostProfile;

struct AgentRunResult {
  // The one line the run prints for the journal, without its line feed.
  QString line;
  // The update did not go through: no address, no answer, a refusal (new or standing), a
  // reply to wait after, no usable update line, a lock or a record that failed. A skip, a
  // wait that is not over and a run that found another one going are no failures.
  bool failed = false;
};

// Providers answer in a line or two; past this many bytes a reply is cut, so that a flood
// is judged and recorded in moments.
inline constexpr int kReplyBytes = 65536;
// Both sides hold the state lock only for moments: a lock still taken after this belongs
// to something stuck.
inline constexpr int kStateLockSeconds = 10;

// One run at `now` (seconds since the epoch). Takes the run lock for the whole run (a run
// that finds it taken sends nothing) and the state lock for every read-modify-write of the
// record, the history and the notices. The runner runs the address sources, the IPv6
// checks and the update line; the profile must outlive the run.
QCoro::Task<AgentRunResult> run_agent(CommandRunner& runner, const HostProfile& profile,
                                      qint64 now);
