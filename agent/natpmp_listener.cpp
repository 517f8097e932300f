// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/natpmp_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

namespace {

// RFC 6886 section 3.2.1: announcements go to the all-hosts group on the client port.
constexpr quint16 kClientPort = 5350;
constexpr quint32 kAllHosts = 0xE0000001;  // 224.0.0.1

QString failed(const char* step) {
  return QString::fromLatin1(step) + QStringLiteral(": ") + QString::fromLocal8Bit(strerror(errno));
}

}  // namespace

NatPmpListener::NatPmpListener(QString route_table, QObject* parent)
    : QObject(parent), route_table_(std::move(route_table)) {}

NatPmpListener::~NatPmpListener() {
  delete notifier_;
  if (socket_ >= 0) ::close(socket_);
}

QString NatPmpListener::open() {
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (socket_ < 0) return failed("NAT-PMP socket");
  // Other programs on the machine (a NAT-PMP client library) may listen on the same port.
  const int yes = 1;
  ::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(kClientPort);
  // Bound to the group, the socket gets what is sent to the group and nothing sent to
  // this machine's own addresses.
  address.sin_addr.s_addr = htonl(kAllHosts);
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const QString reason = failed("NAT-PMP port 5350");
    ::close(socket_);
    socket_ = -1;
    return reason;
  }
  // Every interface that does multicast is in the all-hosts group from the moment it
  // comes up (RFC 1112), so the group reaches the socket on interfaces that appear later
  // too; the explicit join only asks for what the kernel already does, and fails where no
  // interface is up yet.
  ip_mreqn group{};
  group.imr_multiaddr.s_addr = htonl(kAllHosts);
  ::setsockopt(socket_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group);
  notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read);
  connect(notifier_, &QSocketNotifier::activated, this, &NatPmpListener::read);
  return {};
}

void NatPmpListener::read() {
  bool news = false;
  for (;;) {
    char packet[64];
    sockaddr_in sender{};
    socklen_t sender_size = sizeof sender;
    const ssize_t got = ::recvfrom(socket_, packet, sizeof packet, MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&sender), &sender_size);
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // With MSG_TRUNC a longer packet reports its whole length, and is no announcement.
    const QByteArray bytes(packet, qsizetype(qMin<ssize_t>(got, sizeof packet)));
    const QByteArray whole = got > qsizetype(sizeof packet) ? bytes + '\0' : bytes;
    // The gateways of now: the announcement may come from a network joined since.
    news |= filter_.news(ntohl(sender.sin_addr.s_addr), whole, read_default_gateways(route_table_));
  }
  if (news) emit announced();
}
