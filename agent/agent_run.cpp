// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/agent_run.h"

#include <QHash>
#include <QStringList>
#include <chrono>
#include <optional>
#include <vector>

#include "agent/record_run.h"
#include "exec/command_runner.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "probe/address_sources.h"
#include "probe/ipv6_address.h"
#include "probe/ipv6_confirmation.h"
#include "update/run_lock.h"
#include "update/state_lock.h"

namespace {

using Verdict = ReplyJudgement::Verdict;

constexpr std::chrono::seconds kStatePatience{kStateLockSeconds};

// The addresses the records need, each looked for once. IPv6 is not looked for when every
// record that needs it needs an IPv4 address that did not come: none of them could send.
QCoro::Task<SharedAddresses> find_addresses(CommandRunner& runner, const HostProfile& profile,
                                            bool ipv4, bool ipv6, bool ipv6_alone) {
  SharedAddresses found;
  if (ipv4) {
    // Only an address the sources confirmed, and that passes the address check once more,
    // is compared or sent.
    const AddressFetch fetch = co_await fetch_public_address(runner);
    if (usable_public_ipv4(fetch.address))
      found.ipv4 = fetch.address;
    else if (fetch.disagreement)
      found.ipv4_problem =
          QStringLiteral("not sent: the address sources disagree, so no public address is trusted");
    else
      found.ipv4_problem =
          QStringLiteral("not sent: no public address came from the address sources");
  }
  if (!ipv6 || (!found.ipv4_problem.isEmpty() && !ipv6_alone)) co_return found;
  // The window's own rule: the default route's device, its stable global address.
  const std::optional<QString> stable = co_await find_stable_ipv6(runner, address_tool(profile));
  if (!stable || !is_global_unicast_ipv6(*stable)) {
    found.ipv6_problem = QStringLiteral(
        "not sent: no stable global IPv6 address on the interface of the default route");
    co_return found;
  }
  found.ipv6 = *stable;
  // The AAAA record is not touched while IPv6 does not reach the internet.
  if (!co_await confirm_ipv6(runner))
    found.ipv6_problem =
        QStringLiteral("not sent: IPv6 does not reach the internet; nothing came back over IPv6");
  co_return found;
}

// The records of one provider host, one after the other: once the provider asks to wait,
// the rest of its records wait too.
QCoro::Task<> send_in_turn(CommandRunner& runner, std::vector<RecordRun*> group,
                           std::vector<std::optional<AgentRunResult>*> results) {
  std::optional<QString> told_to_wait;
  for (size_t i = 0; i < group.size(); ++i) {
    if (told_to_wait) {
      *results[i] = group[i]->held_back(*told_to_wait);
      continue;
    }
    *results[i] = co_await group[i]->send(runner);
    if (group[i]->verdict() == Verdict::RetryLater) told_to_wait = group[i]->last_reply();
  }
}

QCoro::Task<AgentRunResult> run_records(CommandRunner& runner, const HostProfile& profile,
                                        qint64 now, const QList<Record>& records,
                                        const RunnerMaker& make_runner) {
  // The journal names each record once there is more than one.
  const bool named = records.size() > 1;
  std::vector<std::unique_ptr<RecordRun>> runs;
  for (const Record& record : records)
    if (record.enabled) runs.push_back(std::make_unique<RecordRun>(profile, record, now, named));
  if (runs.empty())
    co_return AgentRunResult{QStringLiteral("not sent: every record is switched off"), false};
  {
    const StateLock lock(profile, kStatePatience);
    if (!lock.held())
      co_return AgentRunResult{
          "not sent: the state file stayed locked (" + profile.agent_state_lock_path() + ')', true};
    for (const auto& run : runs) run->take_snapshot();
  }

  // A provider that asked to wait is left alone for all of its records, and only that
  // provider: the wait goes by its host.
  QHash<QString, std::pair<qint64, QString>> host_waits;
  for (const auto& run : runs) {
    const std::optional<qint64> until = run->waits_until();
    if (!until || run->verdict() != Verdict::RetryLater) continue;
    auto& wait = host_waits[run->host()];
    if (*until > wait.first) wait = {*until, run->last_reply()};
  }
  std::vector<std::optional<AgentRunResult>> results(runs.size());
  bool ipv4 = false;
  bool ipv6 = false;
  bool ipv6_alone = false;
  for (size_t i = 0; i < runs.size(); ++i) {
    const auto wait = host_waits.constFind(runs[i]->host());
    results[i] = wait == host_waits.cend() ? runs[i]->before_addresses(std::nullopt, QString())
                                           : runs[i]->before_addresses(wait->first, wait->second);
    if (results[i]) continue;
    ipv4 = ipv4 || runs[i]->needs_ipv4();
    ipv6 = ipv6 || runs[i]->needs_ipv6();
    ipv6_alone = ipv6_alone || !runs[i]->needs_ipv4();
  }
  if (ipv4 || ipv6) {
    const SharedAddresses found = co_await find_addresses(runner, profile, ipv4, ipv6, ipv6_alone);
    for (size_t i = 0; i < runs.size(); ++i)
      if (!results[i]) results[i] = runs[i]->with_addresses(found);
  }

  // Requests to different providers go out side by side; those to one host in turn.
  QStringList hosts;
  QHash<QString, std::vector<size_t>> groups;
  for (size_t i = 0; i < runs.size(); ++i) {
    if (results[i]) continue;
    if (!groups.contains(runs[i]->host())) hosts << runs[i]->host();
    groups[runs[i]->host()].push_back(i);
  }
  std::vector<std::unique_ptr<CommandRunner>> runners;
  std::vector<QCoro::Task<>> sending;
  for (const QString& host : hosts) {
    std::vector<RecordRun*> group;
    std::vector<std::optional<AgentRunResult>*> out;
    for (size_t i : groups[host]) {
      group.push_back(runs[i].get());
      out.push_back(&results[i]);
    }
    if (!make_runner) {
      // One runner runs one line at a time: without others, the hosts take turns.
      co_await send_in_turn(runner, std::move(group), std::move(out));
      continue;
    }
    CommandRunner* own =
        host == hosts.first() ? &runner : runners.emplace_back(make_runner()).get();
    // Started at once (a task runs to its first wait when made); awaited below.
    sending.push_back(send_in_turn(*own, std::move(group), std::move(out)));
  }
  for (QCoro::Task<>& task : sending) co_await task;

  AgentRunResult result;
  QStringList lines;
  for (const std::optional<AgentRunResult>& each : results) {
    lines << each->line;
    result.failed = result.failed || each->failed;
  }
  result.line = lines.join('\n');
  co_return result;
}

}  // namespace

QCoro::Task<AgentRunResult> run_agent(CommandRunner& runner, const HostProfile& profile, qint64 now,
                                      QList<Record> records, RunnerMaker make_runner) {
  // One run at a time, the window's update counted as one: a run started while another
  // goes on sends nothing.
  RunLock::Try found = RunLock::Try::NotOpened;
  const std::unique_ptr<RunLock> lock = RunLock::take_now(profile, found);
  if (found == RunLock::Try::NotOpened)
    co_return AgentRunResult{
        "not sent: the agent's lock file " + profile.agent_run_lock_path() + " could not be opened",
        true};
  if (found == RunLock::Try::TakenByAnother)
    co_return AgentRunResult{
        QStringLiteral("not sent: another update is in progress (a run of the agent, or Quorbit's "
                       "own update)"),
        false};
  const AgentRunResult result = co_await run_records(runner, profile, now, records, make_runner);
  co_return result;
}

QCoro::Task<AgentRunResult> run_agent(CommandRunner& runner, const HostProfile& profile, qint64 now,
                                      RunnerMaker make_runner) {
  const AgentRunResult result = co_await run_agent(
      runner, profile, now, RecordsStore(Defaults::standard()).list(), std::move(make_runner));
  co_return result;
}
