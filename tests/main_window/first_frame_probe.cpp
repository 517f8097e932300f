// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Loaded into a program with LD_PRELOAD by the first-frame benchmark, so that the real app
// and the bare window are timed alike without either knowing it. Once the first frame of a
// window is painted and handed to the display server (and the server has taken it), prints
// "frame NANOSECONDS KIBIBYTES" on standard output, the monotonic clock and the peak
// resident memory so far, and ends the process.
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <xcb/xcb.h>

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
      // The paint fills the back buffer; the flush to the window follows in the same turn
      // of the event loop, so the next turn finds the frame sent.
      QTimer::singleShot(0, this, &FirstFrame::report);
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  static void report() {
    // On X, a round trip to the server: once it answers, it has drawn every request sent
    // before, the frame included. (QGuiApplication::sync() would also run the events
    // waiting, the app's own work after its first frame among them.)
    // The offscreen platform offers the interface too, without a connection.
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr)
      std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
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
