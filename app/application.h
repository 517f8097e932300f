// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Sets up the application object and runs its main loop.
#pragma once

int run_application(int argc, char* argv[]);
