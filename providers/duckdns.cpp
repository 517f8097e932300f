// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// DuckDNS: one GET of /update with the account's token
// (DuckDNS's HTTP API page, https://www.duckdns.org/spec.jsp).

#include "providers/catalogue_entries.h"

namespace {

using namespace provider_parts;

// "A normal good response is OK, a normal bad response is KO".
constexpr auto kDuckDns = reply_rows::then_every_providers_success(std::to_array<ReplyWord>({
    {"KO", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "DuckDNS refused the update. Please check the domain and the token."),
     reply_rows::kDuckDnsApiPage},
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
  static constexpr Provider kSpec{
      .identifier = "DuckDNS",
      .logo = "duckdns_logo",
      .host = "www.duckdns.org",
      .api = Api::None,
      .form = {.login_editable = true,
               .login_label = QT_TRANSLATE_NOOP("Quorbit", "Account"),
               .password_label = "Token",
               .password_label_localized = false,
               .optional_editable = false,
               .optional_label = kOptional,
               .signup_page = "https://www.duckdns.org/",
               .note = nullptr},
      .capabilities = {.ipv4 = true,
                       .ipv6 = true,
                       .several_hostnames = true,
                       .key_per_name = false},
      .requests = duckdns_requests,
      .reply_words = kDuckDns,
  };
  return kSpec;
}
