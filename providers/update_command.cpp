// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "providers/update_command.h"

#include <QStringList>

#include "exec/shell_quote.h"
#include "probe/curl_options.h"
#include "probe/status_probes.h"

namespace {

QString expand_addresses(QString line);

QString line_for(const Provider& spec, const ProviderRequest& request, const QString& login,
                 const QString& password) {
  const QString url =
      "https://" + request.credentials_in_url + QLatin1String(spec.host) + request.path_and_query;
  // Arguments are readable by every local user in /proc/<pid>/cmdline while curl runs;
  // standard input is not. The here-string is the last thing on the line. Its config lines
  // are joined by bash's $'\n', so the agent script stays one line.
  // Only the URL's own text can hold an address mark; the credentials are never looked at.
  QString config = expand_addresses(shell_quote("url = " + curl_config_quoted(url)));
  if (request.basic_credentials)
    config += "$'\\n'" + shell_quote("user = " + curl_config_quoted(login + ":" + password));
  const QString options = request.options.isEmpty() ? QString() : request.options + ' ';
  return "curl " + options + common_curl_options() + " --config - <<< " + config;
}

// The marks, once the URL is quoted for curl and for the shell, become the variables'
// values with everything but address characters removed: the single-quoted word is left
// for a double-quoted expansion and entered again.
QString expand_addresses(QString line) {
  line.replace(kIpv4Mark, QStringLiteral("'\"${QUORBIT_IPV4//[!0123456789.]/}\"'"));
  line.replace(kIpv6Mark, QStringLiteral("'\"${QUORBIT_IPV6//[!0123456789abcdefABCDEF:.]/}\"'"));
  return line;
}

}  // namespace

RequestValues request_values(const QString& hostname, const QString& login, const QString& password,
                             const QString& optional) {
  // Providers know a name by its ASCII (IDNA) form.
  return {percent_encoded(ascii_hostname(hostname)), percent_encoded(login),
          percent_encoded(password), percent_encoded(optional)};
}

bool updates_ipv6(const QString& provider) {
  const Provider* spec = find_provider(provider);
  return spec && spec->api == Api::None && spec->keeps(AddressFamily::IPv6);
}

bool offers_ipv6(const QString& provider) {
  const Provider* spec = find_provider(provider);
  return spec && spec->keeps(AddressFamily::IPv6);
}

std::optional<QString> update_command(const QString& provider, const QString& hostname,
                                      const QString& login, const QString& password,
                                      const QString& optional) {
  return update_command(provider, hostname, login, password, optional, AddressFamily::IPv4);
}

std::optional<QStringList> update_requests(const QString& provider, const QString& hostname,
                                           const QString& login, const QString& password,
                                           const QString& optional, AddressFamily family) {
  const Provider* spec = find_provider(provider);
  if (!spec || spec->api != Api::None || !spec->keeps(family)) return std::nullopt;
  // Every family starts from the same encoded values, so a hostname reaches every provider
  // in one form whatever is kept.
  const QList<ProviderRequest> requests =
      spec->requests(request_values(hostname, login, password, optional), family);
  if (requests.isEmpty()) return std::nullopt;
  QStringList lines;
  for (const ProviderRequest& request : requests)
    lines << line_for(*spec, request, login, password);
  return lines;
}

std::optional<QString> update_command(const QString& provider, const QString& hostname,
                                      const QString& login, const QString& password,
                                      const QString& optional, AddressFamily family) {
  const std::optional<QStringList> lines =
      update_requests(provider, hostname, login, password, optional, family);
  if (!lines) return std::nullopt;
  // The separator goes out whatever the request before it printed, so the reader always
  // finds as many replies as there were requests, an empty one among them.
  return lines->join(QStringLiteral("; printf '\\036'; "));
}

QString with_addresses(const QString& line, const QString& ipv4, const QString& ipv6) {
  // Both are always set, so that neither comes from the app's own environment; ShellCheck
  // would call the one a line for a single family leaves unread a mistake.
  return "# shellcheck disable=SC2034  # a line for one address family reads one of them\n"
         "QUORBIT_IPV4=" +
         shell_quote(ipv4) + " QUORBIT_IPV6=" + shell_quote(ipv6) + "; " + line;
}
