#include "app/command_line.h"

std::optional<int> handle_command_line(int, char*[]) { return std::nullopt; }
