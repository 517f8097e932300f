// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/ipv6_confirmation.h"

#include <array>
#include <optional>

#include "build_config.h"
#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "probe/curl_options.h"
#include "probe/ip_text.h"
#include "probe/ipv6_address.h"

QString ipv6_confirmation_line() {
  return "curl -6 -s " + common_curl_options() + " " +
         shell_quote(QStringLiteral(QUORBIT_IP_SERVICE));
}

bool confirms_ipv6(const QString& printed) { return is_global_unicast_ipv6(printed.trimmed()); }

QString aaaa_check_line(const QString& hostname) {
  // DNS knows the name by its ASCII form, as the A record's check asks it; -q as there.
  return "check=$( dig +short -t AAAA -q " + shell_quote(ascii_hostname(hostname)) +
         " ); echo \"$check\"";
}

QCoro::Task<Light> aaaa_light(CommandRunner& runner, QString ipv6, QString hostname) {
  const std::optional<std::array<unsigned char, 16>> expected = ipv6_bytes(ipv6);
  if (hostname.isEmpty() || !expected) co_return Light::Red;
  const RunResult check = co_await runner.run(aaaa_check_line(hostname), deadlines::network);
  // dig prints one record per line, a CNAME's target before the addresses: the record holds
  // the address when the addresses it answers are that one alone.
  QList<std::array<unsigned char, 16>> answered;
  for (const QString& line : check.output.split('\n', Qt::SkipEmptyParts))
    if (const auto address = ipv6_bytes(line.trimmed())) answered << *address;
  co_return answered == QList<std::array<unsigned char, 16>>{*expected} ? Light::Green : Light::Red;
}

QCoro::Task<bool> confirm_ipv6(CommandRunner& runner) {
  const RunResult answer = co_await runner.run(ipv6_confirmation_line(), deadlines::network);
  if (answer.end == RunEnd::Stopped || answer.output.isEmpty()) co_return false;
  co_return confirms_ipv6(without_line_feeds(answer.output));
}
