// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QTimer>
#include <coroutine>

// `co_await NextTimeout(&timer)` resumes at the timer's next timeout, whether it runs yet
// or is started later. QCoro's `qCoro(timer, &QTimer::timeout)` would hand its slot the
// signal's private tag, which Qt passes as a null pointer, bound there to a reference
// (undefined behaviour, and UBSan says so); this slot takes nothing. QCoro's own
// waitForTimeout() returns at once for a timer that is not running.
class NextTimeout {
 public:
  explicit NextTimeout(QTimer* timer) : timer_(timer) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiting) {
    connection_ = QObject::connect(timer_, &QTimer::timeout, timer_, [this, waiting] {
      QObject::disconnect(connection_);
      waiting.resume();
    });
  }
  void await_resume() const noexcept {}

 private:
  QTimer* timer_;
  QMetaObject::Connection connection_;
};
