// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "exec/shell_quote.h"

// Each inner quote closes, escapes and reopens the quoting: it's becomes 'it'\''s'.
QString shell_quote(const QString& text) {
  QString quoted = text;
  quoted.replace('\'', QStringLiteral("'\\''"));
  return '\'' + quoted + '\'';
}
