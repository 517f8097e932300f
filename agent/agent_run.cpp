// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/agent_run.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <optional>

#include "agent/agent_notices.h"
#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "platform/host_profile.h"
#include "probe/address_sources.h"
#include "probe/ipv6_address.h"
#include "probe/ipv6_confirmation.h"
#include "providers/provider.h"
#include "providers/reply_table.h"
#include "providers/update_command.h"
#include "update/run_lock.h"
#include "update/run_record.h"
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

// What a run goes by, taken under the state lock: the record as the window or the last run
// left it, and the agent script's bytes. Those bytes are what is fingerprinted and run, so
// a line the window writes meanwhile is never half of this run.
struct Snapshot {
  QByteArray record;
  QByteArray script;
  bool script_missing = false;
  QString script_problem;  // why the script cannot be used; empty when it can
};

Snapshot take_snapshot(const HostProfile& profile) {
  Snapshot snapshot;
  snapshot.record = file_bytes(profile.agent_state_path());
  const QFileInfo script(profile.agent_script_path());
  if (!script.exists() && !script.isSymLink()) {
    snapshot.script_missing = true;
    return snapshot;
  }
  // Checked before it is opened: a named pipe would keep the run waiting for a writer.
  if (!script.isFile()) {
    snapshot.script_problem = QStringLiteral("is not a regular file");
    return snapshot;
  }
  QFile file(script.filePath());
  if (!file.open(QIODevice::ReadOnly))
    snapshot.script_problem = QStringLiteral("cannot be read");
  else if ((snapshot.script = file.readAll()).isEmpty())
    snapshot.script_problem = QStringLiteral("is empty");
  return snapshot;
}

// The verdict words of the record, as the window writes them.
const char* verdict_word(Verdict verdict) {
  switch (verdict) {
    case Verdict::Success:
      return "success";
    case Verdict::Refusal:
      return "refusal";
    case Verdict::RetryLater:
      return "retry-later";
    case Verdict::Neither:
      return "neither";
    case Verdict::NoAnswer:
      break;
  }
  return "no-answer";
}

Verdict verdict_of(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Success:
      return Verdict::Success;
    case ReplyKind::Refusal:
      return Verdict::Refusal;
    case ReplyKind::RetryLater:
      return Verdict::RetryLater;
  }
  return Verdict::Neither;
}

// The window's table judges the reply. A record that names no provider the table knows
// (the window has not recorded an update yet) is judged by every provider's words, in the
// table's order, the first listing of a word deciding what it means.
ReplyJudgement judge(const QString& provider, const QString& reply) {
  if (!reply_words(provider).empty() || reply.trimmed().isEmpty())
    return judge_reply(provider, reply);
  QStringList seen;
  for (const Provider& row : providers()) {
    for (const ReplyWord& word : row.reply_words) {
      const QString spelled = QString::fromUtf8(word.word);
      if (seen.contains(spelled)) continue;
      seen << spelled;
      if (holds_whole_word(reply, spelled))
        return {verdict_of(word.kind), spelled, QString::fromUtf8(word.meaning)};
    }
  }
  return {Verdict::Neither, {}, {}};
}

// Control characters become blanks: each line's words stay whole, as the window judges
// them, and the one line printed per run stays one line. `keep` survives (the record
// separator between the replies of a line with one request per record).
QString blanked(QString text, QChar keep = QChar()) {
  for (QChar& c : text)
    if ((c.unicode() < 0x20 || c.unicode() == 0x7f) && c != keep) c = ' ';
  return text;
}

// Blanks at both ends go, as the window trims its reply.
QString trimmed_blanks(const QString& text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && text[from] == ' ') ++from;
  while (to > from && text[to - 1] == ' ') --to;
  return text.mid(from, to - from);
}

// At most `count` characters; never half of a character outside the Basic Multilingual
// Plane, so the text stays valid UTF-8 wherever it goes.
QString cut(const QString& text, qsizetype count) {
  if (text.size() <= count) return text;
  if (text[count - 1].isHighSurrogate()) --count;
  return text.left(count);
}

QString quoted_reply(const QString& reply) { return '"' + cut(reply, 300) + '"'; }

}  // namespace

namespace {

// The rest of a run once both locks are in hand: each decision in the order the window's
// update takes them, and the run's record.
class Run {
 public:
  Run(CommandRunner& runner, const HostProfile& profile, qint64 now)
      : runner_(runner), profile_(profile), now_(now) {}

