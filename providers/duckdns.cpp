// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// DuckDNS: one GET of /update with the account's token
// (https://www.duckdns.org/spec.jsp, "HTTP API Specification").

#include "providers/catalogue_entries.h"

namespace {

using namespace provider_parts;

// "A normal good response is OK, a normal bad response is KO".
constexpr auto kDuckDns = reply_rows::then_every_providers_success(std::to_array<ReplyWord>({
    {"KO", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "DuckDNS refused the update. Please check the domain and the token."),
     reply_rows::kDuckDnsSpec},
}));

// "You can put either an IPv4 or an IPv6 address in the ip parameter"; "If you want to
// update BOTH of your IPv4 and IPv6 records at once, then you can use the optional
// parameter ipv6". Without ip= DuckDNS would take the IPv4 address from the connection
// ("this only works for IPv4 addresses").
QList<ProviderRequest> duckdns_requests(const RequestValues& v, AddressFamily family) {
  const QString query = "/update?domains=" + v.hostname + "&token=" + v.password;
  if (family == AddressFamily::IPv4) return {{"-4 -s", false, {}, query}};
  if (family == AddressFamily::IPv6) return {{"-s", false, {}, query + "&ip=" + kIpv6Mark}};
  return {{"-s", false, {}, query + "&ip=" + kIpv4Mark + "&ipv6=" + kIpv6Mark}};
}

}  // namespace

// "domains - REQUIRED - comma separated list of the subnames you want to update"; "token -
// REQUIRED - your account token": one token for every name of the account.
const Provider& duckdns_spec() {
  static constexpr Provider kSpec{"DuckDNS",
                                  "duckdns_logo",
                                  "www.duckdns.org",
                                  Api::None,
                                  {true, QT_TRANSLATE_NOOP("Quorbit", "Account"), "Token", false,
                                   false, kOptional, "https://www.duckdns.org/", nullptr},
                                  {true, true, true, false},
                                  duckdns_requests,
                                  kDuckDns,
                                  {},
                                  nullptr};
  return kSpec;
}
