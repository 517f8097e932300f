// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/record_run.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <chrono>

#include "agent/agent_notices.h"
#include "agent/agent_reply.h"
#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "probe/ipv6_address.h"
#include "providers/provider.h"
#include "providers/update_command.h"
#include "settings/interface_identifier.h"
#include "update/state_lock.h"

namespace {

using Verdict = ReplyJudgement::Verdict;
using Action = AgentState::Action;

constexpr std::chrono::seconds kStatePatience{kStateLockSeconds};
// The update line's requests carry their own time limits (one or two requests of at most
// a minute each); this is the net behind them.
constexpr std::chrono::minutes kLineDeadline{3};

QByteArray file_bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString minutes_until(qint64 until, qint64 now) { return QString::number((until - now + 59) / 60); }

}  // namespace

RecordRun::RecordRun(const HostProfile& machine, Record record, qint64 now, bool named)
    : profile_(machine.for_record(record.id)),
      record_(std::move(record)),
      now_(now),
      named_(named) {}

// What a run goes by, taken under the state lock: the record as the window or the last run
// left it, and the agent script's bytes. Those bytes are what is fingerprinted and run, so
// a line the window writes meanwhile is never half of this run.
void RecordRun::take_snapshot() {
  record_bytes_ = file_bytes(profile_.agent_state_path());
  state_ = agent_state_from_text(record_bytes_).value_or(AgentState{});
  // A time later than now was recorded while the clock was wrong, or the clock went back:
  // it counts as long ago, so the agent neither waits for months nor stops refreshing.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(now_);
  if (state_.reply_time > now) state_.reply_time = QDateTime();
  if (state_.accepted_time > now) state_.accepted_time = QDateTime();
  // A reply is judged by the record's provider when no update from the window named one.
  if (state_.provider.isEmpty() && find_provider(record_.provider))
    state_.provider = record_.provider;
  const QFileInfo script(profile_.agent_script_path());
  if (!script.exists() && !script.isSymLink()) {
    script_missing_ = true;
    return;
  }
  // Checked before it is opened: a named pipe would keep the run waiting for a writer.
  if (!script.isFile()) {
    script_problem_ = QStringLiteral("is not a regular file");
    return;
  }
  QFile file(script.filePath());
  if (!file.open(QIODevice::ReadOnly))
    script_problem_ = QStringLiteral("cannot be read");
  else if ((script_ = file.readAll()).isEmpty())
    script_problem_ = QStringLiteral("is empty");
  // The window marks a line that needs the IPv6 address, or both, on its first line; any
  // other line needs the IPv4 address only.
  const QByteArray first_line = script_.left(script_.indexOf('\n'));
  if (first_line == "# addresses: ipv6") family_ = Family::IPv6;
  if (first_line == "# addresses: both") family_ = Family::Both;
}

std::optional<qint64> RecordRun::waits_until() const {
  if (state_.verdict != Verdict::RetryLater && state_.verdict != Verdict::Neither)
    return std::nullopt;
  const qint64 replied = state_.reply_time.isValid() ? state_.reply_time.toSecsSinceEpoch() : 0;
  return replied + kRetryAfterSeconds;
}

QString RecordRun::host() const {
  const Provider* provider = find_provider(record_.provider);
  if (!provider) provider = find_provider(state_.provider);
  return provider ? QString::fromLatin1(provider->host) : "record " + record_.id;
}

