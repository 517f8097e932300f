// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The one lock between the window and the background agent: taken around every
// read-modify-write of the run record and of the agent script, by both sides.
#pragma once

#include <chrono>

class HostProfile;

// How a write under the state lock ended: written; not written because another program
// held the lock past the wait; not written because the file (or the lock file) could not be.
enum class LockedWrite { Written, Locked, Failed };

// flock(2) on the lock file beside the run record, held while the object lives. The agent
// runner holds the same lock only for moments (reading the record and copying the script,
// writing its record), so the window waits a short, bounded time and never freezes; when
// the lock is still taken then, its holder is stuck, and the window writes nothing rather
// than write beside it, and says so.
class StateLock {
 public:
  explicit StateLock(const HostProfile& profile,
                     std::chrono::milliseconds patience = std::chrono::seconds(1));
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

  bool held() const { return held_; }
  // Why a lock is not held: Locked when another holds it, Failed when its file could not be
  // opened.
  LockedWrite refusal() const {
    return descriptor_ < 0 ? LockedWrite::Failed : LockedWrite::Locked;
  }

 private:
  int descriptor_ = -1;
  bool held_ = false;
};
