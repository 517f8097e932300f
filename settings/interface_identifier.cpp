// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/interface_identifier.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>

namespace {

using Groups = std::array<std::uint16_t, 8>;

// Plain RFC 4291 text: hexadecimal groups of one to four digits, at most one "::". The
// dotted IPv4 tail and zone names are no part of what a record publishes.
std::optional<Groups> parse(const QString& text) {
  // Eight groups of four digits and seven colons make 39 characters, the longest text that can be
  // valid.
  if (text.isEmpty() || text.size() > 39) return std::nullopt;
  const qsizetype gap = text.indexOf(QStringLiteral("::"));
  // Starting at gap + 1 lets the second search overlap the first match, so ":::" is rejected too.
  if (gap >= 0 && text.indexOf(QStringLiteral("::"), gap + 1) >= 0) return std::nullopt;
  const auto groups_of = [](const QString& part) -> std::optional<QList<std::uint16_t>> {
    QList<std::uint16_t> groups;
    // In "::1" nothing precedes the gap; that side counts as no groups, whereas split() would give
    // one empty group and fail.
    if (part.isEmpty()) return groups;
    for (const QString& group : part.split(':')) {
      if (group.isEmpty() || group.size() > 4) return std::nullopt;
      for (QChar c : group)
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())) || c.unicode() > 0x7f)
          return std::nullopt;
      groups << std::uint16_t(group.toUInt(nullptr, 16));
    }
    return groups;
  };
  Groups result{};
  if (gap < 0) {
    const auto all = groups_of(text);
    if (!all || all->size() != 8) return std::nullopt;
    for (int i = 0; i < 8; ++i) result[i] = (*all)[i];
    return result;
  }
  const auto head = groups_of(text.left(gap));
  const auto tail = groups_of(text.mid(gap + 2));
  // The gap stands for at least one zero group, so at most seven may be written out.
  if (!head || !tail || head->size() + tail->size() > 7) return std::nullopt;
  for (qsizetype i = 0; i < head->size(); ++i) result[i] = (*head)[i];
  // The tail is set against the right end: "fe80::1:2" puts its two groups at 6 and 7.
  for (qsizetype i = 0; i < tail->size(); ++i) result[8 - tail->size() + i] = (*tail)[i];
  return result;
}

// RFC 5952 section 4: lower case, no leading zeros, the longest run of two or more zero
// groups (the first of equal runs) as "::".
QString text_of(const Groups& groups) {
  int best = -1;
  // Starting at 1 with a strict comparison below leaves a lone zero group written as "0" and keeps
  // the earlier of equal runs.
  int best_length = 1;
  for (int i = 0; i < 8;) {
    int end = i;
    while (end < 8 && groups[end] == 0) ++end;
    if (end - i > best_length) {
      best = i;
      best_length = end - i;
    }
    i = end == i ? i + 1 : end;
  }
  QString text;
  for (int i = 0; i < 8; ++i) {
    if (i == best) {
      text += QStringLiteral("::");
      // The loop's own ++i takes the last step: a run of three at 4 moves i to 6, then to 7.
      i += best_length - 1;
      continue;
    }
    if (!text.isEmpty() && !text.endsWith(':')) text += ':';
    text += QString::number(groups[i], 16);
  }
  return text;
}

}  // namespace

bool is_interface_identifier(const QString& text) {
  if (!text.startsWith(QStringLiteral("::"))) return false;
  const std::optional<Groups> groups = parse(text);
  if (!groups) return false;
  for (std::uint16_t group : *groups)
    if (group != 0) return true;
  return false;
}

std::optional<QString> address_with_identifier(const QString& address, int prefix_length,
                                               const QString& identifier) {
  if (prefix_length < 1 || prefix_length > 127 || !is_interface_identifier(identifier))
    return std::nullopt;
  const std::optional<Groups> prefix = parse(address);
  const std::optional<Groups> suffix = parse(identifier);
  if (!prefix || !suffix) return std::nullopt;
  Groups result{};
  for (int i = 0; i < 8; ++i) {
    // How many bits of group i the prefix covers: for /60, groups 0 to 2 give 16, group 3 gives 60
    // - 48 = 12 (mask 0xfff0), the rest 0.
    const int bits_in_prefix = std::clamp(prefix_length - 16 * i, 0, 16);
    const std::uint16_t mask =
        bits_in_prefix == 0 ? 0 : std::uint16_t(0xffff << (16 - bits_in_prefix));
    // With /64, "::1:0:0:0:5" fails here on group 3; with /60 it passes, since 1 & 0xfff0 is 0.
    if (((*suffix)[i] & mask) != 0) return std::nullopt;
    result[i] = std::uint16_t(((*prefix)[i] & mask) | (*suffix)[i]);
  }
  return text_of(result);
}
