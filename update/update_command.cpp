#include "update/update_command.h"

#include <QUrl>

#include "exec/shell_quote.h"
#include "probe/curl_options.h"
#include "settings/provider_catalogue.h"

namespace {

struct Request {
  QString options;  // curl options of the provider's row, without credentials
  bool basic_credentials = false;
  QString credentials_in_url;  // "L:P@" for Dyn, already encoded
  QString path_and_query;      // values already encoded
};

// QUrl::toPercentEncoding keeps exactly RFC 3986's unreserved set (ALPHA DIGIT - . _ ~)
// and writes every other byte of the UTF-8 text as %XX.
QString encoded(const QString& value) {
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

std::optional<Request> request_for(const QString& provider, const QString& hostname,
                                   const QString& login, const QString& password,
                                   const QString& optional) {
  const QString h = encoded(hostname);
  const QString l = encoded(login);
  const QString p = encoded(password);
  const QString o = encoded(optional);
  if (provider == "ChangeIP")
    return Request{"-4", false, {}, "/nic/update?u=" + l + "&p=" + p + "&hostname=" + h};
  if (provider == "DNSMadeEasy")
    return Request{"-4",
                   false,
                   {},
                   "/servlet/updateip?username=" + encoded(login + "@" + hostname) +
                       "&password=" + p + "&id=" + o};
  if (provider == "DuckDNS")
    return Request{"-4 -s", false, {}, "/update?domains=" + h + "&token=" + p};
  // curl decodes the user part before it builds the basic credentials from it.
  if (provider == "Dyn")
    return Request{"-4 -s", false, l + ":" + p + "@", "/nic/update?hostname=" + h};
  if (provider == "EasyDNS")
    return Request{"-4 -s", true, {}, "/dyn/dyndns.php?wildcard=off&hostname=" + h};
  if (provider == "FreeDNS" || provider == "Google")
    return Request{"-4", true, {}, "/nic/update?hostname=" + h};
  if (provider == "Hurricane Electric")
    return Request{"-4", false, {}, "/nic/update?hostname=" + h + "&password=" + p};
  if (provider == "NoIp") return Request{"-4 -s", true, {}, "/nic/update?hostname=" + h};
  if (provider == "Strato")
    return Request{"--silent --show-error", true, {}, "/nic/update?hostname=" + h};
  return std::nullopt;
}

}  // namespace

std::optional<QString> update_command(const QString& provider, const QString& hostname,
                                      const QString& login, const QString& password,
                                      const QString& optional) {
  const Provider* row = find_provider(provider);
  if (!row || !row->update_host) return std::nullopt;
  const std::optional<Request> request = request_for(provider, hostname, login, password, optional);
  if (!request) return std::nullopt;
  const QString url = "https://" + request->credentials_in_url + QLatin1String(row->update_host) +
                      request->path_and_query;
  // Arguments are readable by every local user in /proc/<pid>/cmdline while curl runs;
  // standard input is not. The here-string is the last thing on the line. Its config lines
  // are joined by bash's $'\n', so the agent script stays one line.
  QString config = shell_quote("url = " + curl_config_quoted(url));
  if (request->basic_credentials)
    config += "$'\\n'" + shell_quote("user = " + curl_config_quoted(login + ":" + password));
  return "curl " + request->options + " " + common_curl_options() + " --config - <<< " + config;
}
