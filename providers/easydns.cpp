// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// EasyDNS: /dyn/dyndns.php with basic credentials
// (http://support.easydns.com/tutorials/dynamicUpdateSpecs.php).

#include "providers/catalogue_entries.h"

namespace {

using namespace provider_parts;

constexpr const char* kSpecs = "http://support.easydns.com/tutorials/dynamicUpdateSpecs.php";

// "NOERROR" on success, "TOOSOON" when updates come faster than the provider allows. Its
// replies also come spelled with underscores ("NO_ERROR", "NO_AUTH", "TOO_FREQ", ...), and
// an update that changes nothing is answered "no update required"; both spellings mean the
// same.
constexpr const char* kCredentials = QT_TRANSLATE_NOOP(
    "Quorbit", "The provider refused the username or password. Please check them.");
constexpr const char* kService = QT_TRANSLATE_NOOP(
    "Quorbit",
    "Dynamic DNS is not switched on for this domain. Please switch it on with the provider.");
constexpr const char* kInput = QT_TRANSLATE_NOOP(
    "Quorbit", "The provider refused a value of the update. Please check the hostname.");
constexpr const char* kTooSoon =
    QT_TRANSLATE_NOOP("Quorbit", "The provider received updates too quickly.");
constexpr auto kEasyDns = reply_rows::then_every_providers_success(std::to_array<ReplyWord>({
    {"NOACCESS", ReplyKind::Refusal, kCredentials, kSpecs},
    {"NO_ACCESS", ReplyKind::Refusal, kCredentials, kSpecs},
    {"NOAUTH", ReplyKind::Refusal, kCredentials, kSpecs},
    {"NO_AUTH", ReplyKind::Refusal, kCredentials, kSpecs},
    {"NOSERVICE", ReplyKind::Refusal, kService, kSpecs},
    {"NO_SERVICE", ReplyKind::Refusal, kService, kSpecs},
    {"ILLEGAL INPUT", ReplyKind::Refusal, kInput, kSpecs},
    {"ILLEGAL_INPUT", ReplyKind::Refusal, kInput, kSpecs},
    {"TOOSOON", ReplyKind::RetryLater, kTooSoon, kSpecs},
    {"TOO_SOON", ReplyKind::RetryLater, kTooSoon, kSpecs},
    {"TOOFREQ", ReplyKind::RetryLater, kTooSoon, kSpecs},
    {"TOO_FREQ", ReplyKind::RetryLater, kTooSoon, kSpecs},
    {"NOERROR", ReplyKind::Success, "", kSpecs},
    {"NO_ERROR", ReplyKind::Success, "", kSpecs},
    {"no update required", ReplyKind::Success, "", kSpecs},
}));

// It documents no AAAA update: IPv4 only.
QList<ProviderRequest> easydns_requests(const RequestValues& v, AddressFamily family) {
  if (family != AddressFamily::IPv4) return {};
  return {{"-4 -s", true, {}, "/dyn/dyndns.php?wildcard=off&hostname=" + v.hostname}};
}

}  // namespace

const Provider& easydns_spec() {
  static constexpr Provider kSpec{
      .identifier = "EasyDNS",
      .logo = "easydns_logo",
      .host = "api.cp.easydns.com",
      .api = Api::None,
      .form = account_form("https://easydns.com/dns"),
      .capabilities = {.ipv4 = true,
                       .ipv6 = false,
                       .several_hostnames = false,
                       .key_per_name = false},
      .requests = easydns_requests,
      .reply_words = kEasyDns,
  };
  return kSpec;
}
