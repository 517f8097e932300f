// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// FreeDNS (freedns.afraid.org): its /nic/update with basic credentials.

#include "providers/catalogue_entries.h"

namespace {

using namespace provider_parts;
using reply_rows::kFreeDnsDynamic;

// https://freedns.afraid.org/dynamic/ (its /nic/update answers in the same words):
// "Updated 1 host(s) ..." on success, "ERROR: ..." otherwise, and
// "ERROR: Address 1.2.3.4 has not changed." when the record already holds the address,
// which therefore comes before "ERROR", as does "No IP change detected" (no change needed).
constexpr auto kFreeDns = reply_rows::then_every_providers_success(std::to_array<ReplyWord>({
    {"has not changed", ReplyKind::Success, "", kFreeDnsDynamic},
    {"No IP change detected", ReplyKind::Success, "", kFreeDnsDynamic},
    {"ERROR", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "FreeDNS refused the update. Please check the username, the password and the "
         "hostname."),
     kFreeDnsDynamic},
}));

// It documents no AAAA update through /nic/update: IPv4 only.
QList<ProviderRequest> freedns_requests(const RequestValues& v, AddressFamily family) {
  if (family != AddressFamily::IPv4) return {};
  return {{"-4", true, {}, "/nic/update?hostname=" + v.hostname}};
}

}  // namespace

const Provider& freedns_spec() {
  static constexpr Provider kSpec{
      .identifier = "FreeDNS",
      .logo = "freedns_logo",
      .host = "freedns.afraid.org",
      .api = Api::None,
      .form = account_form("https://freedns.afraid.org/"),
      .capabilities = {.ipv4 = true,
                       .ipv6 = false,
                       .several_hostnames = false,
                       .key_per_name = false},
      .requests = freedns_requests,
      .reply_words = kFreeDns,
  };
  return kSpec;
}
