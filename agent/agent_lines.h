// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The command lines that install, remove and look for the background agent, built from
// the host profile's names and paths.
#pragma once

#include <QString>
#include <QStringList>

class HostProfile;

// Prints the service manager's lines about the agent; a lone line feed when not loaded.
QString agent_check_line(const HostProfile& profile);
// One command line per step, in order; every path quoted.
QStringList agent_install_lines(const HostProfile& profile, const QString& bundle_folder,
                                const QString& home, qint64 interval_seconds);
// `watcher_installed`: whether the watcher's unit is there to remove (an agent installed
// by an earlier version has none).
QStringList agent_remove_lines(const HostProfile& profile, const QString& home,
                               bool watcher_installed);

// The unit's line that starts the bundle's agent executable.
QString agent_exec_line(const HostProfile& profile, const QString& bundle_folder);
// The watcher unit's line that starts the bundle's watcher executable (Linux).
QString watcher_exec_line(const HostProfile& profile, const QString& bundle_folder);

// One argument of a systemd Exec line: double-quoted, with the characters systemd would
// otherwise read as specifiers, variables, escapes or quote ends written out.
QString systemd_quoted(const QString& argument);