  QCoro::Task<AgentRunResult> go();

 private:
  AgentRunResult finish(Action action, const QString& text, bool failed);
  QCoro::Task<std::optional<AgentRunResult>> find_addresses(const QString& family);
  QCoro::Task<AgentRunResult> send(const QString& family, const QString& fingerprint);

  CommandRunner& runner_;
  const HostProfile& profile_;
  const qint64 now_;
  Snapshot snapshot_;
  AgentState state_;
  QString address_;
  QString ipv6_;
};

AgentRunResult Run::finish(Action action, const QString& text, bool failed) {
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
    } else if (file_bytes(profile_.agent_state_path()) != snapshot_.record) {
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
  if (notice) post_notice(profile_, *notice);
  return {text + note, failed};
}

QCoro::Task<AgentRunResult> Run::go() {
  {
    const StateLock lock(profile_, kStatePatience);
    if (!lock.held())
      co_return AgentRunResult{
          "not sent: the state file stayed locked (" + profile_.agent_state_lock_path() + ')',
          true};
    snapshot_ = take_snapshot(profile_);
  }
  state_ = agent_state_from_text(snapshot_.record).value_or(AgentState{});
  // A time later than now was recorded while the clock was wrong, or the clock went back:
  // it counts as long ago, so the agent neither waits for months nor stops refreshing.
  const QDateTime now = QDateTime::fromSecsSinceEpoch(now_);
  if (state_.reply_time > now) state_.reply_time = QDateTime();
  if (state_.accepted_time > now) state_.accepted_time = QDateTime();

  const QString script_path = profile_.agent_script_path();
  if (snapshot_.script_missing)
    co_return finish(
        Action::NoScript,
        "not sent: there is no update line yet (" + script_path + "); update once from Quorbit",
        true);
  if (!snapshot_.script_problem.isEmpty())
    co_return finish(Action::BadScript,
                     "not sent: the update line " + script_path + ' ' + snapshot_.script_problem +
                         "; update once from Quorbit to write it again",
                     true);
  const QString fingerprint = script_fingerprint(snapshot_.script);
  // The window marks a line that needs the IPv6 address, or both, on its first line; any
  // other line needs the IPv4 address only.
  const QByteArray first_line = snapshot_.script.left(snapshot_.script.indexOf('\n'));
  QString family = QStringLiteral("ipv4");
  if (first_line == "# addresses: ipv6") family = QStringLiteral("ipv6");
  if (first_line == "# addresses: both") family = QStringLiteral("both");

  // A refused line stays refused: only a new line from the window is tried again.
  if (state_.verdict == Verdict::Refusal && fingerprint == state_.script)
    co_return finish(Action::Stopped,
                     "not sent: the provider refused the update (reply " +
                         quoted_reply(state_.reply) +
                         "); update again from Quorbit after fixing the credentials",
                     true);
  const qint64 replied = state_.reply_time.isValid() ? state_.reply_time.toSecsSinceEpoch() : 0;
  if ((state_.verdict == Verdict::RetryLater || state_.verdict == Verdict::Neither) &&
      now_ < replied + kRetryAfterSeconds)
    co_return finish(Action::Waiting,
                     "not sent: waiting after the reply " + quoted_reply(state_.reply) +
                         "; next try in " +
                         QString::number((replied + kRetryAfterSeconds - now_ + 59) / 60) + " min",
                     false);

  const std::optional<AgentRunResult> none = co_await find_addresses(family);
  if (none) co_return *none;
  const AgentRunResult sent = co_await send(family, fingerprint);
  co_return sent;
}

QCoro::Task<std::optional<AgentRunResult>> Run::find_addresses(const QString& family) {
  if (family != QLatin1String("ipv6")) {
    // Only an address the sources confirmed, and that passes the address check once more,
    // is compared or sent.
    const AddressFetch fetch = co_await fetch_public_address(runner_);
    if (!usable_public_ipv4(fetch.address)) {
      if (fetch.disagreement)
        co_return finish(Action::NoAddress,
                         QStringLiteral("not sent: the address sources disagree, so no public "
                                        "address is trusted"),
                         true);
      co_return finish(Action::NoAddress,
                       QStringLiteral("not sent: no public address came from the address sources"),
                       true);
    }
    address_ = fetch.address;
  }
  if (family != QLatin1String("ipv4")) {
    // The window's own rule: the default route's device, its stable global address.
    const std::optional<QString> found = co_await find_stable_ipv6(runner_, address_tool(profile_));
    if (!found || !is_global_unicast_ipv6(*found))
      co_return finish(Action::NoAddress,
                       QStringLiteral("not sent: no stable global IPv6 address on the interface "
                                      "of the default route"),
                       true);
    const QString ipv6 = *found;
    ipv6_ = ipv6;
    // The AAAA record is not touched while IPv6 does not reach the internet.
    const bool reaches = co_await confirm_ipv6(runner_);
    if (!reaches)
      co_return finish(Action::NoAddress,
                       QStringLiteral("not sent: IPv6 does not reach the internet; nothing came "
                                      "back over IPv6"),
                       true);
  }
  const QString addresses =
      address_ + (!address_.isEmpty() && !ipv6_.isEmpty() ? " and " : "") + ipv6_;
  const qint64 accepted =
      state_.accepted_time.isValid() ? state_.accepted_time.toSecsSinceEpoch() : 0;
  if (state_.script == script_fingerprint(snapshot_.script) &&
      address_ == state_.accepted_address && ipv6_ == state_.accepted_ipv6 &&
      now_ - accepted < kRefreshAfterSeconds)
    co_return finish(Action::Skipped,
                     "not sent: the provider already holds " + addresses + " (accepted " +
                         QString::number((now_ - accepted) / 3600) + " h ago)",
                     false);
  co_return std::nullopt;
}

QCoro::Task<AgentRunResult> Run::send(const QString& family, const QString& fingerprint) {
  const QString addresses =
      address_ + (!address_.isEmpty() && !ipv6_.isEmpty() ? " and " : "") + ipv6_;
  // The line reads the addresses it names from these variables (the IPv4 address as
  // QUORBIT_PUBLIC_ADDRESS too, for CloudFlare's line); its error messages stay out of the
  // journal line, and past kReplyBytes its output is cut. The reply comes back in Base64,
  // so that bytes that are not UTF-8 (or a character cut by the limit) cost only
  // themselves: decoded here, each becomes U+FFFD and the words around it stay.
  const QString line = "{\nQUORBIT_IPV4=" + shell_quote(address_) +
                       " QUORBIT_IPV6=" + shell_quote(ipv6_) +
                       " QUORBIT_PUBLIC_ADDRESS=" + shell_quote(address_) + '\n' +
                       QString::fromUtf8(snapshot_.script) + "\n} 2>/dev/null | head -c " +
                       QString::number(kReplyBytes) + " | base64";
  const RunResult request = co_await runner_.run(line, kLineDeadline);
  const QString output = request.end == RunEnd::Exited
                             ? QString::fromUtf8(QByteArray::fromBase64(request.output.toLatin1()))
                             : QString();

  QString reply;
  ReplyJudgement judgement;
  QString each_record;  // for a line with one request per record: each record's reply
  // Only a line for both records can send one request per record.
  if (family == QLatin1String("both") && output.contains(QLatin1Char(kReplySeparator))) {
    const QStringList parts =
        blanked(output, QLatin1Char(kReplySeparator)).split(QLatin1Char(kReplySeparator));
    const QString a_reply = trimmed_blanks(parts.first());
    const QString aaaa_reply = trimmed_blanks(parts.mid(1).join(' '));
    const QList<ReplyJudgement> judgements = {judge(state_.provider, a_reply),
                                              judge(state_.provider, aaaa_reply)};
    judgement = judgements[deciding_judgement(judgements)];
    reply = a_reply + (!a_reply.isEmpty() && !aaaa_reply.isEmpty() ? " " : "") + aaaa_reply;
    each_record = "the provider replied " + quoted_reply(a_reply) + " for the A record (" +
                  verdict_word(judgements[0].verdict) + ") and " + quoted_reply(aaaa_reply) +
                  " for the AAAA record (" + verdict_word(judgements[1].verdict) + ')';
  } else {
    reply = trimmed_blanks(blanked(output));
    judgement = judge(state_.provider, reply);
  }
  state_.reply = cut(reply, 300);
  state_.script = fingerprint;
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

}  // namespace

QCoro::Task<AgentRunResult> run_agent(CommandRunner& runner, const HostProfile& profile,
                                      qint64 now) {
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
  Run run(runner, profile, now);
  const AgentRunResult result = co_await run.go();
  co_return result;
}
