// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The record of the background agent's last run and of the provider's last reply: a small
// file beside the agent script, written by the agent runner and by the window's update.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "providers/reply_table.h"

class HostProfile;

// Dyn lets a host be "touched" every 28 days and blocks repeated unchanged updates; other
// providers want a refresh at least monthly (https://help.dyn.com/remote-access-api/policies/,
// http://www.dyndns.com/support/abuse.html).
inline constexpr qint64 kRefreshAfterSeconds = 25 * 24 * 60 * 60;
// No-IP: after 911 retry no sooner than 30 minutes (https://www.noip.com/integrate/response).
// The agent waits this long after a reply it cannot act on.
inline constexpr qint64 kRetryAfterSeconds = 30 * 60;

struct AgentState {
  // What the last run did: sent the line, or why it sent nothing.
  enum class Action { Sent, Skipped, Stopped, Waiting, NoAddress, NoScript, BadScript };

  QDateTime time;
  Action action = Action::Sent;
  bool from_window = false;
  QString address;  // fetched on that run; empty when the run fetched none
  QString provider;
  // The provider's last reply and what it meant; kept over runs that send nothing.
  QString reply;
  ReplyJudgement::Verdict verdict = ReplyJudgement::Verdict::NoAnswer;
  QDateTime reply_time;
  // The address the provider last accepted, and when; empty after any other reply.
  QString accepted_address;
  QDateTime accepted_time;
  // The same for the AAAA record, when the update keeps it: the run's stable IPv6 address
  // and the one the provider accepted with accepted_address, at accepted_time.
  QString ipv6;
  QString accepted_ipv6;
  // The fingerprint of the agent script the reply was for (see script_fingerprint).
  QString script;
};

// nullopt when there is no record or it cannot be read.
std::optional<AgentState> read_agent_state(const HostProfile& profile);
// The same from the record's bytes; nullopt when they hold no time.
std::optional<AgentState> agent_state_from_text(const QByteArray& text);

// The record of an agent run, as the agent writes it: the fields of a window's record in
// the same order with source=agent; the IPv6 lines only when either address is known, so
// a record of an IPv4 line stays as it always was.
QByteArray agent_record_text(const AgentState& state);

// Records an update from the window, so that the agent neither repeats an accepted update
// nor retries a refused line. Call it after the agent script was written. Replaces the
// record whole, under the state lock only; false when it could not be written.
bool record_update(const HostProfile& profile, const QDateTime& time, const QString& address,
                   const QString& reply, ReplyJudgement::Verdict verdict, const QString& provider,
                   const QString& ipv6 = QString());

// The line under the agent light: when the last run was, its address and the provider's
// reply, or that the agent stopped after a refusal and what to do. Times as given.
QString agent_state_text(const std::optional<AgentState>& state);

// What the runner compares to tell a new agent script from the one a reply was for: the
// output of POSIX cksum for the bytes ("CRC SIZE").
QString script_fingerprint(const QByteArray& bytes);

// Creates the agent script's folder (owner-only on Linux) when it is missing.
bool make_agent_folder(const HostProfile& profile);
