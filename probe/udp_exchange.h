// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One question by UDP to one host on the LAN, asked again until it is answered or time is
// up: what NAT-PMP and the SSDP search have in common.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <chrono>
#include <functional>

struct UdpOutcome {
  enum class End {
    Answered,  // `reply` holds the datagram that was taken
    Refused,   // the host said that nothing listens on the port (ICMP port unreachable)
    TimedOut,  // nothing taken by the deadline
    Failed,    // no socket, or no route to the host
  };
  End end = End::TimedOut;
  QByteArray reply;
};

// Sends `request` to `host`:`port` (host order) at `start`, again 250 ms later and then
// after each wait twice the one before (RFC 6886 section 3.1), until `accept` takes a
// datagram or `deadline` passes. The socket is connected, so the kernel passes on only what
// comes from that address and port.
UdpOutcome udp_exchange(quint32 host, quint16 port, const QByteArray& request,
                        const std::function<bool(const QByteArray&)>& accept,
                        std::chrono::steady_clock::time_point start,
                        std::chrono::steady_clock::time_point deadline);
