// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A systemd ExecStart= value read back as systemd's manuals describe it: the arguments the
// service's process gets. Only the parts of the rules Quorbit's writing can meet are read;
// anything else (a prefix, a variable, a specifier but %%, a command separator) is refused
// rather than guessed.
#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

// The value after "ExecStart="; each argument as bytes (systemd's escapes may write any).
std::optional<QList<QByteArray>> read_systemd_exec(const QByteArray& value);
