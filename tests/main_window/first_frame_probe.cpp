// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Loaded into a program with LD_PRELOAD by the first-frame benchmark on the offscreen
// platform, where no display server can be watched from outside, so that the real app and
// the bare window are timed alike without either knowing it. Once the first frame of a
// window is painted, prints "frame NANOSECONDS KIBIBYTES" on standard output, the monotonic
// clock and the peak resident memory so far, and ends the process. (On a display the
// benchmark watches the server instead: nothing inside the program may talk to the server
// for it, or the frame would be sent sooner than the program alone would send it.)
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

long long monotonic_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

long peak_kibibytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

class FirstFrame : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      // The paint fills the back buffer; the next turn finds it flushed.
      QTimer::singleShot(0, this, &FirstFrame::report);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static void report() {
    std::printf("frame %lld %ld\n", monotonic_nanoseconds(), peak_kibibytes());
    std::fflush(stdout);
    // Asked for, the program runs on for a while (its work after the first frame: the
    // secret store, the status checks) and the peak is reported once more.
    const int settle = qEnvironmentVariableIntValue("QUORBIT_PROBE_SETTLE_MS");
    if (settle <= 0) std::_Exit(0);
    QTimer::singleShot(settle, qApp, [] {
      std::printf("settled %ld\n", peak_kibibytes());
      std::fflush(stdout);
      std::_Exit(0);
    });
  }
  bool seen_ = false;
};

void watch_first_frame() { QCoreApplication::instance()->installEventFilter(new FirstFrame); }

// The dynamic linker has read the variable already; the programs this one starts (bash,
// the tools) run without the probe.
[[gnu::constructor]] void forget_preload() { unsetenv("LD_PRELOAD"); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watch_first_frame)
