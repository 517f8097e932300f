// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Not a test: how long Quorbit takes to its first frame, and how much memory it holds by
// then and at its peak in the first three seconds (once the work after the first frame has
// run), beside a bare Qt window with a five-field form, measured side by side in one run.
// Both are the real programs (build/bin/quorbit and first_frame_bare), started as a person
// starts them; the time runs from just before the fork to the first frame drawn.
//
// With DISPLAY set (for instance under `xvfb-run -a`) the frame is watched from outside, as
// a person sees it: this program asks the X server (DAMAGE) for the first drawing into the
// first top-level window the child maps, and reads the child's peak memory from /proc at
// that moment. Nothing runs inside the program measured: a probe that talked to the server
// from within would hurry along the very frame it times (its round trip sends what Qt still
// holds in its buffer). Without DISPLAY, on the offscreen platform, there is no server to
// watch, and a probe preloaded into both programs notes the first paint.
// The stand-in tools answer at once, so what is measured is the app's own start.
// Each sample is a fresh process, started in turns, and the median counts.
//
//   first_frame_benchmark [ROUNDS [PROGRAM]]   (default 9 rounds of this build's quorbit;
//                                               PROGRAM: another build of it, to compare)
// QUORBIT_FIRST_FRAME_RECORDS=N starts the app with N records (default 1), to compare a
// person with many names against one with a single name.
#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <QSet>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr double kTimeLimit = 1.5;
constexpr double kMemoryLimit = 1.3;

long long monotonic_nanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

constexpr int kSettleMilliseconds = 3000;

struct Sample {
  double milliseconds = 0;
  long kibibytes = 0;          // peak at the first frame
  long settled_kibibytes = 0;  // peak in the first seconds
};

