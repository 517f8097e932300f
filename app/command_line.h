// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The command line, read before any window exists: --version, --help and --status are
// answered, anything unknown is refused with the usage.
#pragma once

#include <optional>

// The exit status when the command line asked for something that ends the process (for
// --status, 0 only when every enabled record is current) or made no sense (2); nothing when
// the window is to open.
std::optional<int> handle_command_line(int argc, char* argv[]);
