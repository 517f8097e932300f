// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the background agent tells the person: the history line and the desktop
// notification of a run that changed the agent's state, the switch that silences them, and
// the command line that runs the agent at once.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

class CommandRunner;
class HostProfile;
struct AgentState;

// The switch lives beside the agent's run record, where the agent reads it; the
// preferences are not the agent's to read. On unless switched off.
QString notify_setting_path(const HostProfile& profile);
bool notifications_enabled(const HostProfile& profile);
// Replaces the switch file whole (owner-only); false when it could not be written.
bool set_notifications_enabled(const HostProfile& profile, bool enabled);

// The agent's own memory of failed runs in a row ("failures=N").
QString notices_path(const HostProfile& profile);

// Runs in a row without an address or an answer before the person hears of it.
inline constexpr int kFailuresToTell = 3;

struct AgentNotice {
  QString title;
  QString body;  // plain text
};

// What a recorded run means for the person, decided while the caller holds the state lock:
// the count of failures in a row kept, one history line when the agent's state changed
// (refused, waiting, failing again and again, accepted, a new address, recovered), and the
// notification to post for a change worth telling. Runs that change nothing stay quiet.
// The history follows the IPv4 address where the run has one, else the IPv6 address.
std::optional<AgentNotice> take_notice(const HostProfile& profile, const AgentState& run);

// Posts the notice on the desktop (notify-send on Linux, a notification through osascript
// on macOS) unless the switch is off; says nothing when nobody can be told. Waits at most
// ten seconds for the desktop.
void post_notice(const HostProfile& profile, const AgentNotice& notice);

// Asks the service manager to start the agent once, now. systemd returns when the run has
// ended (the service is a oneshot); launchd returns at once.
QString run_now_line(const HostProfile& profile);

// Runs the agent now through the service manager and waits for the record of that run;
// false when no new record came (the service manager refused, or the run was stopped).
// The runner and the profile must outlive the call.
QCoro::Task<bool> run_agent_now(CommandRunner& runner, const HostProfile& profile);
