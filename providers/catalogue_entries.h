// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the provider files of this folder share: each provider's spec, defined in the file
// of its provider or protocol family and listed by the catalogue, and the parts of a form
// most providers have.
#pragma once

#include "providers/provider.h"

const Provider& changeip_spec();
const Provider& cloudflare_spec();
const Provider& dnsmadeeasy_spec();
const Provider& duckdns_spec();
const Provider& dyn_spec();
const Provider& easydns_spec();
const Provider& freedns_spec();
const Provider& google_spec();
const Provider& hurricane_electric_spec();
const Provider& noip_spec();
const Provider& strato_spec();

namespace provider_parts {

// The interface file files its "Username" and "Password" under its form, where the app's
// own lookups do not find them, so the ones here are marked again in the app's context.
inline constexpr const char* kUsername = QT_TRANSLATE_NOOP("Quorbit", "Username");
inline constexpr const char* kPassword = QT_TRANSLATE_NOOP("Quorbit", "Password");
inline constexpr const char* kOptional = QT_TRANSLATE_NOOP("Quorbit", "Optional");

// A login and a password, no third value.
constexpr ProviderForm account_form(const char* signup_page, const char* note = nullptr) {
  return {true, kUsername, kPassword, true, false, kOptional, signup_page, note};
}

// The requests of a provider that takes no update URL.
inline QList<ProviderRequest> no_update_url(const RequestValues&, AddressFamily) { return {}; }

}  // namespace provider_parts