AgentRunResult RecordRun::finish(Action action, const QString& text, bool failed) {
  state_.time = QDateTime::fromSecsSinceEpoch(now_);
  state_.action = action;
  state_.from_window = false;
  state_.address = address_;
  state_.ipv6 = ipv6_;
  QString note;
  {
    const StateLock lock(profile_, kStatePatience);
    if (!lock.held()) {
      note = QStringLiteral(" (not recorded: the state file is locked)");
      failed = true;
    } else if (file_bytes(profile_.agent_state_path()) != record_bytes_) {
      // A record the window wrote meanwhile (a reply to a new line, a refusal) is newer
      // news than this run's and stays.
      note = QStringLiteral(" (not recorded: Quorbit recorded an update of its own meanwhile)");
    } else {
      QSaveFile file(profile_.agent_state_path());
      const bool written = file.open(QIODevice::WriteOnly) &&
                           file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) &&
                           file.write(agent_record_text(state_)) >= 0 && file.commit();
      if (!written) {
        note = QStringLiteral(" (not recorded: the state file could not be written)");
        failed = true;
      }
    }
  }
  std::optional<AgentNotice> notice;
  {
    // The history line goes in under the lock, so the window's own lines never cross it;
    // the desktop may take its time to answer, and the lock does not wait for it.
    const StateLock lock(profile_, kStatePatience);
    if (lock.held()) notice = take_notice(profile_, state_);
  }
  if (notice && named_) notice->body = record_.hostname + ": " + notice->body;
  if (notice) post_notice(profile_, *notice);
  // The hostname as the journal's one line allows it.
  const QString name = named_ ? blanked(cut(record_.hostname, 255)) + ": " : QString();
  return {name + text + note, failed};
}

AgentRunResult RecordRun::waiting(qint64 until, const QString& reply) {
  return finish(Action::Waiting,
                "not sent: waiting after the reply " + quoted_reply(reply) + "; next try in " +
                    minutes_until(until, now_) + " min",
                false);
}

std::optional<AgentRunResult> RecordRun::before_addresses(std::optional<qint64> host_wait,
                                                          const QString& host_reply) {
  const QString script_path = profile_.agent_script_path();
  if (script_missing_)
    return finish(
        Action::NoScript,
        "not sent: there is no update line yet (" + script_path + "); update once from Quorbit",
        true);
  if (!script_problem_.isEmpty())
    return finish(Action::BadScript,
                  "not sent: the update line " + script_path + ' ' + script_problem_ +
                      "; update once from Quorbit to write it again",
                  true);
  // A refused line stays refused: only a new line from the window is tried again.
  if (state_.verdict == Verdict::Refusal && script_fingerprint(script_) == state_.script)
    return finish(Action::Stopped,
                  "not sent: the provider refused the update (reply " + quoted_reply(state_.reply) +
                      "); update again from Quorbit after fixing the credentials",
                  true);
  if (const std::optional<qint64> own = waits_until(); own && now_ < *own)
    return waiting(*own, state_.reply);
  if (host_wait && now_ < *host_wait) return waiting(*host_wait, host_reply);
  return std::nullopt;
}

AgentRunResult RecordRun::held_back(const QString& host_reply) {
  return waiting(now_ + kRetryAfterSeconds, host_reply);
}

std::optional<AgentRunResult> RecordRun::with_addresses(const SharedAddresses& found) {
  if (needs_ipv4()) {
    if (!found.ipv4_problem.isEmpty()) return finish(Action::NoAddress, found.ipv4_problem, true);
    address_ = found.ipv4;
  }
  if (needs_ipv6()) {
    if (!found.ipv6_problem.isEmpty()) return finish(Action::NoAddress, found.ipv6_problem, true);
    ipv6_ = found.ipv6;
    if (record_.ipv6_source == Ipv6Source::PrefixAndIdentifier) {
      // The prefix is the one of the machine's stable address; its length is not told
      // here, so it is the usual /64.
      const std::optional<QString> device =
          address_with_identifier(found.ipv6, kDefaultPrefixLength, record_.interface_identifier);
      if (!device)
        return finish(Action::NoAddress,
                      QStringLiteral("not sent: the record's interface identifier does not "
                                     "fit this machine's IPv6 prefix"),
                      true);
      ipv6_ = *device;
    }
  }
  const QString addresses =
      address_ + (!address_.isEmpty() && !ipv6_.isEmpty() ? " and " : "") + ipv6_;
  const qint64 accepted =
      state_.accepted_time.isValid() ? state_.accepted_time.toSecsSinceEpoch() : 0;
  if (state_.script == script_fingerprint(script_) && address_ == state_.accepted_address &&
      ipv6_ == state_.accepted_ipv6 && now_ - accepted < kRefreshAfterSeconds)
    return finish(Action::Skipped,
                  "not sent: the provider already holds " + addresses + " (accepted " +
                      QString::number((now_ - accepted) / 3600) + " h ago)",
                  false);
  return std::nullopt;
}

