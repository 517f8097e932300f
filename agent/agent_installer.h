// Installs the background agent, or removes it when the service manager has it loaded.
#pragma once

#include <QString>
#include <optional>

class CommandRunner;
class HostProfile;

// Minutes as typed -> seconds: an optional sign, then digits only, times 60, in a
// signed 64-bit integer. Nothing when the text is no whole number or the product overflows.
std::optional<qint64> interval_seconds(const QString& minutes_text);

enum class DaemonResult { Ran, IntervalNotWhole };

// Runs the agent check, then the install or the removal, one command line per step.
// An interval that is no whole number stops the install before any of its commands.
DaemonResult run_daemon_action(CommandRunner& runner, const HostProfile& profile,
                               const QString& bundle_folder, const QString& home,
                               const QString& interval_text);
