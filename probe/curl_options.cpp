// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/curl_options.h"

#include <QUrl>

#include "build_config.h"
#include "exec/shell_quote.h"

// curl(1), -K/--config (https://curl.se/docs/manpage.html#-K, also
// https://everything.curl.dev/cmdline/configfile): one option per physical line; within
// double quotes the escapes are \\, \", \t, \n, \r and \v, a backslash before any other
// character is dropped, and every other byte stands for itself. A raw line break would
// end the option's line; tabs and vertical tabs are escaped too, so the text shows them.
QString curl_config_quoted(const QString& value) {
  QString quoted = QStringLiteral("\"");
  for (const QChar c : value) {
    switch (c.unicode()) {
      case '\\':
        quoted += QStringLiteral("\\\\");
        break;
      case '"':
        quoted += QStringLiteral("\\\"");
        break;
      case '\t':
        quoted += QStringLiteral("\\t");
        break;
      case '\n':
        quoted += QStringLiteral("\\n");
        break;
      case '\r':
        quoted += QStringLiteral("\\r");
        break;
      case '\v':
        quoted += QStringLiteral("\\v");
        break;
      default:
        quoted += c;
    }
  }
  return quoted + '"';
}

// Dyn answers "badagent" to clients that do not name themselves
// (https://help.dyn.com/return-codes/); No-IP rate-limits or blocks them and asks for
// "NameOfProgram/Version maintainer-contact@example.com" (https://www.noip.com/integrate/request).
QString user_agent() { return QStringLiteral(QUORBIT_USER_AGENT); }

// QUrl::toPercentEncoding keeps exactly RFC 3986's unreserved set (ALPHA DIGIT - . _ ~)
// and writes every other byte of the UTF-8 text as %XX.
QString percent_encoded(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString common_curl_options() {
  return "-g --connect-timeout " + QString::number(kConnectLimitSeconds) + " --max-time " +
         QString::number(kTotalLimitSeconds) + " --user-agent " + shell_quote(user_agent());
}
