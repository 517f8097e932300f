// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The one lock between the window and the background agent: taken around every
// read-modify-write of the run record and of the agent script, by both sides.
#pragma once

#include <chrono>

class HostProfile;

// flock(2) on the lock file beside the run record, held while the object lives. The agent
// runner holds the same lock only for moments (reading the record and copying the script,
// writing its record), so the window waits a short, bounded time and never freezes; when
// the lock is still taken then, its holder is stuck, and the window goes on without it
// rather than lose the user's update.
class StateLock {
 public:
  explicit StateLock(const HostProfile& profile,
                     std::chrono::milliseconds patience = std::chrono::seconds(1));
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

  bool held() const { return held_; }

 private:
  int descriptor_ = -1;
  bool held_ = false;
};
