// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "update/run_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <array>

#include "platform/host_profile.h"
#include "platform/localized.h"
#include "update/state_lock.h"

namespace {

using Verdict = ReplyJudgement::Verdict;
using Action = AgentState::Action;

// The words the runner writes; the two sides must agree on them.
constexpr std::array<std::pair<Verdict, const char*>, 5> kVerdicts = {{
    {Verdict::Success, "success"},
    {Verdict::Refusal, "refusal"},
    {Verdict::RetryLater, "retry-later"},
    {Verdict::Neither, "neither"},
    {Verdict::NoAnswer, "no-answer"},
}};
constexpr std::array<std::pair<Action, const char*>, 7> kActions = {{
    {Action::Sent, "sent"},
    {Action::Skipped, "skipped"},
    {Action::Stopped, "stopped"},
    {Action::Waiting, "waiting"},
    {Action::NoAddress, "no-address"},
    {Action::NoScript, "no-script"},
    {Action::BadScript, "bad-script"},
}};

const char* verdict_word(Verdict verdict) {
  for (const auto& [value, word] : kVerdicts)
    if (value == verdict) return word;
  return "no-answer";
}

QDateTime time_from(const QString& seconds) {
  bool whole = false;
  const qint64 value = seconds.toLongLong(&whole);
  if (!whole || value <= 0) return {};
  return QDateTime::fromSecsSinceEpoch(value);
}

QString seconds_of(const QDateTime& time) {
  return time.isValid() ? QString::number(time.toSecsSinceEpoch()) : QStringLiteral("0");
}

// A value stays on its line whatever the provider sent.
QString one_line(QString text) {
  text.remove('\n');
  for (QChar& c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = ' ';
  return text.left(300);
}

QString when(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

}  // namespace

QString script_fingerprint(const QByteArray& bytes) {
  // POSIX cksum: CRC-32 (polynomial 0x04C11DB7, most significant bit first) over the bytes
  // and then the length, least significant byte first, the result complemented.
  static const std::array<quint32, 256> table = [] {
    std::array<quint32, 256> result{};
    for (quint32 i = 0; i < 256; ++i) {
      quint32 c = i << 24;
      for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
      result[i] = c;
    }
    return result;
  }();
  quint32 crc = 0;
  const auto add = [&](quint8 byte) { crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff]; };
  for (const char byte : bytes) add(quint8(byte));
  for (quint64 length = quint64(bytes.size()); length != 0; length >>= 8) add(quint8(length));
  return QString::number(~crc) + ' ' + QString::number(bytes.size());
}

bool make_agent_folder(const HostProfile& profile) {
  const QString folder = QFileInfo(profile.agent_script_path()).absolutePath();
  if (QFileInfo(folder).isDir()) return true;
  if (!profile.agent_script_folder_is_private()) return QDir().mkpath(folder);
  QDir().mkpath(QFileInfo(folder).absolutePath());
  return QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

std::optional<AgentState> read_agent_state(const HostProfile& profile) {
  QFile file(profile.agent_state_path());
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return agent_state_from_text(file.readAll());
}

std::optional<AgentState> agent_state_from_text(const QByteArray& text) {
  AgentState state;
  bool has_time = false;
  for (const QByteArray& raw : text.split('\n')) {
    const QString line = QString::fromUtf8(raw);
    const qsizetype equals = line.indexOf('=');
    if (equals < 0) continue;
    const QString key = line.left(equals);
    const QString value = line.mid(equals + 1);
    if (key == "time") {
      state.time = time_from(value);
      has_time = state.time.isValid();
    } else if (key == "source") {
      state.from_window = value == "window";
    } else if (key == "action") {
      for (const auto& [action, word] : kActions)
        if (value == word) state.action = action;
    } else if (key == "address") {
      state.address = value;
    } else if (key == "provider") {
      state.provider = value;
    } else if (key == "reply") {
      state.reply = value;
    } else if (key == "verdict") {
      for (const auto& [verdict, word] : kVerdicts)
        if (value == word) state.verdict = verdict;
    } else if (key == "reply_time") {
      state.reply_time = time_from(value);
    } else if (key == "accepted_address") {
      state.accepted_address = value;
    } else if (key == "accepted_time") {
      state.accepted_time = time_from(value);
    } else if (key == "ipv6") {
      state.ipv6 = value;
    } else if (key == "accepted_ipv6") {
      state.accepted_ipv6 = value;
    } else if (key == "script") {
      state.script = value;
    }
  }
  if (!has_time) return std::nullopt;
  return state;
}

bool record_update(const HostProfile& profile, const QDateTime& time, const QString& address,
                   const QString& reply, ReplyJudgement::Verdict verdict, const QString& provider,
                   const QString& ipv6) {
  if (!make_agent_folder(profile)) return false;
  // The fingerprint and the record belong together: a runner must not read one without
  // the other, nor write its own record between them.
  const StateLock lock(profile);
  if (!lock.held()) return false;
  QFile script(profile.agent_script_path());
  const QString fingerprint =
      script.open(QIODevice::ReadOnly) ? script_fingerprint(script.readAll()) : QString();
  const bool accepted = verdict == Verdict::Success && !(address.isEmpty() && ipv6.isEmpty());
  QStringList lines = {
      "time=" + seconds_of(time),
      QStringLiteral("source=window"),
      QStringLiteral("action=sent"),
      "address=" + one_line(address),
      "provider=" + one_line(provider),
      "script=" + fingerprint,
      "reply=" + one_line(reply),
      QStringLiteral("verdict=") + verdict_word(verdict),
      "reply_time=" + seconds_of(time),
      "accepted_address=" + (accepted ? one_line(address) : QString()),
      "accepted_time=" + (accepted ? seconds_of(time) : QStringLiteral("0")),
  };
  // A record of an IPv4 update stays as it always was.
  if (!ipv6.isEmpty())
    lines << "ipv6=" + one_line(ipv6) << "accepted_ipv6=" + (accepted ? one_line(ipv6) : QString());
  QSaveFile file(profile.agent_state_path());
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
    file.cancelWriting();
    return false;
  }
  file.write((lines.join('\n') + '\n').toUtf8());
  return file.commit();
}

QByteArray agent_record_text(const AgentState& state) {
  QString action;
  for (const auto& [value, word] : kActions)
    if (value == state.action) action = QString::fromLatin1(word);
  QStringList lines = {
      "time=" + seconds_of(state.time),
      QStringLiteral("source=agent"),
      "action=" + action,
      "address=" + one_line(state.address),
      "provider=" + one_line(state.provider),
      "script=" + one_line(state.script),
      "reply=" + one_line(state.reply),
      QStringLiteral("verdict=") + verdict_word(state.verdict),
      "reply_time=" + seconds_of(state.reply_time),
      "accepted_address=" + one_line(state.accepted_address),
      "accepted_time=" + seconds_of(state.accepted_time),
  };
  if (!state.ipv6.isEmpty() || !state.accepted_ipv6.isEmpty())
    lines << "ipv6=" + one_line(state.ipv6) << "accepted_ipv6=" + one_line(state.accepted_ipv6);
  return (lines.join('\n') + '\n').toUtf8();
}

QString agent_state_text(const std::optional<AgentState>& state) {
  if (!state) return Quorbit::tr("The agent has not run yet.");
  const QString ran = when(state->time);
  // A refusal stands until a new line is written, whatever the runs after it did.
  if (state->verdict == Verdict::Refusal && state->action != Action::NoScript &&
      state->action != Action::BadScript)
    return Quorbit::tr(
               "%1: stopped, the provider refused the update (“%2”). Update again after "
               "fixing the credentials.")
        .arg(when(state->reply_time.isValid() ? state->reply_time : state->time), state->reply);
  switch (state->action) {
    case Action::NoScript:
      return Quorbit::tr("%1: nothing sent, there is no update yet. Update once to start.")
          .arg(ran);
    case Action::BadScript:
      return Quorbit::tr(
                 "%1: nothing sent, the saved update cannot be used. Update once to save it "
                 "again.")
          .arg(ran);
    case Action::NoAddress:
      return Quorbit::tr("%1: nothing sent, the public address could not be fetched.").arg(ran);
    case Action::Skipped:
      return Quorbit::tr("%1: %2 unchanged, the provider accepted it on %3.")
          .arg(ran, state->address, when(state->accepted_time));
    case Action::Stopped:
    case Action::Waiting:
    case Action::Sent:
      break;
  }
  if (state->verdict == Verdict::RetryLater || state->verdict == Verdict::Neither)
    return Quorbit::tr("%1: the provider replied “%2”; the agent tries again after %3.")
        .arg(when(state->reply_time), state->reply,
             when(state->reply_time.addSecs(kRetryAfterSeconds)));
  // The window's own update is recorded here too; said so, since it sits under the agent's
  // light and the agent may not even be installed.
  if (state->verdict == Verdict::NoAnswer)
    return (state->from_window ? Quorbit::tr("%1: updated from this window with %2, no answer "
                                             "from the provider.")
                               : Quorbit::tr("%1: sent %2, no answer from the provider."))
        .arg(ran, state->address);
  return (state->from_window
              ? Quorbit::tr("%1: updated from this window with %2, the provider replied “%3”.")
              : Quorbit::tr("%1: sent %2, the provider replied “%3”."))
      .arg(ran, state->address, state->reply);
}
