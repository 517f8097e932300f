// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/agent_installer.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QtNumeric>

#include "agent/agent_lines.h"
#include "agent/agent_notices.h"
#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "probe/address_sources.h"
#include "probe/ipv6_address.h"
#include "probe/ipv6_confirmation.h"
#include "probe/status_probes.h"
#include "providers/provider.h"
#include "providers/reply_table.h"
#include "update/run_record.h"

namespace {

// The largest number of seconds systemd 252 parses as a time span: it counts in
// microseconds in 64 bits (checked with systemd-analyze timespan).
constexpr qint64 kMostSystemdSeconds = 18446744073708;

const char* kind_word(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Success:
      return "success";
    case ReplyKind::Refusal:
      return "refusal";
    case ReplyKind::RetryLater:
      return "retry-later";
  }
  return "neither";
}

QString bash_words(std::span<const ReplyWord> words) {
  QStringList items;
  for (const ReplyWord& entry : words)
    items << kind_word(entry.kind) << shell_quote(QString::fromUtf8(entry.word));
  return "words=(" + items.join(' ') + ")";
}

QString bash_statuses(std::span<const ReplyStatus> statuses) {
  QStringList items;
  for (const ReplyStatus& entry : statuses)
    items << kind_word(entry.kind) << QString::number(entry.from) << QString::number(entry.to);
  return "statuses=(" + items.join(' ') + ")";
}

// One case arm per provider of the reply table, and one for a provider the runner does not
// know that holds every word.
QString reply_words_arms() {
  QStringList arms;
  QList<ReplyWord> all;
  for (const Provider& provider : providers()) {
    const QString name = QString::fromUtf8(provider.identifier);
    const std::span<const ReplyWord> words = reply_words(name);
    if (words.empty()) continue;
    const std::span<const ReplyStatus> statuses = reply_statuses(name);
    arms << "    " + shell_quote(name) + ") " + bash_words(words) +
                (statuses.empty() ? QString() : ' ' + bash_statuses(statuses)) + " ;;";
    for (const ReplyWord& entry : words) {
      const bool known = std::any_of(all.begin(), all.end(), [&](const ReplyWord& seen) {
        return qstrcmp(seen.word, entry.word) == 0;
      });
      if (!known) all << entry;
    }
  }
  arms << "    *) " + bash_words(all) + " ;;";
  return arms.join('\n');
}

// The runner's name for the program it takes its locks with.
QString lock_tool_word(HostProfile::LockTool tool) {
  switch (tool) {
    case HostProfile::LockTool::Flock:
      return QStringLiteral("flock");
    case HostProfile::LockTool::Perl:
      return QStringLiteral("perl");
  }
  return {};
}

}  // namespace

std::optional<qint64> interval_seconds(const QString& minutes_text) {
  qsizetype digits_from = 0;
  if (minutes_text.startsWith('+') || minutes_text.startsWith('-')) digits_from = 1;
  if (digits_from == minutes_text.size()) return std::nullopt;
  // QString's own conversion would also take surrounding blanks and non-ASCII digits.
  for (qsizetype i = digits_from; i < minutes_text.size(); ++i) {
    const char16_t c = minutes_text.at(i).unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  // Below one minute systemd refuses the timer (or fires it without pause); a text that
  // only looks negative, like "-0", is no better.
  if (minutes_text.startsWith('-')) return std::nullopt;
  qint64 minutes = 0;
  for (qsizetype i = digits_from; i < minutes_text.size(); ++i) {
    const qint64 digit = minutes_text.at(i).unicode() - u'0';
    if (qMulOverflow(minutes, qint64(10), &minutes)) return std::nullopt;
    if (qAddOverflow(minutes, digit, &minutes)) return std::nullopt;
  }
  if (minutes < 1 || minutes > kMostSystemdSeconds / 60) return std::nullopt;
  return minutes * 60;
}

const char* daemon_alert(DaemonResult result) {
  switch (result) {
    case DaemonResult::Ran:
    case DaemonResult::InstallStepFailed:
    case DaemonResult::RemoveStepFailed:
      return nullptr;
    case DaemonResult::IntervalNotWhole:
      return QT_TRANSLATE_NOOP("Quorbit",
                               "The interval must be a whole number of minutes, at least 1.");
    case DaemonResult::RunnerNotWritten:
      return QT_TRANSLATE_NOOP(
          "Quorbit",
          "The background agent could not be written to its folder, so it was not "
          "installed.");
    case DaemonResult::FoldersNotText:
      return QT_TRANSLATE_NOOP(
          "Quorbit",
          "The name of your home folder (or of a folder set in XDG_CONFIG_HOME or "
          "XDG_STATE_HOME) is not UTF-8 text, so the background agent cannot name its files "
          "there. Nothing was installed or removed.");
  }
  return nullptr;
}

QString agent_runner_text(const HostProfile& profile, const QString& template_text) {
  QHash<QString, QString> values = {
      {QStringLiteral("AGENT_SCRIPT"), shell_quote(profile.agent_script_path())},
      {QStringLiteral("AGENT_STATE"), shell_quote(profile.agent_state_path())},
      {QStringLiteral("ADDRESS_SOURCES"), address_program_definitions()},
      {QStringLiteral("AGENT_STATE_LOCK"), shell_quote(profile.agent_state_lock_path())},
      {QStringLiteral("AGENT_RUN_LOCK"), shell_quote(profile.agent_run_lock_path())},
      {QStringLiteral("LOCK_TOOL"), lock_tool_word(profile.agent_lock_tool())},
      {QStringLiteral("REPLY_WORDS"), reply_words_arms()},
      {QStringLiteral("STABLE_IPV6"), stable_ipv6_bash_function(address_tool(profile))},
      {QStringLiteral("IPV6_CONFIRM"), ipv6_confirmation_line()},
  };
  values.insert(notice_runner_values(profile));
  // One pass, so that a filled-in value is never read as a placeholder itself.
  QString text;
  qsizetype at = 0;
  while (at < template_text.size()) {
    const qsizetype open = template_text.indexOf('@', at);
    const qsizetype close = open < 0 ? -1 : template_text.indexOf('@', open + 1);
    if (close < 0) break;
    const QString name = template_text.mid(open + 1, close - open - 1);
    if (!values.contains(name)) {
      text += template_text.mid(at, close - at);
      at = close;
      continue;
    }
    text += template_text.mid(at, open - at) + values.value(name);
    at = close + 1;
  }
  return text + template_text.mid(at);
}

namespace {

std::optional<QByteArray> runner_bytes(const HostProfile& profile, const QString& bundle_folder) {
  QFile source(profile.agent_runner_template(bundle_folder));
  if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
  return agent_runner_text(profile, QString::fromUtf8(source.readAll())).toUtf8();
}

bool write_runner_bytes(const HostProfile& profile, const QByteArray& text) {
  if (!make_agent_folder(profile)) return false;
  QSaveFile file(profile.agent_runner_path());
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
    file.cancelWriting();
    return false;
  }
  file.write(text);
  return file.commit();
}

}  // namespace

