// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "update/update_command.h"

#include <QList>
#include <QStringList>

#include "exec/shell_quote.h"
#include "probe/curl_options.h"
#include "probe/status_probes.h"
#include "settings/provider_catalogue.h"

namespace {

struct Request {
  QString options;  // curl options of the provider's row, without credentials
  bool basic_credentials = false;
  QString credentials_in_url;  // "L:P@" for Dyn, already encoded
  QString path_and_query;      // values already encoded
};

QString encoded(const QString& value) { return percent_encoded(value); }

// Where an address goes into a URL. Typed values are percent-encoded, so a brace in the
// URL can only come from here.
const QString kIpv4Mark = QStringLiteral("{IPV4}");
const QString kIpv6Mark = QStringLiteral("{IPV6}");

// The requests for the record or records `family` names, as each provider documents them;
// empty when the provider documents none for that family. Every family starts from the
// same encoded values, so a hostname reaches every provider in one form whatever is kept.
QList<Request> requests_for(const QString& provider, const QString& hostname, const QString& login,
                            const QString& password, const QString& optional,
                            AddressFamily family) {
  // Providers know a name by its ASCII (IDNA) form.
  const QString hostname_ace = ascii_hostname(hostname);
  const QString h = encoded(hostname_ace);
  const QString l = encoded(login);
  const QString p = encoded(password);
  const QString o = encoded(optional);
  if (family == AddressFamily::IPv4) {
    if (provider == "ChangeIP")
      return {Request{"-4", false, {}, "/nic/update?u=" + l + "&p=" + p + "&hostname=" + h}};
    if (provider == "DNSMadeEasy")
      return {Request{"-4",
                      false,
                      {},
                      "/servlet/updateip?username=" + encoded(login + "@" + hostname_ace) +
                          "&password=" + p + "&id=" + o}};
    if (provider == "DuckDNS")
      return {Request{"-4 -s", false, {}, "/update?domains=" + h + "&token=" + p}};
    // curl decodes the user part before it builds the basic credentials from it.
    if (provider == "Dyn")
      return {Request{"-4 -s", false, l + ":" + p + "@", "/nic/update?hostname=" + h}};
    if (provider == "EasyDNS")
      return {Request{"-4 -s", true, {}, "/dyn/dyndns.php?wildcard=off&hostname=" + h}};
    if (provider == "FreeDNS" || provider == "Google")
      return {Request{"-4", true, {}, "/nic/update?hostname=" + h}};
    if (provider == "Hurricane Electric")
      return {Request{"-4", false, {}, "/nic/update?hostname=" + h + "&password=" + p}};
    if (provider == "NoIp") return {Request{"-4 -s", true, {}, "/nic/update?hostname=" + h}};
    if (provider == "Strato")
      return {Request{"--silent --show-error", true, {}, "/nic/update?hostname=" + h}};
    return {};
  }
  const bool both = family == AddressFamily::Both;
  // https://www.duckdns.org/spec.jsp: "You can put either an IPv4 or an IPv6 address in
  // the ip parameter"; "If you want to update BOTH of your IPv4 and IPv6 records at once,
  // then you can use the optional parameter ipv6". Without ip= DuckDNS would take the IPv4
  // address from the connection ("this only works for IPv4 addresses").
  if (provider == "DuckDNS")
    return {Request{"-s",
                    false,
                    {},
                    "/update?domains=" + h + "&token=" + p +
                        (both ? "&ip=" + kIpv4Mark + "&ipv6=" + kIpv6Mark : "&ip=" + kIpv6Mark)}};
  // No-IP: "allow for both A and AAAA hostnames to be updated individually or
  // dual-stacked" (https://www.noip.com/integrate/request), in the protocol's myip.
  // Strato: both addresses in myip, comma-separated, IPv4 first
  // (https://www.strato.de/faq/domains/so-einfach-richten-sie-dyndns-fuer-ihre-domains-ein/:
  // "myip=192.XXX.X.X,2003:8106:...").
  const QString myip = both ? kIpv4Mark + ',' + kIpv6Mark : kIpv6Mark;
  if (provider == "NoIp")
    return {Request{"-s", true, {}, "/nic/update?hostname=" + h + "&myip=" + myip}};
  if (provider == "Strato")
    return {
        Request{"--silent --show-error", true, {}, "/nic/update?hostname=" + h + "&myip=" + myip}};
  // Hurricane Electric keeps one dynamic key per record and takes one address per request
  // (https://dns.he.net/, "Dynamic DNS": A and AAAA records each marked dynamic), named in
  // myip; so "both" is one request per record, each with its address. HE's own page on the
  // dynamic update: https://dns.he.net/docs.html
  if (provider == "Hurricane Electric") {
    const QString query = "/nic/update?hostname=" + h + "&password=" + p + "&myip=";
    if (!both) return {Request{{}, false, {}, query + kIpv6Mark}};
    return {Request{{}, false, {}, query + kIpv4Mark}, Request{{}, false, {}, query + kIpv6Mark}};
  }
  // ChangeIP (ip= or myip=, "Explicit IP Address"), DNSMadeEasy ("update any A record"),
  // Dyn, EasyDNS, FreeDNS and Google document no AAAA update: IPv4 only.
  return {};
}

QString expand_addresses(QString line);

QString line_for(const Provider& row, const Request& request, const QString& login,
                 const QString& password) {
  const QString url = "https://" + request.credentials_in_url + QLatin1String(row.update_host) +
                      request.path_and_query;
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

bool updates_ipv6(const QString& provider) {
  return !requests_for(provider, {}, {}, {}, {}, AddressFamily::IPv6).isEmpty();
}

bool offers_ipv6(const QString& provider) {
  return provider == QLatin1String("CloudFlare") || updates_ipv6(provider);
}

std::optional<QString> update_command(const QString& provider, const QString& hostname,
                                      const QString& login, const QString& password,
                                      const QString& optional) {
  return update_command(provider, hostname, login, password, optional, AddressFamily::IPv4);
}

std::optional<QStringList> update_requests(const QString& provider, const QString& hostname,
                                           const QString& login, const QString& password,
                                           const QString& optional, AddressFamily family) {
  const Provider* row = find_provider(provider);
  if (!row || !row->update_host) return std::nullopt;
  const QList<Request> requests =
      requests_for(provider, hostname, login, password, optional, family);
  if (requests.isEmpty()) return std::nullopt;
  QStringList lines;
  for (const Request& request : requests) lines << line_for(*row, request, login, password);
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
