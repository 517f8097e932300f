// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/netlink_address_source.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>

NetlinkAddressSource::NetlinkAddressSource(QObject* parent) : QObject(parent) {}

NetlinkAddressSource::~NetlinkAddressSource() {
  delete notifier_;
  if (socket_ >= 0) ::close(socket_);
}

QString NetlinkAddressSource::open() {
  socket_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
  if (socket_ < 0)
    return QStringLiteral("rtnetlink socket: ") + QString::fromLocal8Bit(strerror(errno));
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const QString reason = QString::fromLocal8Bit(strerror(errno));
    ::close(socket_);
    socket_ = -1;
    return QStringLiteral("rtnetlink address groups: ") + reason;
  }
  notifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read);
  connect(notifier_, &QSocketNotifier::activated, this, &NetlinkAddressSource::read);
  if (!ask_for_addresses())
    return QStringLiteral("rtnetlink address list: ") + QString::fromLocal8Bit(strerror(errno));
  return {};
}

bool NetlinkAddressSource::ask_for_addresses() {
  struct {
    nlmsghdr header;
    ifaddrmsg body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = RTM_GETADDR;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.body.ifa_family = AF_UNSPEC;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  addresses_.clear();
  listing_ = true;
  return ::sendto(socket_, &request, request.header.nlmsg_len, 0,
                  reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) >= 0;
}

void NetlinkAddressSource::read() {
  // The kernel's address messages are well below a page each; a listing comes in
  // datagrams of up to about 32 KiB.
  static QByteArray buffer(64 * 1024, Qt::Uninitialized);
  bool changed = false;
  for (;;) {
    sockaddr_nl sender{};
    socklen_t sender_size = sizeof sender;
    const ssize_t got = ::recvfrom(socket_, buffer.data(), size_t(buffer.size()), 0,
                                   reinterpret_cast<sockaddr*>(&sender), &sender_size);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOBUFS) {
        // Messages were lost while the socket's queue was full: an address may have
        // changed unseen, and the kept set is no longer the machine's.
        changed = true;
        ask_for_addresses();
        continue;
      }
      break;  // EAGAIN: all read
    }
    // Only the kernel speaks for the addresses.
    if (sender.nl_pid != 0) continue;
    const AddressSet::Applied applied =
        addresses_.apply(QByteArray::fromRawData(buffer.constData(), got));
    if (!listing_) changed |= applied.changed;
    if (applied.dump_ended) listing_ = false;
  }
  if (changed) emit this->changed();
}
