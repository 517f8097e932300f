// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The script the background agent runs: the last update line started from the window.
#pragma once

#include <QString>

#include "providers/update_command.h"
#include "update/state_lock.h"

class HostProfile;

// Replaces the script with the line (no interpreter line, no final line break). The
// file is readable by its owner only from the moment it exists and is swapped in whole,
// so the agent never runs half a line. Written under the state lock only; without it, or
// when the file cannot be written, the script stays as it was.
LockedWrite write_agent_script(const HostProfile& profile, const QString& line);

// The script's text for an update line of the family: the line itself for IPv4; for IPv6
// and both a first line "# addresses: ipv6" or "# addresses: both" that tells the agent
// runner which addresses to find and hand to the line.
QString agent_script_text(const QString& line, AddressFamily family);
