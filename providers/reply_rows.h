// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The rows of a provider's reply table: which reply words (or HTTP statuses) mean success,
// refusal or the provider's own trouble, each with the page of the provider that says so.
#pragma once

#include <QtGlobal>
#include <array>
#include <cstddef>

enum class ReplyKind {
  Success,     // the provider holds the address now (or already did)
  Refusal,     // the provider refused; repeating the same request is abuse
  RetryLater,  // the provider has trouble of its own; wait at least 30 minutes
};

// A word is found only as a whole word: an occurrence counts when the character just
// before it and the character just after it are each either absent (start or end of the
// reply) or not an ASCII letter, digit or "_". The word itself is compared byte for byte,
// case as the provider writes it; it may hold spaces and punctuation ("ILLEGAL INPUT",
// "!donator", "\"success\":false"). So "OK" is found in "OK" and "OK 1.2.3.4" but not in
// "TOKEN" or "BROKEN", and "error-auth" is found in "error-auth-suspend" (a hyphen is no
// word character), which is why the longer word is listed first.
struct ReplyWord {
  const char* word;  // UTF-8, ASCII in practice
  ReplyKind kind;
  const char* meaning;  // plain words for the alert (an English translation key); may be empty
  const char* source;   // the provider's page that gives the word this meaning
};

// For providers whose request lines print the HTTP status after the body (a space, then
// three digits: CloudFlare's), the statuses that decide before any word is looked at.
struct ReplyStatus {
  int from;  // the range's first and last status
  int to;
  ReplyKind kind;
  const char* meaning;  // as for a word
  const char* source;
};

namespace reply_rows {

// Meanings shared by several providers (English translation keys).
inline constexpr const char* kProviderTrouble =
    QT_TRANSLATE_NOOP("Quorbit", "The provider has a problem on its side.");

inline constexpr const char* kDynReturnCodes = "https://help.dyn.com/return-codes/";
inline constexpr const char* kDuckDnsApiPage = "https://www.duckdns.org/spec.jsp";
inline constexpr const char* kFreeDnsDynamic = "https://freedns.afraid.org/dynamic/";

// Five words Quorbit has always counted as success for every provider, each from the
// provider whose reply it is; every word list ends with them.
inline constexpr std::array<ReplyWord, 5> kEveryProvidersSuccess{{
    {"good", ReplyKind::Success, "", kDynReturnCodes},
    {"nochg", ReplyKind::Success, "", kDynReturnCodes},
    {"not changed", ReplyKind::Success, "", kFreeDnsDynamic},
    {"Updated", ReplyKind::Success, "", kFreeDnsDynamic},
    {"OK", ReplyKind::Success, "", kDuckDnsApiPage},
}};

// `first`, then `then`, as one list.
template <std::size_t N, std::size_t M>
constexpr std::array<ReplyWord, N + M> joined(const std::array<ReplyWord, N>& first,
                                              const std::array<ReplyWord, M>& then) {
  std::array<ReplyWord, N + M> words{};
  std::size_t at = 0;
  for (const ReplyWord& word : first) words[at++] = word;
  for (const ReplyWord& word : then) words[at++] = word;
  return words;
}

template <std::size_t N>
constexpr std::array<ReplyWord, N + 5> then_every_providers_success(
    const std::array<ReplyWord, N>& own) {
  return joined(own, kEveryProvidersSuccess);
}

}  // namespace reply_rows
