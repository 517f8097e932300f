// The script the background agent runs: the last update line started from the window.
#pragma once

#include <QString>

class HostProfile;

// Replaces the script with the line (no interpreter line, no final line break). The
// file is readable by its owner only from the moment it exists and is swapped in whole,
// so the agent never runs half a line. Failures are silent: the update goes on.
void write_agent_script(const HostProfile& profile, const QString& line);