QCoro::Task<AgentRunResult> RecordRun::send(CommandRunner& runner) {
  const QString addresses =
      address_ + (!address_.isEmpty() && !ipv6_.isEmpty() ? " and " : "") + ipv6_;
  // The line reads the addresses it names from these variables (the IPv4 address as
  // QUORBIT_PUBLIC_ADDRESS too, for CloudFlare's line); its error messages stay out of the
  // journal line, and past kReplyBytes its output is cut. The reply comes back in Base64,
  // so that bytes that are not UTF-8 (or a character cut by the limit) cost only
  // themselves: decoded here, each becomes U+FFFD and the words around it stay.
  const QString line =
      "{\nQUORBIT_IPV4=" + shell_quote(address_) + " QUORBIT_IPV6=" + shell_quote(ipv6_) +
      " QUORBIT_PUBLIC_ADDRESS=" + shell_quote(address_) + '\n' + QString::fromUtf8(script_) +
      "\n} 2>/dev/null | head -c " + QString::number(kReplyBytes) + " | base64";
  const RunResult request = co_await runner.run(line, kLineDeadline);
  const QString output = request.end == RunEnd::Exited
                             ? QString::fromUtf8(QByteArray::fromBase64(request.output.toLatin1()))
                             : QString();

  QString reply;
  ReplyJudgement judgement;
  QString each_record;  // for a line with one request per address record: each one's reply
  // Only a line for both records can send one request per record.
  if (family_ == Family::Both && output.contains(QLatin1Char(kReplySeparator))) {
    const QStringList parts =
        blanked(output, QLatin1Char(kReplySeparator)).split(QLatin1Char(kReplySeparator));
    const QString a_reply = trimmed_blanks(parts.first());
    const QString aaaa_reply = trimmed_blanks(parts.mid(1).join(' '));
    const QList<ReplyJudgement> judgements = {judge_agent_reply(state_.provider, a_reply),
                                              judge_agent_reply(state_.provider, aaaa_reply)};
    judgement = judgements[deciding_judgement(judgements)];
    reply = a_reply + (!a_reply.isEmpty() && !aaaa_reply.isEmpty() ? " " : "") + aaaa_reply;
    each_record = "the provider replied " + quoted_reply(a_reply) + " for the A record (" +
                  verdict_word(judgements[0].verdict) + ") and " + quoted_reply(aaaa_reply) +
                  " for the AAAA record (" + verdict_word(judgements[1].verdict) + ')';
  } else {
    reply = trimmed_blanks(blanked(output));
    judgement = judge_agent_reply(state_.provider, reply);
  }
  state_.reply = cut(reply, 300);
  state_.script = script_fingerprint(script_);
  state_.verdict = judgement.verdict;
  state_.reply_time = QDateTime::fromSecsSinceEpoch(now_);
  const bool accepted = judgement.verdict == Verdict::Success;
  // Whatever the provider holds after any other reply is unknown.
  state_.accepted_address = accepted ? address_ : QString();
  state_.accepted_ipv6 = accepted ? ipv6_ : QString();
  state_.accepted_time = accepted ? state_.reply_time : QDateTime();

  const QString sent = "sent for " + addresses + ": ";
  if (!each_record.isEmpty()) co_return finish(Action::Sent, sent + each_record, !accepted);
  if (judgement.verdict == Verdict::NoAnswer)
    co_return finish(Action::Sent, sent + "no answer from the provider", true);
  co_return finish(Action::Sent,
                   sent + "the provider replied " + quoted_reply(state_.reply) + " (" +
                       verdict_word(judgement.verdict) + ')',
                   !accepted);
}
