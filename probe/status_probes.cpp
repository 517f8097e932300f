// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/status_probes.h"

#include <QUrl>

#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "probe/curl_options.h"

QString light_image(Light light) {
  return light == Light::Green ? QStringLiteral("NSStatusAvailable")
                               : QStringLiteral("NSStatusUnavailable");
}

QString ascii_hostname(const QString& typed) {
  const QByteArray ace = QUrl::toAce(typed);
  return ace.isEmpty() ? typed : QString::fromLatin1(ace);
}

// dig's -q names the question, so a name that begins with "-", "+" or "@" is asked for and
// never read as an option or a server (dig(1): "-q name ... useful to distinguish the name
// from other arguments").
QString dns_check_line(const QString& hostname) {
  return "check=$( dig +short -q " + shell_quote(ascii_hostname(hostname)) + " ); echo \"$check\"";
}

QCoro::Task<Light> dns_light(CommandRunner& runner, QString public_address, QString hostname) {
  // dig would only complain that '' is not a legal name.
  if (hostname.isEmpty()) co_return Light::Red;
  const RunResult check = co_await runner.run(dns_check_line(hostname), deadlines::network);
  const bool match =
      !public_address.isEmpty() && without_line_feeds(check.output) == public_address;
  co_return match ? Light::Green : Light::Red;
}
