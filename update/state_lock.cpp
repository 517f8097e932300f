// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "update/state_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <cerrno>

#include "platform/host_profile.h"

StateLock::StateLock(const HostProfile& profile, std::chrono::milliseconds patience) {
  // Close-on-exec: a process the window starts meanwhile must not keep the lock alive.
  const QByteArray path = QFile::encodeName(profile.agent_state_lock_path());
  do descriptor_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  while (descriptor_ < 0 && errno == EINTR);
  if (descriptor_ < 0) return;
  const QDeadlineTimer deadline(patience);
  while (true) {
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired()) return;
    QThread::msleep(5);
  }
}

StateLock::~StateLock() {
  // Closing the last descriptor of the open file releases the lock.
  if (descriptor_ >= 0) ::close(descriptor_);
}
