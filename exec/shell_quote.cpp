#include "exec/shell_quote.h"

QString shell_quote(const QString& text) {
  QString quoted = text;
  quoted.replace('\'', QStringLiteral("'\\''"));
  return '\'' + quoted + '\'';
}
