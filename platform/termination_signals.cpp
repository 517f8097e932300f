// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/termination_signals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A handler may do next to nothing safely; it writes a byte that the event loop reads.
int signal_pipe[2] = {-1, -1};

void on_signal(int) {
  const char byte = 1;
  // A full socket fails the write at once; dropping that result loses nothing, since unread bytes
  // already wake the notifier.
  [[maybe_unused]] const ssize_t written = ::write(signal_pipe[0], &byte, 1);
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  // Non-blocking, so that neither the handler nor the draining loop can hang; on failure the
  // signals keep their previous handling.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signal_pipe) != 0)
    return;
  auto* notifier = new QSocketNotifier(signal_pipe[1], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    char bytes[16];
    // Empties the socket, so three signals that arrive before the event loop looks become one
    // request.
    while (::read(signal_pipe[1], bytes, sizeof bytes) > 0) {
    }
    emit quit_requested();
  });
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal_number : kSignals) ::sigaction(signal_number, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  // Default handling returns before the sockets close, so no later signal writes to a closed
  // descriptor.
  for (const int signal_number : kSignals) ::sigaction(signal_number, &action, nullptr);
  for (int& end : signal_pipe) {
    if (end >= 0) ::close(end);
    end = -1;
  }
}
