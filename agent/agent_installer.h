// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The agent button: installs the background agent when the service manager does not
// list it, removes it when it does.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "probe/status_probes.h"

class CommandRunner;
class HostProfile;

// Minutes as typed -> seconds: an optional sign, then ASCII digits only, times 60. nullopt
// when the text is not a whole number, is below one minute, or gives more seconds than a
// systemd timer takes.
std::optional<qint64> interval_seconds(const QString& minutes_text);

// The button title (an English translation key) that offers the next agent action.
const char* daemon_title(Light agent);
// Green when the service manager lists the agent. The profile must outlive the run.
QCoro::Task<Light> agent_light(CommandRunner& runner, const HostProfile& profile);

enum class DaemonResult {
  Ran,
  InstallStepFailed,  // a step of the install failed; the steps after it did not run
  RemoveStepFailed,   // a step of the removal failed; the steps after it did not run
  IntervalNotWhole,   // the interval was refused (see interval_seconds); nothing installed
  AgentMissing,       // the agent executable is not beside the app; nothing installed
  FolderNotMade,      // the agent's state folder could not be made; nothing installed
  FoldersNotText,     // the user's folders are not named in UTF-8; nothing touched
};

struct DaemonOutcome {
  DaemonResult result = DaemonResult::Ran;
  // For a failed step: its command line and its exit status (-1: it did not run to its end).
  QString step;
  int exit_status = 0;
};

// The alert text (an English translation key) for a result that needs one and has no
// step to name, else nullptr.
const char* daemon_alert(DaemonResult result);
// The alert text for an outcome, translated; empty when there is nothing to say.
QString daemon_alert_text(const DaemonOutcome& outcome);

// Keeps the installed agent descriptions naming this copy's executables (the watcher's
// unit too, when installed): a unit left
// by a version that ran the generated bash runner, or one that names the executable of a
// copy since moved, gets its start line rewritten and the service manager reloaded; then a
// runner file left beside the agent script is removed. Call it at start. Nothing happens
// without an installed unit but the removal. On macOS the launchd description is left as
// it is (and with it the runner it may name). False when the unit could not be rewritten
// or reloaded; the old runner then stays, since the unit still runs it.
QCoro::Task<bool> refresh_agent_unit(CommandRunner& runner, const HostProfile& profile,
                                     QString bundle_folder);

// Runs the agent check, then either the install (the interval is converted, the agent
// executable looked for and the agent's folder made first; any of them failing stops it
// before any command runs) or the removal (the interval is not looked at). Each step is one
// command line through the runner; a step that fails (exits with another status than 0,
// or runs out of time) ends the action and is named in the outcome. The caller refreshes
// the lights afterwards. The runner and the profile must outlive the action.
QCoro::Task<DaemonOutcome> run_daemon_action(CommandRunner& runner, const HostProfile& profile,
                                             QString bundle_folder, QString home,
                                             QString interval_text);