long peak_kibibytes(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

// The X server as a person's screen sees it: every top-level window created from now on
// gets a damage object, and the first drawing into one that is mapped is the first frame.
class ScreenWatch {
 public:
  ScreenWatch() : connection_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(connection_)) return;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
    if (!damage || !damage->present) return;
    damage_event_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    std::free(xcb_damage_query_version_reply(connection_,
                                             xcb_damage_query_version(connection_, 1, 1), nullptr));
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    usable_ = true;
  }
  ~ScreenWatch() { xcb_disconnect(connection_); }
  bool usable() const { return usable_; }

  // Waits up to `limit` for the first frame of a window created after the last call;
  // the monotonic time it came, or 0.
  long long first_frame(int limit_ms) {
    mapped_.clear();
    const long long give_up = monotonic_nanoseconds() + limit_ms * 1000000LL;
    pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
    while (monotonic_nanoseconds() < give_up) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        const long long seen = handle(event);
        std::free(event);
        if (seen) return seen;
      }
      poll(&socket, 1, 5);
    }
    return 0;
  }

 private:
  long long handle(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
      const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
      if (created->parent != root_ || created->override_redirect) return 0;
      xcb_damage_create(connection_, xcb_generate_id(connection_), created->window,
                        XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
      xcb_flush(connection_);
    } else if (type == XCB_MAP_NOTIFY) {
      mapped_.insert(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
    } else if (type == damage_event_) {
      const auto* drawn = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
      if (mapped_.contains(drawn->drawable)) return monotonic_nanoseconds();
    }
    return 0;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  uint8_t damage_event_ = 0;
  bool usable_ = false;
  QSet<xcb_window_t> mapped_;
};

// One fresh process of the program, up to its first frame, watched on the screen.
bool sample_on_screen(ScreenWatch& screen, const QString& program,
                      const QProcessEnvironment& environment, Sample* result) {
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setStandardOutputFile(QProcess::nullDevice());
  child.setStandardErrorFile(QProcess::nullDevice());
  const long long forked = monotonic_nanoseconds();
  child.start(program, {});
  const long long framed = child.waitForStarted() ? screen.first_frame(20000) : 0;
  if (!framed) {
    std::fprintf(stderr, "%s showed no frame\n", qPrintable(program));
    child.kill();
    child.waitForFinished();
    return false;
  }
  result->milliseconds = (framed - forked) / 1e6;
  result->kibibytes = peak_kibibytes(child.processId());
  const long long settle_end = forked + kSettleMilliseconds * 1000000LL;
  while (monotonic_nanoseconds() < settle_end && child.state() == QProcess::Running)
    child.waitForFinished(50);
  result->settled_kibibytes = peak_kibibytes(child.processId());
  child.kill();
  child.waitForFinished();
  return result->settled_kibibytes > 0;
}

// One fresh process of the program, up to its first frame as the preloaded probe saw it.
bool sample_offscreen(const QString& program, const QProcessEnvironment& environment,
                      Sample* result) {
  QProcess child;
  child.setProcessEnvironment(environment);
  // Qt's notes about the platform would drown the figures.
  child.setStandardErrorFile(QProcess::nullDevice());
  const long long forked = monotonic_nanoseconds();
  child.start(program, {});
  bool framed = false;
  while (child.waitForReadyRead(20000)) {
    while (child.canReadLine()) {
      const QList<QByteArray> words = child.readLine().trimmed().split(' ');
      if (words.size() == 3 && words[0] == "frame") {
        result->milliseconds = (words[1].toLongLong() - forked) / 1e6;
        result->kibibytes = words[2].toLong();
        framed = true;
      } else if (framed && words.size() == 2 && words[0] == "settled") {
        result->settled_kibibytes = words[1].toLong();
        child.waitForFinished(5000);
        return true;
      }
    }
  }
  std::fprintf(stderr, "%s showed no frame\n", qPrintable(program));
  child.kill();
  child.waitForFinished();
  return false;
}

template <typename T>
T median(QList<T> values) {
  std::sort(values.begin(), values.end());
  return values.at(values.size() / 2);
}

template <typename T>
std::pair<T, T> spread(const QList<T>& values) {
  const auto [low, high] = std::minmax_element(values.begin(), values.end());
  return {*low, *high};
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 9;
  if (rounds <= 0 || argc > 3) {
    std::fprintf(stderr, "usage: %s [ROUNDS [PROGRAM]]\n", argv[0]);
    return 2;
  }

  // Settings, secrets and tools of the children stay in a folder of their own: the stand-in
  // tools answer at once, and no secret service is reachable.
  QTemporaryDir home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("HOME", home.path());
  environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
  environment.insert("XDG_STATE_HOME", home.path() + "/state");
  environment.insert("XDG_RUNTIME_DIR", home.path());
  // QUORBIT_KEEP_BUS=1 keeps the session bus, to measure as on a desktop whose keyring
  // answers (for instance a private one, as the keyring tests start).
  if (environment.value("QUORBIT_KEEP_BUS") != "1")
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path() + "/no-bus");
  environment.insert("PATH", QUORBIT_FIXTURES_BIN ":" + environment.value("PATH"));
  const bool on_display = environment.contains("DISPLAY");
  std::unique_ptr<ScreenWatch> screen;
  if (on_display) {
    screen = std::make_unique<ScreenWatch>();
    if (!screen->usable()) {
      std::fprintf(stderr, "the X server at %s cannot be watched (no DAMAGE)\n",
                   qPrintable(environment.value("DISPLAY")));
      return 2;
    }
  } else {
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LD_PRELOAD", QUORBIT_FIRST_FRAME_PROBE);
    environment.insert("QUORBIT_PROBE_SETTLE_MS", QString::number(kSettleMilliseconds));
  }
  const auto sample = [&](const QString& program, Sample* result) {
    return screen ? sample_on_screen(*screen, program, environment, result)
                  : sample_offscreen(program, environment, result);
  };
  // No offer to move the app, as for everyone who answered it once; the records as the
  // app keeps them: the first in the keys of the single record, the others in a group.
  const int records = std::max(1, qEnvironmentVariableIntValue("QUORBIT_FIRST_FRAME_RECORDS"));
  {
    QSettings settings(home.path() + "/config/velmora/Quorbit.conf", QSettings::IniFormat);
    settings.setValue("Supress", true);
    const char* const providers[] = {"DuckDNS", "NoIp", "Dyn", "Hurricane Electric", "FreeDNS"};
    QStringList order;
    for (int i = 0; i < records; ++i) {
      const QString group = i == 0 ? QString() : QStringLiteral("Records/%1/").arg(i + 1);
      settings.setValue(group + "Company", providers[i % 5]);
      settings.setValue(group + "Hostname", QStringLiteral("name%1.example.org").arg(i + 1));
      settings.setValue(group + "Login", "person");
      if (i > 0) order << QString::number(i + 1);
    }
    if (!order.isEmpty()) {
      settings.setValue("Records/Order", order.join(','));
      settings.setValue("Records/NextId", QString::number(records + 1));
    }
    settings.sync();
    if (settings.status() != QSettings::NoError) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(settings.fileName()));
      return 2;
    }
  }

  const QString bare = QStringLiteral(QUORBIT_FIRST_FRAME_BARE);
  const QString quorbit = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(QUORBIT_APP);
  QList<double> bare_times, app_times;
  QList<long> bare_memory, app_memory, bare_settled, app_settled;
  Sample result;
  // Warms up the file cache.
  if (!sample(bare, &result) || !sample(quorbit, &result)) return 1;
  for (int round = 0; round < rounds; ++round) {
    if (!sample(bare, &result)) return 1;
    bare_times << result.milliseconds;
    bare_memory << result.kibibytes;
    bare_settled << result.settled_kibibytes;
    if (!sample(quorbit, &result)) return 1;
    app_times << result.milliseconds;
    app_memory << result.kibibytes;
    app_settled << result.settled_kibibytes;
  }
  const double time_ratio = median(app_times) / median(bare_times);
  const double memory_ratio = double(median(app_memory)) / double(median(bare_memory));
  const double settled_ratio = double(median(app_settled)) / double(median(bare_settled));
  const auto [bare_fastest, bare_slowest] = spread(bare_times);
  const auto [app_fastest, app_slowest] = spread(app_times);
  std::printf(
      "%s, %d record(s), median of %d, fastest and slowest in brackets\n",
      on_display ? qPrintable("X display " + environment.value("DISPLAY")) : "offscreen platform",
      records, rounds);
  std::printf(
      "first frame: bare window %.1f ms (%.1f-%.1f), Quorbit %.1f ms (%.1f-%.1f), ratio %.2f "
      "(limit %.1f)\n",
      median(bare_times), bare_fastest, bare_slowest, median(app_times), app_fastest, app_slowest,
      time_ratio, kTimeLimit);
  std::printf(
      "peak memory at that frame: bare window %.1f MiB, Quorbit %.1f MiB, ratio %.2f "
      "(limit %.1f)\n",
      median(bare_memory) / 1024.0, median(app_memory) / 1024.0, memory_ratio, kMemoryLimit);
  std::printf(
      "peak memory in the first %d s: bare window %.1f MiB, Quorbit %.1f MiB, ratio %.2f "
      "(limit %.1f)\n",
      kSettleMilliseconds / 1000, median(bare_settled) / 1024.0, median(app_settled) / 1024.0,
      settled_ratio, kMemoryLimit);
  return time_ratio <= kTimeLimit && memory_ratio <= kMemoryLimit && settled_ratio <= kMemoryLimit
             ? 0
             : 1;
}
