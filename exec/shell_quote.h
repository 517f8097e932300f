// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The one way a value enters a command line: as a single shell word.
#pragma once

#include <QString>

// Single quotes around the text; each ' inside becomes '\''.
QString shell_quote(const QString& text);
