// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/udp_exchange.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

using Clock = std::chrono::steady_clock;

// Closes the socket whichever way the exchange ends.
struct Socket {
  // Negative means that no socket was opened, so there is nothing to close.
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

UdpOutcome udp_exchange(quint32 host, quint16 port, const QByteArray& request,
                        const std::function<bool(const QByteArray&)>& accept,
                        Clock::time_point start, Clock::time_point deadline) {
  using std::chrono::milliseconds;
  Socket socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
  if (socket.fd < 0) return {UdpOutcome::End::Failed, {}};
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = htonl(host);
  // Connecting a UDP socket sends nothing, but besides fixing the peer it lets an ICMP port
  // unreachable come back as ECONNREFUSED.
  if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0)
    return {UdpOutcome::End::Failed, {}};
  Clock::time_point next_send = start;
  milliseconds wait(250);
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return {UdpOutcome::End::TimedOut, {}};
    if (now >= next_send) {
      // A send that fails (the interface going away) is tried again on schedule.
      static_cast<void>(
          ::send(socket.fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL));
      // Counted from the planned time, not from now, so delays do not add up: sends fall due at 0,
      // 250, 750 and 1750 ms after start, and a deadline of 1000 ms allows the first three.
      next_send += wait;
      wait *= 2;
    }
    const Clock::time_point until = std::min(next_send, deadline);
    // Rounded up, because 0.4 ms cut down to 0 would make poll return at once and the loop spin
    // until the time came.
    const auto left = std::chrono::ceil<milliseconds>(until - Clock::now());
    pollfd readable{socket.fd, POLLIN, 0};
    // Clamped at 0, as poll takes a negative timeout to mean no limit.
    const int ready = ::poll(&readable, 1, int(std::max<milliseconds::rep>(left.count(), 0)));
    if (ready < 0 && errno != EINTR) return {UdpOutcome::End::Failed, {}};
    if (ready <= 0) continue;
    // Reads all that is queued before polling again, so a rejected datagram does not hide an
    // answer behind it.
    for (;;) {
      char packet[2048];
      // MSG_TRUNC makes recv return the datagram's full length, which is how an oversized one
      // shows; MSG_DONTWAIT ends the loop once the queue is empty.
      const ssize_t got = ::recv(socket.fd, packet, sizeof packet, MSG_DONTWAIT | MSG_TRUNC);
      if (got < 0) {
        if (errno == ECONNREFUSED) return {UdpOutcome::End::Refused, {}};
        if (errno == EINTR) continue;
        break;
      }
      // A datagram longer than the buffer is nobody's answer here.
      if (got > ssize_t(sizeof packet)) continue;
      const QByteArray reply(packet, qsizetype(got));
      if (accept(reply)) return {UdpOutcome::End::Answered, reply};
    }
  }
}
