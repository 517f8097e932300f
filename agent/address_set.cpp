// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/address_set.h"

#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <cstring>
#include <optional>

bool address_counts(int family, quint8 scope, quint32 flags, const QByteArray& address) {
  if (scope == RT_SCOPE_HOST || scope == RT_SCOPE_LINK || scope == RT_SCOPE_NOWHERE) return false;
  const auto byte = [&](int i) { return quint8(address.at(i)); };
  if (family == AF_INET) {
    if (address.size() != 4) return false;
    // `ip address add` gives any address global scope unless told otherwise, so the
    // ranges are looked at too: 127.0.0.0/8 and 169.254.0.0/16 (RFC 3927).
    if (byte(0) == 127 || (byte(0) == 169 && byte(1) == 254)) return false;
    // For IPv4 the bit IFA_F_TEMPORARY names a secondary address, which is an ordinary
    // one, and duplicate detection does not exist.
    return true;
  }
  if (family == AF_INET6) {
    if (address.size() != 16) return false;
    if (byte(0) == 0xfe && (byte(1) & 0xc0) == 0x80) return false;  // fe80::/10
    if (address == QByteArray(15, '\0') + '\x01') return false;     // ::1
    return !(flags & (IFA_F_TEMPORARY | IFA_F_TENTATIVE | IFA_F_DADFAILED));
  }
  return false;
}

namespace {

struct AddressMessage {
  bool added = false;
  int family = 0;
  quint32 interface_index = 0;
  quint8 prefix = 0;
  quint8 scope = 0;
  quint32 flags = 0;
  QByteArray address;
};

// Netlink lays out messages and attributes on 4-byte boundaries (NLMSG_ALIGNTO,
// RTA_ALIGNTO); the kernel's macros do the same with casts, and the bytes are copied out
// here, since a datagram's buffer promises no alignment.
constexpr size_t aligned(size_t length) { return (length + 3) & ~size_t(3); }

// One message of `length` bytes at `message`, its header already checked.
std::optional<AddressMessage> read_address_message(const char* message, size_t length) {
  nlmsghdr header{};
  std::memcpy(&header, message, sizeof header);
  if (header.nlmsg_type != RTM_NEWADDR && header.nlmsg_type != RTM_DELADDR) return std::nullopt;
  const size_t body_at = aligned(sizeof(nlmsghdr));
  if (length < body_at + sizeof(ifaddrmsg)) return std::nullopt;
  ifaddrmsg info{};
  std::memcpy(&info, message + body_at, sizeof info);
  AddressMessage read;
  read.added = header.nlmsg_type == RTM_NEWADDR;
  read.family = info.ifa_family;
  read.interface_index = info.ifa_index;
  read.prefix = info.ifa_prefixlen;
  read.scope = info.ifa_scope;
  read.flags = info.ifa_flags;
  QByteArray local;
  QByteArray peer;
  for (size_t at = body_at + aligned(sizeof(ifaddrmsg)); length - at >= sizeof(rtattr);) {
    rtattr attribute{};
    std::memcpy(&attribute, message + at, sizeof attribute);
    if (attribute.rta_len < sizeof attribute || attribute.rta_len > length - at) break;
    const size_t value_at = at + aligned(sizeof(rtattr));
    const QByteArray value(message + value_at,
                           qsizetype(attribute.rta_len - aligned(sizeof(rtattr))));
    switch (attribute.rta_type) {
      case IFA_LOCAL:
        local = value;
        break;
      case IFA_ADDRESS:
        peer = value;
        break;
      case IFA_FLAGS:
        // The 32-bit flags, when given, hold the newer bits the byte has no room for.
        if (value.size() == 4) std::memcpy(&read.flags, value.constData(), 4);
        break;
      default:
        break;
    }
    at += aligned(attribute.rta_len);
    if (at > length) break;
  }
  // On a point-to-point link IFA_ADDRESS is the far end; IFA_LOCAL is this machine's.
  read.address = local.isEmpty() ? peer : local;
  if (read.address.isEmpty()) return std::nullopt;
  return read;
}

}  // namespace

AddressSet::Applied AddressSet::apply(const QByteArray& datagram) {
  Applied applied;
  const char* bytes = datagram.constData();
  const size_t size = size_t(datagram.size());
  for (size_t at = 0; size - at >= sizeof(nlmsghdr);) {
    nlmsghdr header{};
    std::memcpy(&header, bytes + at, sizeof header);
    if (header.nlmsg_len < sizeof header || header.nlmsg_len > size - at) break;
    if (header.nlmsg_type == NLMSG_DONE) {
      applied.dump_ended = true;
    } else if (const std::optional<AddressMessage> message =
                   read_address_message(bytes + at, header.nlmsg_len)) {
      const auto key = std::make_tuple(message->family, message->interface_index, message->address,
                                       message->prefix);
      const bool counts = message->added && address_counts(message->family, message->scope,
                                                           message->flags, message->address);
      if (counts)
        applied.changed |= kept_.insert(key).second;
      else
        applied.changed |= kept_.erase(key) > 0;
    }
    at += aligned(header.nlmsg_len);
    if (at > size) break;
  }
  return applied;
}

QList<quint32> AddressSet::ipv4_interfaces() const {
  QList<quint32> interfaces;
  for (const auto& [family, index, address, prefix] : kept_)
    if (family == AF_INET && !interfaces.contains(index)) interfaces << index;
  return interfaces;
}
