// Options answered without opening a window (--version, --help).
#pragma once

#include <optional>

// The exit status when the command line asked for something that ends the process.
std::optional<int> handle_command_line(int argc, char* argv[]);
