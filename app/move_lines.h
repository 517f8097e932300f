// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The command lines of the privileged move to the Applications folder (macOS profile).
#pragma once

#include <QString>

class HostProfile;

// Succeeds when the user is an administrator.
QString administrator_check_line();
// Replaces the destination with a copy of the bundle and removes the original, asking for
// an administrator's password through osascript.
QString privileged_move_line(const HostProfile& profile, const QString& bundle_path,
                             const QString& destination, const QString& user_name);

// Escapes text for the inside of an AppleScript string literal.
QString applescript_escaped(const QString& text);
