// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include <array>

#include "providers/catalogue_entries.h"
#include "providers/provider.h"

// Keeps the provider specs in one table and answers lookups in it: find_provider() scans what
// providers() returns, and keeps() reads a spec's capability flags.
bool Provider::keeps(AddressFamily family) const {
  switch (family) {
    case AddressFamily::IPv4:
      return capabilities.ipv4;
    case AddressFamily::IPv6:
      return capabilities.ipv6;
    case AddressFamily::Both:
      return capabilities.ipv4 && capabilities.ipv6;
  }
  return false;
}

// The table is built at the first call and then lives as a static, so spans and pointers taken
// from it stay valid afterwards.
std::span<const Provider> providers() {
  // The order the form's pop-up lists them in.
  static const std::array<Provider, 11> kProviders{
      changeip_spec(), cloudflare_spec(), dnsmadeeasy_spec(),
      duckdns_spec(),  dyn_spec(),        easydns_spec(),
      freedns_spec(),  google_spec(),     hurricane_electric_spec(),
      noip_spec(),     strato_spec()};
  return kProviders;
}

const Provider* find_provider(const QString& identifier) {
  for (const Provider& provider : providers())
    if (identifier == QLatin1String(provider.identifier)) return &provider;
  return nullptr;
}
