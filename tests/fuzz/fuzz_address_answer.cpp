// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The address answers: one source's answer (first field), an IPv6 address as text (second
// field) and what the address program printed, also read as a route table (the rest).
// Nothing may pass that a strict reading with the C library refuses.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "probe/address_sources.h"
#include "probe/ip_text.h"
#include "probe/ipv6_address.h"

namespace {

// Exactly one IPv4 address in the form inet_ntop writes (dotted decimal, no leading
// zeros), as a number; nothing else.
std::optional<quint32> strict_ipv4(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  in_addr address{};
  if (bytes.contains('\0') || inet_pton(AF_INET, bytes.constData(), &address) != 1)
    return std::nullopt;
  char written[INET_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET, &address, written, sizeof written) || bytes != written)
    return std::nullopt;
  return ntohl(address.s_addr);
}

bool in(quint32 address, quint32 network, int prefix) {
  const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
  return (address & mask) == network;
}

// RFC 1918, RFC 6598 and RFC 6890, by prefix.
AnswerVerdict expected_verdict(const QString& answer) {
  QString text = answer;
  while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
  if (text.isEmpty()) return AnswerVerdict::NoAnswer;
  const std::optional<quint32> address = strict_ipv4(text);
  if (!address) return AnswerVerdict::NotAnAddress;
  if (in(*address, 0x0A000000, 8) || in(*address, 0xAC100000, 12) || in(*address, 0xC0A80000, 16))
    return AnswerVerdict::Private;
  if (in(*address, 0x64400000, 10)) return AnswerVerdict::Shared;
  if (in(*address, 0x00000000, 8) || in(*address, 0x7F000000, 8) || in(*address, 0xA9FE0000, 16) ||
      in(*address, 0xE0000000, 3))
    return AnswerVerdict::Reserved;
  return AnswerVerdict::Usable;
}

std::optional<std::array<unsigned char, 16>> strict_ipv6(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::array<unsigned char, 16> address{};
  if (bytes.contains('\0') || inet_pton(AF_INET6, bytes.constData(), address.data()) != 1)
    return std::nullopt;
  return address;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const QString answer = input.text();
  const QString ipv6 = input.text();
  const QByteArray printed = input.rest();

  const AnswerVerdict verdict = judge_answer(answer);
  FUZZ_CHECK_EQUAL(int(verdict), int(expected_verdict(answer)));
  FUZZ_CHECK_EQUAL(verdict_from_word(verdict_word(verdict)).value_or(AnswerVerdict(-1)) == verdict,
                   true);
  if (usable_public_ipv4(answer)) {
    FUZZ_CHECK(strict_ipv4(answer).has_value());
    FUZZ_CHECK_EQUAL(ipv4_number(answer).value_or(0), *strict_ipv4(answer));
  }
  if (const std::optional<quint32> number = ipv4_number(answer))
    FUZZ_CHECK(number == strict_ipv4(answer) || !strict_ipv4(answer));

  // IPv6: the bytes are the C library's, the canonical form reads back to them, and only
  // 2000::/3 counts as global.
  const auto bytes = ipv6_bytes(ipv6);
  FUZZ_CHECK(bytes == strict_ipv6(ipv6));
  if (const std::optional<QString> canonical = canonical_ipv6(ipv6)) {
    FUZZ_CHECK(bytes.has_value());
    FUZZ_CHECK(ipv6_bytes(*canonical) == bytes);
    FUZZ_CHECK_EQUAL(canonical_ipv6(*canonical).value_or(QString()), *canonical);
    FUZZ_CHECK_EQUAL(canonical->toLower(), *canonical);
  } else {
    FUZZ_CHECK(!bytes.has_value());
  }
  FUZZ_CHECK_EQUAL(is_global_unicast_ipv6(ipv6), bytes && ((*bytes)[0] & 0xE0) == 0x20);

  // What the program printed: only a usable address is ever trusted, with its count.
  const AddressFetch fetch = read_address_fetch(QString::fromUtf8(printed));
  if (fetch.address.isEmpty()) {
    FUZZ_CHECK_EQUAL(fetch.confirmations, 0);
  } else {
    FUZZ_CHECK(fetch.confirmations == 1 || fetch.confirmations == 2);
    FUZZ_CHECK_EQUAL(int(expected_verdict(fetch.address)), int(AnswerVerdict::Usable));
    FUZZ_CHECK(usable_public_ipv4(fetch.address));
  }
  for (const SourceAnswer& each : fetch.answers) {
    FUZZ_CHECK(each.source >= 1);
    FUZZ_CHECK(!verdict_word(each.verdict).isEmpty());
    FUZZ_CHECK(!each.text.contains('\n') && !each.text.contains('\t'));
  }

  // The same bytes as /proc/net/ipv6_route: a route's device is one of the table's
  // names, never the loopback.
  if (const std::optional<QString> device = default_route_interface(printed)) {
    FUZZ_CHECK(!device->isEmpty() && *device != QLatin1String("lo"));
    FUZZ_CHECK(QString::fromUtf8(printed).contains(*device) ||
               device->contains(QChar::ReplacementCharacter));
  }
  return 0;
}
