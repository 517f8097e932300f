// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The machine's addresses that could be its public address, kept from rtnetlink's address
// messages: a change of this set is worth a run, any other address message is not.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <set>
#include <tuple>

// Whether an address counts. Loopback and link-local addresses never leave the link;
// temporary IPv6 addresses are never published; a tentative address is not usable yet
// and one whose duplicate check failed never will be. `address` is in network order (4
// or 16 bytes), `flags` the IFA_F_* bits.
bool address_counts(int family, quint8 scope, quint32 flags, const QByteArray& address);

class AddressSet {
 public:
  struct Applied {
    bool changed = false;     // an address came or went
    bool dump_ended = false;  // the datagram held the end of a requested listing
  };

  // Applies each address message in one datagram read from an rtnetlink socket: a new
  // address that counts joins, a deleted one (or one that no longer counts) leaves. A
  // message about an address already kept, with new lifetimes or other flags, changes
  // nothing. Malformed messages are passed over.
  Applied apply(const QByteArray& datagram);
  void clear() { kept_.clear(); }
  qsizetype size() const { return qsizetype(kept_.size()); }
  // The interfaces that hold a counted IPv4 address.
  QList<quint32> ipv4_interfaces() const;

 private:
  // family, interface index, address, prefix length
  std::set<std::tuple<int, quint32, QByteArray, quint8>> kept_;
};
