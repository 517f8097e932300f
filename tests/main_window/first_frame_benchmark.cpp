// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Not a test: how long Quorbit takes to its first frame, and how much memory it holds by
// then and at its peak in the first three seconds (once the work after the first frame has
// run), beside a bare Qt window with a five-field form, measured side by side in one run.
// Both are the real programs (build/bin/quorbit and first_frame_bare), started as a person
// starts them, each with the first-frame probe preloaded; the time runs from just before
// the fork to the moment the display server has the first frame. With DISPLAY set (for
// instance under `xvfb-run -a`) that is a real X display; without it, the offscreen
// platform. The stand-in tools answer at once, so what is measured is the app's own start.
// Each sample is a fresh process, started in turns, and the median counts.
//
//   first_frame_benchmark [ROUNDS [PROGRAM]]   (default 9 rounds of this build's quorbit;
//                                               PROGRAM: another build of it, to compare)
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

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

// One fresh process of the program, up to its first frame.
bool sample(const QString& program, const QProcessEnvironment& environment, Sample* result) {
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
  environment.insert("LD_PRELOAD", QUORBIT_FIRST_FRAME_PROBE);
  environment.insert("QUORBIT_PROBE_SETTLE_MS", QString::number(kSettleMilliseconds));
  const bool on_display = environment.contains("DISPLAY");
  if (!on_display) environment.insert("QT_QPA_PLATFORM", "offscreen");
  // No offer to move the app, as for everyone who answered it once.
  QDir().mkpath(home.path() + "/config/velmora");
  QFile settings(home.path() + "/config/velmora/Quorbit.conf");
  if (!settings.open(QIODevice::WriteOnly) || settings.write("[General]\nSupress=true\n") < 0) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(settings.fileName()));
    return 2;
  }
  settings.close();

  const QString bare = QStringLiteral(QUORBIT_FIRST_FRAME_BARE);
  const QString quorbit = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(QUORBIT_APP);
  QList<double> bare_times, app_times;
  QList<long> bare_memory, app_memory, bare_settled, app_settled;
  Sample result;
  // Warms up the file cache.
  if (!sample(bare, environment, &result) || !sample(quorbit, environment, &result)) return 1;
  for (int round = 0; round < rounds; ++round) {
    if (!sample(bare, environment, &result)) return 1;
    bare_times << result.milliseconds;
    bare_memory << result.kibibytes;
    bare_settled << result.settled_kibibytes;
    if (!sample(quorbit, environment, &result)) return 1;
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
      "%s, median of %d, fastest and slowest in brackets\n",
      on_display ? qPrintable("X display " + environment.value("DISPLAY")) : "offscreen platform",
      rounds);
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
