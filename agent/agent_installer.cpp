// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/agent_installer.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QSaveFile>
#include <QStringList>
#include <QtNumeric>

#include "agent/agent_lines.h"
#include "exec/command_runner.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "probe/status_probes.h"
#include "update/run_record.h"

namespace {

// The largest number of seconds systemd 252 parses as a time span: it counts in
// microseconds in 64 bits (checked with systemd-analyze timespan).
constexpr qint64 kMostSystemdSeconds = 18446744073708;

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
    case DaemonResult::AgentMissing:
      return QT_TRANSLATE_NOOP(
          "Quorbit",
          "The background agent's program is missing from Quorbit's folder, so the agent was "
          "not installed. Install Quorbit again.");
    case DaemonResult::FolderNotMade:
      return QT_TRANSLATE_NOOP(
          "Quorbit",
          "The background agent's folder could not be made, so the agent was not installed.");
    case DaemonResult::FoldersNotText:
      return QT_TRANSLATE_NOOP(
          "Quorbit",
          "The name of your home folder (or of a folder set in XDG_CONFIG_HOME or "
          "XDG_STATE_HOME) is not UTF-8 text, so the background agent cannot name its files "
          "there. Nothing was installed or removed.");
  }
  return nullptr;
}

namespace {

// The unit's text with `exec_line` in place of its start line; nullopt when it has none.
std::optional<QString> with_exec_line(const QString& unit, const QString& exec_line) {
  QStringList lines = unit.split('\n');
  bool found = false;
  for (QString& line : lines) {
    if (!line.startsWith(QLatin1String("ExecStart="))) continue;
    line = exec_line;
    found = true;
  }
  if (!found) return std::nullopt;
  return lines.join('\n');
}

// Gives the installed unit at `unit_path` the start line `exec_line` when it names another:
// the unit as this version ships it (at `shipped_path`), so that its comments say what
// runs, or the installed one's other lines when the shipped one cannot be read. Nothing
// happens without an installed unit. False when it could not be written.
bool rewrite_exec_line(const QString& unit_path, const QString& shipped_path,
                       const QString& exec_line, bool* rewritten) {
  QFile installed(unit_path);
  if (!installed.open(QIODevice::ReadOnly)) return true;
  const QString text = QString::fromUtf8(installed.readAll());
  installed.close();
  if (text.split('\n').contains(exec_line)) return true;
  QFile shipped(shipped_path);
  const std::optional<QString> replaced = with_exec_line(
      shipped.open(QIODevice::ReadOnly) ? QString::fromUtf8(shipped.readAll()) : text, exec_line);
  if (!replaced) return false;
  QSaveFile file(unit_path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  file.write(replaced->toUtf8());
  if (!file.commit()) return false;
  *rewritten = true;
  return true;
}

}  // namespace

QCoro::Task<bool> refresh_agent_unit(CommandRunner& runner, const HostProfile& profile,
                                     QString bundle_folder) {
  // A path built from a name that is not text would name another folder.
  if (!profile.environment().folders_named_in_text) co_return false;
  // launchd's description is not rewritten here; the runner it may name stays with it.
  if (profile.os() == HostProfile::Os::MacOS) co_return true;
  const QString folder = profile.agent_folder(profile.environment().home);
  const QString resources = profile.resource_path(bundle_folder) + "/systemd/";
  bool rewritten_any = false;
  const QList<QPair<QString, QString>> units = {
      {HostProfile::agent_service_name(), agent_exec_line(profile, bundle_folder)},
      {HostProfile::watcher_service_name(), watcher_exec_line(profile, bundle_folder)}};
  for (const auto& [name, exec_line] : units) {
    bool rewritten = false;
    if (!rewrite_exec_line(folder + name, resources + name, exec_line, &rewritten)) co_return false;
    rewritten_any |= rewritten;
  }
  if (rewritten_any) {
    const RunResult reload =
        co_await runner.run(QStringLiteral("systemctl --user daemon-reload"), deadlines::local);
    if (reload.end != RunEnd::Exited || reload.exit_code != 0) co_return false;
  }
  // The unit no longer names the runner; a run that already started keeps the file it
  // opened.
  const QString old_runner = profile.agent_runner_path();
  if (QFileInfo(old_runner).isFile() && !QFile::remove(old_runner)) co_return false;
  co_return true;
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
    lines = agent_remove_lines(
        profile, home,
        profile.watches_address_changes() &&
            QFileInfo::exists(profile.agent_folder(home) + HostProfile::watcher_service_name()));
  } else {
    const std::optional<qint64> seconds = interval_seconds(interval_text);
    if (!seconds) co_return {DaemonResult::IntervalNotWhole, {}, 0};
    // An agent description without its executable would run a missing file at every
    // interval.
    if (!QFileInfo(profile.agent_executable_in_bundle(bundle_folder)).isExecutable())
      co_return {DaemonResult::AgentMissing, {}, 0};
    if (profile.watches_address_changes() &&
        !QFileInfo(profile.watcher_executable_in_bundle(bundle_folder)).isExecutable())
      co_return {DaemonResult::AgentMissing, {}, 0};
    // The agent takes its run lock beside the script, from its first run on.
    if (!make_agent_folder(profile)) co_return {DaemonResult::FolderNotMade, {}, 0};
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
