#include "agent/agent_installer.h"

#include <QStringList>
#include <QtNumeric>

#include "agent/status_probes.h"
#include "exec/command_runner.h"
#include "platform/host_profile.h"

std::optional<qint64> interval_seconds(const QString& minutes_text) {
  qsizetype digits_from = 0;
  if (minutes_text.startsWith('+') || minutes_text.startsWith('-')) digits_from = 1;
  if (digits_from == minutes_text.size()) return std::nullopt;
  // QString's own conversion would also take surrounding blanks and non-ASCII digits.
  for (qsizetype i = digits_from; i < minutes_text.size(); ++i) {
    const char16_t c = minutes_text.at(i).unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  qint64 sign = 1;
  if (minutes_text.startsWith('-')) sign = -1;
  // Accumulated with its sign so that the most negative minutes still fit.
  qint64 minutes = 0;
  for (qsizetype i = digits_from; i < minutes_text.size(); ++i) {
    const qint64 digit = sign * (minutes_text.at(i).unicode() - u'0');
    if (qMulOverflow(minutes, qint64(10), &minutes)) return std::nullopt;
    if (qAddOverflow(minutes, digit, &minutes)) return std::nullopt;
  }
  qint64 seconds = 0;
  if (qMulOverflow(minutes, qint64(60), &seconds)) return std::nullopt;
  return seconds;
}

QCoro::Task<DaemonResult> run_daemon_action(CommandRunner& runner, const HostProfile& profile,
                                            QString bundle_folder, QString home,
                                            QString interval_text) {
  // Only the service manager's listing decides; a file left in the agents folder does not.
  const bool loaded = co_await agent_light(runner, profile) == Light::Green;
  if (runner.last_run_end() == RunEnd::Stopped) co_return DaemonResult::Ran;
  QStringList lines;
  if (loaded) {
    lines = profile.agent_remove_lines(home);
  } else {
    const std::optional<qint64> seconds = interval_seconds(interval_text);
    if (!seconds) co_return DaemonResult::IntervalNotWhole;
    lines = profile.agent_install_lines(bundle_folder, home, *seconds);
  }
  for (const QString& line : lines) {
    co_await runner.run_command(line, deadlines::local);
    // A stopped step ends the action: the steps after it assume it was done.
    if (runner.last_run_end() == RunEnd::Stopped) break;
  }
  co_return DaemonResult::Ran;
}
