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
  RunnerNotWritten,   // the agent runner could not be written; nothing installed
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

// The agent runner's text: the template with the agent script's and the state file's paths,
// the address fetch and the reply table filled in.
QString agent_runner_text(const HostProfile& profile, const QString& template_text);
// Writes the runner from the bundle's template beside the agent script (owner-only,
// replaced whole); false when the template is missing or the file could not be written.
bool write_agent_runner(const HostProfile& profile, const QString& bundle_folder);
// Keeps the runner in step with this version once there is an agent script: writes it when
// it is missing or its text differs (an older version's reply table, User-Agent or locks).
// Call it whenever the window has written the agent script, and at start. Nothing happens
// without a script; false when the runner is not current afterwards.
bool refresh_agent_runner(const HostProfile& profile, const QString& bundle_folder);

// Runs the agent check, then either the install (the interval is converted and the runner
// written first; a refused interval or a runner that could not be written stops it before
// any command runs) or the removal (the interval is not looked at). Each step is one
// command line through the runner; a step that fails (exits with another status than 0,
// or runs out of time) ends the action and is named in the outcome. The caller refreshes
// the lights afterwards. The runner and the profile must outlive the action.
QCoro::Task<DaemonOutcome> run_daemon_action(CommandRunner& runner, const HostProfile& profile,
                                             QString bundle_folder, QString home,
                                             QString interval_text);
