// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// When the watcher starts a run: a burst of events makes one run a quiet while after its
// last event, and event-started runs keep a least spacing. A plain class over the caller's
// clock (milliseconds), so the rules are tested without sleeping.
#pragma once

#include <QtGlobal>
#include <optional>

class RunDebouncer {
 public:
  struct Limits {
    qint64 quiet_ms = 3000;     // after the last event of a burst
    qint64 spacing_ms = 30000;  // from one event-started run to the next
  };

  explicit RunDebouncer(Limits limits) : limits_(limits) {}

  // An event at `now`.
  void event(qint64 now);
  // When the pending run is due (never before the last event's quiet nor the spacing
  // after the last run); nullopt while no event waits.
  std::optional<qint64> due() const;
  // Whether a run starts at `now`: true once it is due, and from then on the events so far
  // are served and the spacing counts from `now`.
  bool take(qint64 now);

 private:
  Limits limits_;
  std::optional<qint64> last_event_;  // of the burst not yet served
  std::optional<qint64> last_run_;
};
