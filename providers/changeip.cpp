// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// ChangeIP: a dyndns2-style /nic/update that takes its login and password in the query.

#include "providers/catalogue_entries.h"
#include "providers/dyndns2_words.h"

namespace {

using namespace provider_parts;

constexpr const char* kKnowledgeBase =
    "https://www.changeip.com/accounts/knowledgebase.php?action=displayarticle&id=47";

// ChangeIP answers with a status number and words, "200 Successful Update" when done:
// "200: successful", "402: Premium DNS required", "422: The hostname supplied is
// incorrect"; 401 is the refusal of the login (HTTP's "Unauthorized"). It speaks the dyndns2
// words as well, so those follow its own.
constexpr auto kChangeIp = reply_rows::joined(
    std::to_array<ReplyWord>({
        {"401", ReplyKind::Refusal,
         QT_TRANSLATE_NOOP("Quorbit",
                           "The provider refused the login or password. Please check them."),
         kKnowledgeBase},
        {"402", ReplyKind::Refusal,
         QT_TRANSLATE_NOOP("Quorbit",
                           "This domain needs the provider's Premium DNS service. Please check "
                           "the account with the provider."),
         kKnowledgeBase},
        {"422", ReplyKind::Refusal,
         QT_TRANSLATE_NOOP("Quorbit",
                           "The hostname is not right for this provider. Please enter your "
                           "domain or a set as the hostname."),
         kKnowledgeBase},
        {"200 Successful Update", ReplyKind::Success, "", kKnowledgeBase},
    }),
    reply_rows::kDynDns2);

// Its update takes the address as ip= or myip= ("Explicit IP Address") and documents no
// AAAA update: IPv4 only.
QList<ProviderRequest> changeip_requests(const RequestValues& v, AddressFamily family) {
  if (family != AddressFamily::IPv4) return {};
  return {{"-4",
           false,
           {},
           "/nic/update?u=" + v.login + "&p=" + v.password + "&hostname=" + v.hostname}};
}

}  // namespace

const Provider& changeip_spec() {
  static constexpr Provider kSpec{
      .identifier = "ChangeIP",
      .logo = "changeip_logo",
      .host = "nic.changeip.com",
      .api = Api::None,
      .form = account_form("https://www.changeip.com/"),
      .capabilities = {.ipv4 = true,
                       .ipv6 = false,
                       .several_hostnames = false,
                       .key_per_name = false},
      .requests = changeip_requests,
      .reply_words = kChangeIp,
  };
  return kSpec;
}
