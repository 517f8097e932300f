// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The providers that speak the dyndns2 protocol at /nic/update: Dyn, Google, Hurricane
// Electric, No-IP and Strato.

#include "providers/catalogue_entries.h"
#include "providers/dyndns2_words.h"

namespace {

using namespace provider_parts;
using reply_rows::kDynDns2;

// Both addresses in myip for a request that keeps both records, IPv4 first.
QString myip(AddressFamily family) {
  return family == AddressFamily::Both ? kIpv4Mark + ',' + kIpv6Mark : kIpv6Mark;
}

// Dyn: "hostname: Comma separated list of hostnames that you wish to update (up to 20
// hostnames per request)" (http://www.dyndns.com/developers/specs/syntax.html). It
// documents no AAAA update. curl decodes the URL's user part before it builds the basic
// credentials from it.
QList<ProviderRequest> dyn_requests(const RequestValues& v, AddressFamily family) {
  if (family != AddressFamily::IPv4) return {};
  return {{"-4 -s", false, v.login + ':' + v.password + '@', "/nic/update?hostname=" + v.hostname}};
}

// Google Domains: "The generated username and password associated with the host"
// (https://support.google.com/domains/answer/6147083); no AAAA update is offered here.
QList<ProviderRequest> google_requests(const RequestValues& v, AddressFamily family) {
  if (family != AddressFamily::IPv4) return {};
  return {{"-4", true, {}, "/nic/update?hostname=" + v.hostname}};
}

// Google Domains' dynamic DNS stopped on 22 January 2024; records stay at their last
// address (https://cloud.google.com/domains/docs/deprecations/feature-deprecations).
constexpr const char* kGoogleEnded = QT_TRANSLATE_NOOP(
    "Quorbit",
    "Google Domains ended dynamic DNS on 22 January 2024: its records keep their last "
    "address and updates for Google fail. Please move the hostname to another provider.");
constexpr const char* kGoogleNotice = QT_TRANSLATE_NOOP(
    "Quorbit",
    "Google Domains ended dynamic DNS on 22 January 2024. Updates for Google will "
    "fail; please move the hostname to another provider.");

// Hurricane Electric keeps one dynamic key per record and takes one address per request
// (https://dns.he.net/, "Dynamic DNS": A and AAAA records each marked dynamic), named in
// myip; so "both" is one request per record, each with its address. HE's own page on the
// dynamic update: https://dns.he.net/docs.html
QList<ProviderRequest> hurricane_electric_requests(const RequestValues& v, AddressFamily family) {
  if (family == AddressFamily::IPv4)
    return {{"-4", false, {}, "/nic/update?hostname=" + v.hostname + "&password=" + v.password}};
  const QString query = "/nic/update?hostname=" + v.hostname + "&password=" + v.password + "&myip=";
  if (family == AddressFamily::IPv6) return {{{}, false, {}, query + kIpv6Mark}};
  return {{{}, false, {}, query + kIpv4Mark}, {{}, false, {}, query + kIpv6Mark}};
}

// No-IP: "allow for both A and AAAA hostnames to be updated individually or
// dual-stacked" (https://www.noip.com/integrate/request), in the protocol's myip. The same
// page on hostname: "If updating multiple hostnames or groups use a comma separated list.
// hostname=host1.domain.com,group1,host2.domain.com".
QList<ProviderRequest> noip_requests(const RequestValues& v, AddressFamily family) {
  if (family == AddressFamily::IPv4)
    return {{"-4 -s", true, {}, "/nic/update?hostname=" + v.hostname}};
  return {{"-s", true, {}, "/nic/update?hostname=" + v.hostname + "&myip=" + myip(family)}};
}

// Strato: both addresses in myip, comma-separated, IPv4 first
// (https://www.strato.de/faq/domains/so-einfach-richten-sie-dyndns-fuer-ihre-domains-ein/:
// "myip=192.XXX.X.X,2003:8106:...").
QList<ProviderRequest> strato_requests(const RequestValues& v, AddressFamily family) {
  const QString query = "/nic/update?hostname=" + v.hostname;
  if (family == AddressFamily::IPv4) return {{"--silent --show-error", true, {}, query}};
  return {{"--silent --show-error", true, {}, query + "&myip=" + myip(family)}};
}

}  // namespace

const Provider& dyn_spec() {
  static constexpr Provider kSpec{
      .identifier = "Dyn",
      .logo = "dyn_logo",
      .host = "members.dyndns.org",
      .api = Api::None,
      .form = account_form("https://account.dyn.com/"),
      .capabilities = {.ipv4 = true,
                       .ipv6 = false,
                       .several_hostnames = true,
                       .key_per_name = false},
      .requests = dyn_requests,
      .reply_words = kDynDns2,
  };
  return kSpec;
}

const Provider& google_spec() {
  static constexpr Provider kSpec{
      .identifier = "Google",
      .logo = "google_logo",
      .host = "domains.google.com",
      .api = Api::None,
      .form = account_form("https://domains.google/", kGoogleNotice),
      .capabilities = {.ipv4 = true,
                       .ipv6 = false,
                       .several_hostnames = false,
                       .key_per_name = true},
      .requests = google_requests,
      .reply_words = kDynDns2,
      .failure_note = kGoogleEnded,
  };
  return kSpec;
}

const Provider& hurricane_electric_spec() {
  static constexpr Provider kSpec{
      .identifier = "Hurricane Electric",
      .logo = "hurricane_logo",
      .host = "dyn.dns.he.net",
      .api = Api::None,
      .form = {.login_editable = false,
               .login_label = nullptr,
               .password_label = QT_TRANSLATE_NOOP("Quorbit", "Dynamic DNS key of hostname"),
               .password_label_localized = true,
               .optional_editable = false,
               .optional_label = kOptional,
               .signup_page = "https://dns.he.net/",
               .note = nullptr},
      .capabilities = {.ipv4 = true,
                       .ipv6 = true,
                       .several_hostnames = false,
                       .key_per_name = true},
      .requests = hurricane_electric_requests,
      .reply_words = kDynDns2,
  };
  return kSpec;
}

const Provider& noip_spec() {
  static constexpr Provider kSpec{
      .identifier = "NoIp",
      .logo = "noip_logo",
      .host = "dynupdate.no-ip.com",
      .api = Api::None,
      .form = account_form("https://www.noip.com/"),
      .capabilities = {.ipv4 = true,
                       .ipv6 = true,
                       .several_hostnames = true,
                       .key_per_name = false},
      .requests = noip_requests,
      .reply_words = kDynDns2,
  };
  return kSpec;
}

const Provider& strato_spec() {
  static constexpr Provider kSpec{
      .identifier = "Strato",
      .logo = "strato_logo",
      .host = "dyndns.strato.com",
      .api = Api::None,
      .form = {.login_editable = true,
               .login_label = QT_TRANSLATE_NOOP("Quorbit", "Any hostname from your account"),
               .password_label = QT_TRANSLATE_NOOP("Quorbit", "Master password"),
               .password_label_localized = true,
               .optional_editable = false,
               .optional_label = kOptional,
               .signup_page = "https://www.strato.de/",
               .note = nullptr},
      .capabilities = {.ipv4 = true,
                       .ipv6 = true,
                       .several_hostnames = false,
                       .key_per_name = false},
      .requests = strato_requests,
      .reply_words = kDynDns2,
  };
  return kSpec;
}
