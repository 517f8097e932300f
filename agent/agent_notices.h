// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the background agent tells the person: the desktop notifications its runner posts
// (texts, and the command of each system's notification service), the switch that silences
// them, and the command line that runs the agent at once.
#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QString>

class CommandRunner;
class HostProfile;

// The switch lives beside the agent's run record, where the runner reads it; the
// preferences are not the agent's to read. On unless switched off.
QString notify_setting_path(const HostProfile& profile);
bool notifications_enabled(const HostProfile& profile);
// Replaces the switch file whole (owner-only); false when it could not be written.
bool set_notifications_enabled(const HostProfile& profile, bool enabled);

// The runner's own memory of failed runs in a row.
QString notices_path(const HostProfile& profile);

// The runner template's notice placeholders, filled in: the paths, one bash function per
// notice that sets its title and body in the app's language, and the body of the function
// that posts a notification on this profile's system.
QHash<QString, QString> notice_runner_values(const HostProfile& profile);

// Asks the service manager to start the agent once, now. systemd returns when the run has
// ended (the service is a oneshot); launchd returns at once.
QString run_now_line(const HostProfile& profile);

// Runs the agent now through the service manager and waits for the record of that run;
// false when no new record came (the service manager refused, or the run was stopped).
// The runner and the profile must outlive the call.
QCoro::Task<bool> run_agent_now(CommandRunner& runner, const HostProfile& profile);
