// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Each record's state as the agent's files tell it, for a look from the command line
// (`quorbit --status`) and for the window's list.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "settings/records.h"
#include "update/run_record.h"

class HostProfile;

struct RecordStatus {
  Record record;
  std::optional<AgentState> state;  // nullopt: no update recorded yet
  // The provider accepted the record's address and the last run (or the window's update)
  // left it so: it sent and was accepted, or found the provider holding it.
  bool current = false;
  // What the state means in a word or two: "current", "refused", "waiting", "no address",
  // "no answer", "not updated yet", "switched off", ...
  QString verdict;
};

// The state of each record, read from its run record. Reads only; takes no lock (a record
// is replaced whole, so it is read whole or not at all).
QList<RecordStatus> record_statuses(const HostProfile& profile, const QList<Record>& records);

// One line per record under a heading: name, provider, address held, last run, verdict,
// in columns. Control characters in any value are shown as blanks, so a typed value can
// neither break the table nor reach the terminal as a command. Times in the local zone.
QString status_table(const QList<RecordStatus>& statuses);

// 0 when every enabled record is current, 1 when one is not.
int status_exit_code(const QList<RecordStatus>& statuses);
