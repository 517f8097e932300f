// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One record within a run of the agent: what its files say, whether it may send, the
// addresses it publishes, its request and the record of what came of it.
#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>
#include <optional>

#include "agent/agent_run.h"
#include "platform/host_profile.h"
#include "settings/records.h"
#include "update/run_record.h"

class CommandRunner;

// What a run finds once and shares among its records. A problem is the journal's words for
// why no address came; empty when one came or none was looked for.
struct SharedAddresses {
  QString ipv4;
  QString ipv4_problem;
  QString ipv6;  // this machine's stable global address
  QString ipv6_problem;
};

class RecordRun {
 public:
  // `named`: the journal line and the notices name the record (there are several).
  RecordRun(const HostProfile& machine, Record record, qint64 now, bool named);

  // Reads the record's files; the caller holds the state lock.
  void take_snapshot();
  // Whether its last reply asked to wait, and until when (seconds since the epoch).
  std::optional<qint64> waits_until() const;
  const QString& last_reply() const { return state_.reply; }
  // The host its requests go to: that of its provider, or its own id when it has none, so
  // that a wait never spreads beyond the provider that asked for it.
  QString host() const;

  // The end of its run when it sends nothing whatever the addresses: no usable script, a
  // refusal that stands, or a wait (its own, or `host_wait` another record of the same
  // host asked for, with that reply). nullopt when it goes on.
  std::optional<AgentRunResult> before_addresses(std::optional<qint64> host_wait,
                                                 const QString& host_reply);
  bool needs_ipv4() const { return family_ != Family::IPv6; }
  bool needs_ipv6() const { return family_ != Family::IPv4; }
  // The end of its run when the addresses leave nothing to send: none came, or its
  // provider holds them already. nullopt when it must send.
  std::optional<AgentRunResult> with_addresses(const SharedAddresses& found);
  QCoro::Task<AgentRunResult> send(CommandRunner& runner);
  // Another record of the same host was told to wait in this run.
  AgentRunResult held_back(const QString& host_reply);
  ReplyJudgement::Verdict verdict() const { return state_.verdict; }

 private:
  enum class Family { IPv4, IPv6, Both };
  AgentRunResult finish(AgentState::Action action, const QString& text, bool failed);
  AgentRunResult waiting(qint64 until, const QString& reply);

  const HostProfile profile_;
  const Record record_;
  const qint64 now_;
  const bool named_;
  QByteArray record_bytes_;
  QByteArray script_;
  bool script_missing_ = false;
  QString script_problem_;
  Family family_ = Family::IPv4;
  AgentState state_;
  QString address_;
  QString ipv6_;
};
