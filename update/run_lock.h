// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The agent's run lock, taken by the window's update too: one update at a time, whichever
// side starts it, so that the provider never gets the same request twice at once.
#pragma once

#include <qcoro/qcorotask.h>
#include <functional>
#include <memory>

class CommandRunner;
class HostProfile;

// flock(2) on the run lock file, the one a run of the agent holds for its whole length
// (the agent sends nothing while another holds it). Held while the object lives.
class RunLock {
 public:
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // Takes the lock, waiting for as long as a run of the agent holds it (a run has its own
  // time limits) without holding up the event loop. `waiting` is called once, as the wait
  // begins. Null when the lock file cannot be opened, or when the runner is stopped
  // meanwhile (the window closes, the app quits). The profile and the runner must outlive
  // the wait.
  static QCoro::Task<std::unique_ptr<RunLock>> take(const HostProfile& profile,
                                                    CommandRunner& runner,
                                                    std::function<void()> waiting = {});

  // What one try without waiting found: the lock held now, another holder (a run or the
  // window's update under way), or a lock file that cannot be made or opened.
  enum class Try { Held, TakenByAnother, NotOpened };
  // Takes the lock only if nobody holds it, as a run of the agent does: a run started while
  // another update goes on sends nothing rather than wait for it. Null unless `Held`.
  static std::unique_ptr<RunLock> take_now(const HostProfile& profile, Try& found);

 private:
  explicit RunLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_;
};
