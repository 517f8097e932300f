// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/run_debouncer.h"

#include <algorithm>

void RunDebouncer::event(qint64 now) {
  // A clock read earlier by another part of the program never pulls the burst back.
  last_event_ = last_event_ ? std::max(*last_event_, now) : now;
}

std::optional<qint64> RunDebouncer::due() const {
  if (!last_event_) return std::nullopt;
  qint64 at = *last_event_ + limits_.quiet_ms;
  if (last_run_) at = std::max(at, *last_run_ + limits_.spacing_ms);
  return at;
}

bool RunDebouncer::take(qint64 now) {
  const std::optional<qint64> at = due();
  if (!at || now < *at) return false;
  last_event_.reset();
  last_run_ = now;
  return true;
}
