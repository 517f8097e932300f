// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Starts Quorbit.
#include "app/application.h"

int main(int argc, char* argv[]) { return run_application(argc, argv); }
