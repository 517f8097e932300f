#include "update/update_command.h"

#include "exec/shell_quote.h"
#include "settings/provider_catalogue.h"

namespace {

struct Request {
  QString options;  // curl options before the URL, without credentials
  bool basic_credentials = false;
  QString credentials_in_url;  // "L:P@" for Dyn
  QString path_and_query;
};

std::optional<Request> request_for(const QString& provider, const QString& h, const QString& l,
                                   const QString& p, const QString& o) {
  if (provider == "ChangeIP")
    return Request{"-4", false, {}, "/nic/update?u=" + l + "&p=" + p + "&hostname=" + h};
  if (provider == "DNSMadeEasy")
    return Request{"-4",
                   false,
                   {},
                   "/servlet/updateip?username=" + l + "@" + h + "&password=" + p + "&id=" + o};
  if (provider == "DuckDNS")
    return Request{"-4 -s", false, {}, "/update?domains=" + h + "&token=" + p};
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
  QString line = "curl " + request->options;
  if (request->basic_credentials) line += " -u " + shell_quote(login + ":" + password);
  return line + " " + shell_quote(url);
}