bool write_agent_runner(const HostProfile& profile, const QString& bundle_folder) {
  const std::optional<QByteArray> text = runner_bytes(profile, bundle_folder);
  return text && write_runner_bytes(profile, *text);
}

bool refresh_agent_runner(const HostProfile& profile, const QString& bundle_folder) {
  if (!QFileInfo::exists(profile.agent_script_path())) return true;
  const std::optional<QByteArray> text = runner_bytes(profile, bundle_folder);
  if (!text) return false;
  QFile installed(profile.agent_runner_path());
  // A running runner keeps the file it opened: the new one is swapped in whole.
  if (installed.open(QIODevice::ReadOnly) && installed.readAll() == *text) return true;
  return write_runner_bytes(profile, *text);
}

QString daemon_alert_text(const DaemonOutcome& outcome) {
  switch (outcome.result) {
    case DaemonResult::InstallStepFailed:
      return Quorbit::tr(
                 "The background agent was not installed: the step \u201c%1\u201d failed "
                 "(exit status %2), and the steps after it were not run.")
          .arg(outcome.step)
          .arg(outcome.exit_status);
    case DaemonResult::RemoveStepFailed:
      return Quorbit::tr(
                 "The background agent was not removed completely: the step \u201c%1\u201d "
                 "failed (exit status %2), and the steps after it were not run.")
          .arg(outcome.step)
          .arg(outcome.exit_status);
    default:
      break;
  }
  const char* alert = daemon_alert(outcome.result);
  return alert ? localized(alert) : QString();
}

QCoro::Task<DaemonOutcome> run_daemon_action(CommandRunner& runner, const HostProfile& profile,
                                             QString bundle_folder, QString home,
                                             QString interval_text) {
  // The unit, the runner and the removal would name a folder beside the real one.
  if (!profile.environment().folders_named_in_text) co_return {DaemonResult::FoldersNotText, {}, 0};
  // Only the service manager's listing decides; a file left in the agents folder does not.
  const bool loaded = co_await agent_light(runner, profile) == Light::Green;
  if (runner.stopped()) co_return {DaemonResult::Ran, {}, 0};
  QStringList lines;
  if (loaded) {
    lines = agent_remove_lines(profile, home);
  } else {
    const std::optional<qint64> seconds = interval_seconds(interval_text);
    if (!seconds) co_return {DaemonResult::IntervalNotWhole, {}, 0};
    // An agent without its runner would run a missing file at every interval.
    if (!write_agent_runner(profile, bundle_folder))
      co_return {DaemonResult::RunnerNotWritten, {}, 0};
    lines = agent_install_lines(profile, bundle_folder, home, *seconds);
  }
  for (const QString& line : lines) {
    const RunResult step = co_await runner.run(line, deadlines::local);
    // A stopped step ends the action: the steps after it assume it was done.
    if (step.end == RunEnd::Stopped) break;
    if (step.end != RunEnd::Exited || step.exit_code != 0)
      co_return {loaded ? DaemonResult::RemoveStepFailed : DaemonResult::InstallStepFailed, line,
                 step.end == RunEnd::Exited ? step.exit_code : -1};
  }
  co_return {DaemonResult::Ran, {}, 0};
}

const char* daemon_title(Light agent) {
  return agent == Light::Green ? QT_TRANSLATE_NOOP("Quorbit", "Uninstall daemon")
                               : QT_TRANSLATE_NOOP("Quorbit", "Install daemon");
}

QCoro::Task<Light> agent_light(CommandRunner& runner, const HostProfile& profile) {
  const RunResult check = co_await runner.run(agent_check_line(profile), deadlines::local);
  const bool listed = !without_line_feeds(check.output).isEmpty();
  co_return listed ? Light::Green : Light::Red;
}
