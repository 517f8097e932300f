#include "agent/agent_installer.h"

#include <limits>

#include "exec/command_runner.h"
#include "platform/host_profile.h"

std::optional<qint64> interval_seconds(const QString& minutes_text) {
  qsizetype start = 0;
  if (minutes_text.startsWith('+') || minutes_text.startsWith('-')) start = 1;
  if (start >= minutes_text.size()) return std::nullopt;
  for (qsizetype i = start; i < minutes_text.size(); ++i)
    if (minutes_text[i] < '0' || minutes_text[i] > '9') return std::nullopt;
  bool ok = false;
  const qint64 minutes = minutes_text.toLongLong(&ok, 10);
  if (!ok) return std::nullopt;
  constexpr qint64 kLimit = std::numeric_limits<qint64>::max() / 60;
  if (minutes > kLimit || minutes < -kLimit) return std::nullopt;
  return minutes * 60;
}

DaemonResult run_daemon_action(CommandRunner& runner, const HostProfile& profile,
                               const QString& bundle_folder, const QString& home,
                               const QString& interval_text) {
  runner.run_command(profile.agent_check_line());
  QStringList lines;
  if (runner.cmd_result().isEmpty()) {
    const std::optional<qint64> seconds = interval_seconds(interval_text);
    if (!seconds) return DaemonResult::IntervalNotWhole;
    lines = profile.agent_install_lines(bundle_folder, home, *seconds);
  } else {
    lines = profile.agent_remove_lines(home);
  }
  for (const QString& line : lines) runner.run_command(line);
  return DaemonResult::Ran;
}
