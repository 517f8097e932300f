// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The history of the address: one line per event that matters (the address changed, the
// provider refused or asked to wait, runs kept failing, the agent recovered), written by
// the agent runner and by the window's update into a file beside the run record.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "providers/reply_table.h"

class HostProfile;

struct HistoryEvent {
  enum class Kind {
    Accepted,   // the provider accepted an address, and none was known before
    Changed,    // the provider accepted a new address; `previous` holds the old one
    Recovered,  // accepted again after a refusal, a wait or failures
    Refused,    // the provider refused the update; the agent stopped
    Waiting,    // the provider asked to wait (or said something unknown); the agent waits
    Failing,    // no address, or no answer from the provider, several runs in a row
  };

  QDateTime time;
  bool from_window = false;
  Kind kind = Kind::Accepted;
  QString address;
  QString previous;
  QString reply;
  // The record's id ("" for the first record); lines written before there were several
  // records name none and are the first record's.
  QString record{};
};

// The history file: beside the run record, owner-only.
QString history_path(const HostProfile& profile);

// The events of the profile's record (HostProfile::for_record), oldest first; lines that
// cannot be read are left out. Empty when there is no history.
QList<HistoryEvent> read_history(const HostProfile& profile);
// Every record's events, oldest first, each naming its record.
QList<HistoryEvent> read_all_history(const HostProfile& profile);

// What an update from the window adds to the history, judged against the history so far;
// nullopt when it changes nothing (the same state again, or a single failure).
std::optional<HistoryEvent> window_history_event(const QList<HistoryEvent>& history,
                                                 const QDateTime& time, const QString& address,
                                                 const QString& reply,
                                                 ReplyJudgement::Verdict verdict);

// Appends one line for the profile's record (its id in a last column, none for the first
// record, so that its lines read as they always did); the file keeps the last year and at most
// kHistoryLines lines, older lines dropped by swapping in a shortened copy. False when it could not
// be written, or the state lock was not had.
bool append_history(const HostProfile& profile, const HistoryEvent& event);
// The same for a caller that holds the state lock already: the agent reads the history and
// adds to it under one lock, and a second lock of the same process would wait for itself.
bool append_history_holding_lock(const HostProfile& profile, const HistoryEvent& event);
inline constexpr int kHistoryLines = 2000;
inline constexpr int kHistoryDays = 366;

// Records an update from the window in the history when it changes the state. False when it
// could not be written, or the state lock was not had.
bool record_window_update_in_history(const HostProfile& profile, const QDateTime& time,
                                     const QString& address, const QString& reply,
                                     ReplyJudgement::Verdict verdict);

// The words the history file uses for each kind; the runner writes the same ones.
const char* history_kind_word(HistoryEvent::Kind kind);
