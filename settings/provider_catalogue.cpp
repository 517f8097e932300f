// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/provider_catalogue.h"

#include <array>

namespace {

// Label texts are translation keys of the app's own context, where the form looks them up;
// the interface file's "Username" and "Password" are filed under its form, so the ones here
// are marked again. The order is the order the form tests them in.
constexpr const char* kUsername = QT_TRANSLATE_NOOP("Quorbit", "Username");
constexpr const char* kPassword = QT_TRANSLATE_NOOP("Quorbit", "Password");
constexpr const char* kOptional = QT_TRANSLATE_NOOP("Quorbit", "Optional");

constexpr std::array<Provider, 11> kProviders{{
    {"ChangeIP", "changeip_logo", true, kUsername, kPassword, true, false, kOptional,
     "https://www.changeip.com/", "nic.changeip.com"},
    // The e-mail address goes with a global API key only; empty, the key is an API token.
    {"CloudFlare", "cloudflare_logo", true,
     QT_TRANSLATE_NOOP("Quorbit", "E-mail address (global API key only)"),
     QT_TRANSLATE_NOOP("Quorbit", "API token or global API key"), true, true,
     QT_TRANSLATE_NOOP("Quorbit", "Root domain (of the hostname)"), nullptr, nullptr},
    {"DNSMadeEasy", "dnsmadeeasy_logo", true, kUsername, kPassword, true, true,
     QT_TRANSLATE_NOOP("Quorbit", "Dynamic DNS ID"), "https://dnsmadeeasy.com/",
     "cp.dnsmadeeasy.com"},
    {"DuckDNS", "duckdns_logo", true, QT_TRANSLATE_NOOP("Quorbit", "Account"), "Token", false,
     false, kOptional, "https://www.duckdns.org/", "www.duckdns.org"},
    {"Dyn", "dyn_logo", true, kUsername, kPassword, true, false, kOptional,
     "https://account.dyn.com/", "members.dyndns.org"},
    {"EasyDNS", "easydns_logo", true, kUsername, kPassword, true, false, kOptional,
     "https://easydns.com/dns", "api.cp.easydns.com"},
    {"FreeDNS", "freedns_logo", true, kUsername, kPassword, true, false, kOptional,
     "https://freedns.afraid.org/", "freedns.afraid.org"},
    {"Google", "google_logo", true, kUsername, kPassword, true, false, kOptional,
     "https://domains.google/", "domains.google.com"},
    {"Hurricane Electric", "hurricane_logo", false, nullptr,
     QT_TRANSLATE_NOOP("Quorbit", "Dynamic DNS key of hostname"), true, false, kOptional,
     "https://dns.he.net/", "dyn.dns.he.net"},
    {"NoIp", "noip_logo", true, kUsername, kPassword, true, false, kOptional,
     "https://www.noip.com/", "dynupdate.no-ip.com"},
    {"Strato", "strato_logo", true, QT_TRANSLATE_NOOP("Quorbit", "Any hostname from your account"),
     QT_TRANSLATE_NOOP("Quorbit", "Master password"), true, false, kOptional,
     "https://www.strato.de/", "dyndns.strato.com"},
}};

}  // namespace

std::span<const Provider> providers() { return kProviders; }

const Provider* find_provider(const QString& identifier) {
  for (const Provider& provider : kProviders)
    if (identifier == QLatin1String(provider.identifier)) return &provider;
  return nullptr;
}
