// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// DNSMadeEasy: /servlet/updateip with the record's Dynamic DNS ID
// (https://support.dnsmadeeasy.com/support/solutions/articles/47001122450-dynamic-dns).

#include "providers/catalogue_entries.h"

namespace {

using namespace provider_parts;

constexpr const char* kDynamicDns =
    "https://support.dnsmadeeasy.com/support/solutions/articles/47001122450-dynamic-dns";

// "success", or an error code; "error-record-ip-same" means the record already holds the
// address. The account codes come before "error-auth", which they begin with.
// "error-system" is the provider's own failure: it is waited out like dyndns2's "911"
// instead of stopping updates as a refusal would.
constexpr auto kDnsMadeEasy = reply_rows::then_every_providers_success(std::to_array<ReplyWord>({
    {"error-record-ip-same", ReplyKind::Success, "", kDynamicDns},
    {"error-auth-suspend", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The provider has suspended this account. Please contact the provider."),
     kDynamicDns},
    {"error-auth-voided", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The provider has closed this account. Please contact the provider."),
     kDynamicDns},
    {"error-auth", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The provider refused the username or password. Please check them."),
     kDynamicDns},
    {"error-record-invalid", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP("Quorbit", "No record has this Dynamic DNS ID. Please check the ID."),
     kDynamicDns},
    {"error-record-auth", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "This account may not change the record with this Dynamic DNS ID. Please check the ID "
         "and the username."),
     kDynamicDns},
    {"error-system", ReplyKind::RetryLater, reply_rows::kProviderTrouble, kDynamicDns},
    {"success", ReplyKind::Success, "", kDynamicDns},
}));

// The username is the login and the hostname joined by "@", encoded as one value: the
// encoded "@" between the two encoded parts. It documents updating "any A record" and no
// AAAA update: IPv4 only.
QList<ProviderRequest> dnsmadeeasy_requests(const RequestValues& v, AddressFamily family) {
  if (family != AddressFamily::IPv4) return {};
  return {{"-4",
           false,
           {},
           "/servlet/updateip?username=" + v.login + "%40" + v.hostname +
               "&password=" + v.password + "&id=" + v.optional}};
}

}  // namespace

const Provider& dnsmadeeasy_spec() {
  static constexpr Provider kSpec{
      .identifier = "DNSMadeEasy",
      .logo = "dnsmadeeasy_logo",
      .host = "cp.dnsmadeeasy.com",
      .api = Api::None,
      .form = {.login_editable = true,
               .login_label = kUsername,
               .password_label = kPassword,
               .password_label_localized = true,
               .optional_editable = true,
               .optional_label = QT_TRANSLATE_NOOP("Quorbit", "Dynamic DNS ID"),
               .signup_page = "https://dnsmadeeasy.com/",
               .note = nullptr},
      .capabilities = {.ipv4 = true,
                       .ipv6 = false,
                       .several_hostnames = false,
                       .key_per_name = false},
      .requests = dnsmadeeasy_requests,
      .reply_words = kDnsMadeEasy,
  };
  return kSpec;
}
