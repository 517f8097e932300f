// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The DNS providers Quorbit can update, one spec each: who it is, how its form looks, the
// request for each address family, what its replies mean, and what it can do. Everything
// else asks these specs; nothing outside this folder knows a provider by its name.
#pragma once

#include <QList>
#include <QString>
#include <span>

#include "providers/reply_rows.h"

// Which address records an update keeps current: A, AAAA or both.
enum class AddressFamily { IPv4, IPv6, Both };

// How a provider takes an update: a GET of an update URL at its host, or an API of its own
// (zone, record, PATCH) that its own code in this folder speaks.
enum class Api { None, Cloudflare };

// How the main window's form looks while the provider is chosen. Labels are English
// translation keys of the app's one context, except a password label that is not
// localised (a word that is the same in every language).
struct ProviderForm {
  bool login_editable;
  const char* login_label;  // nullptr: the label keeps its text
  const char* password_label;
  bool password_label_localized;
  bool optional_editable;
  const char* optional_label;
  const char* signup_page;  // nullptr: no sign-up page
  const char* note;         // said under the form while it is chosen; nullptr: nothing
};

// Each is true only where the provider's own pages say so (cited beside its spec); where
// they say nothing, Quorbit does not count on it.
struct Capabilities {
  // The address records it documents a way to keep; a request for each is in the spec.
  bool ipv4;
  bool ipv6;
  // One request may name several hostnames (the form sends one).
  bool several_hostnames;
  // Each hostname (or record) has a key of its own, so one secret never serves two names.
  bool key_per_name;
};

// The form's values as they go into a URL: the hostname in its ASCII (IDNA) form, then
// every value percent-encoded. Made once per update by request_values()
// (providers/update_command.h), the same for every address family.
struct RequestValues {
  QString hostname;
  QString login;
  QString password;
  QString optional;
};

// One request to a provider's update URL, https://<credentials_in_url><host><path_and_query>.
struct ProviderRequest {
  QString options;                 // curl options of this provider's own, before the common ones
  bool basic_credentials = false;  // login:password go to curl as its user
  QString credentials_in_url;      // "login:password@", already encoded
  QString path_and_query;          // encoded values; an address only as a mark below
};

// Where an address goes into a URL. Typed values are percent-encoded, so a brace in the
// URL can only come from here.
inline const QString kIpv4Mark = QStringLiteral("{IPV4}");
inline const QString kIpv6Mark = QStringLiteral("{IPV6}");

struct Provider {
  const char* identifier;  // pop-up title and the stored "Company" value, compared exactly
  const char* logo;        // named image
  const char* host;        // where its requests go
  Api api;
  ProviderForm form;
  Capabilities capabilities;
  // The requests that keep the records `family` names, in the order they are sent: more
  // than one when the provider takes one address per request. Empty for a family the
  // capabilities do not claim, and for every family of a provider with an API.
  QList<ProviderRequest> (*requests)(const RequestValues& values, AddressFamily family);
  // In the order they are tested (see providers/reply_table.h).
  std::span<const ReplyWord> reply_words;
  std::span<const ReplyStatus> reply_statuses = {};  // empty: its lines print no status
  // Added to every failure alert (an English key); nullptr: nothing.
  const char* failure_note = nullptr;

  bool keeps(AddressFamily family) const;
};

// In the order of the form's pop-up.
std::span<const Provider> providers();
// nullptr unless the text equals an identifier exactly.
const Provider* find_provider(const QString& identifier);
