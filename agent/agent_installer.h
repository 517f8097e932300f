// The agent button: installs the background agent when the service manager does not
// list it, removes it when it does.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QtGlobal>
#include <optional>

class CommandRunner;
class HostProfile;

// Minutes as typed -> seconds: an optional sign, then ASCII digits only, times 60, in a
// signed 64-bit integer. nullopt when the text is not a whole number or the product
// does not fit.
std::optional<qint64> interval_seconds(const QString& minutes_text);

enum class DaemonResult { Ran, IntervalNotWhole };

// Runs the agent check, then either the install (the interval is converted first; text
// that is not a whole number stops it before any file is touched) or the removal (the
// interval is not looked at). Each step is one command line through the runner; no
// step's outcome is examined. The caller refreshes the lights afterwards. The runner and
// the profile must outlive the action.
QCoro::Task<DaemonResult> run_daemon_action(CommandRunner& runner, const HostProfile& profile,
                                            QString bundle_folder, QString home,
                                            QString interval_text);
