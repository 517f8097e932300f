// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "update/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <qcoro/qcorotimer.h>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <cerrno>
#include <chrono>

#include "exec/command_runner.h"
#include "platform/host_profile.h"
#include "update/run_record.h"

namespace {

// How often a waiting window asks again; an agent run takes seconds.
constexpr std::chrono::milliseconds kAskAgain{100};

bool lock_now(int descriptor) {
  while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0)
    if (errno != EINTR) return false;
  return true;
}

}  // namespace

RunLock::~RunLock() {
  // Closing the last descriptor of the open file releases the lock.
  ::close(descriptor_);
}

namespace {

// The lock file, made with its folder if need be; -1 when it cannot be opened.
// Close-on-exec: a process started meanwhile must not keep the lock alive.
int open_lock_file(const HostProfile& profile) {
  // The lock file lives in the agent's folder, which the first update may yet make.
  if (!make_agent_folder(profile)) return -1;
  const QByteArray path = QFile::encodeName(profile.agent_run_lock_path());
  int descriptor = -1;
  do descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

}  // namespace

std::unique_ptr<RunLock> RunLock::take_now(const HostProfile& profile, Try& found) {
  found = Try::NotOpened;
  const int descriptor = open_lock_file(profile);
  if (descriptor < 0) return nullptr;
  std::unique_ptr<RunLock> lock(new RunLock(descriptor));
  if (lock_now(descriptor)) {
    found = Try::Held;
    return lock;
  }
  if (errno == EWOULDBLOCK) found = Try::TakenByAnother;
  return nullptr;
}

QCoro::Task<std::unique_ptr<RunLock>> RunLock::take(const HostProfile& profile,
                                                    CommandRunner& runner,
                                                    std::function<void()> waiting) {
  const int descriptor = open_lock_file(profile);
  if (descriptor < 0) co_return std::unique_ptr<RunLock>();
  std::unique_ptr<RunLock> lock(new RunLock(descriptor));
  if (lock_now(descriptor)) co_return lock;
  if (errno != EWOULDBLOCK) co_return std::unique_ptr<RunLock>();
  if (waiting) waiting();
  QTimer timer;
  timer.setInterval(kAskAgain);
  timer.start();
  while (!runner.stopped()) {
    co_await qCoro(timer).waitForTimeout();
    if (runner.stopped()) break;
    if (lock_now(descriptor)) co_return lock;
    if (errno != EWOULDBLOCK) co_return std::unique_ptr<RunLock>();
  }
  co_return std::unique_ptr<RunLock>();
}
