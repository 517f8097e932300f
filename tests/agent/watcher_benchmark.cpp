// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the watcher costs while nothing happens: this build's watcher started as its unit
// starts it, its resident memory (VmRSS and VmHWM, and of it the private and proportional
// parts) once it listens, and the CPU time it
// spends over an idle stretch, read from /proc. Figures for the README, not a test.
//
//   watcher_benchmark [SECONDS]   (default 60)
// No system bus here is fine: the watcher then says so once and watches the rest.
#include <unistd.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstdio>

namespace {

const QString kWatcher = QStringLiteral(QUORBIT_BUILD_DIR "/bin/quorbit-watcher");

// A "Name:  N kB" field of /proc/PID/<file>.
long status_kib(qint64 pid, const char* field, const char* file = "status") {
  QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLong();
  return -1;
}

// utime + stime in milliseconds.
long long cpu_ms(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  const long long ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
  return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;
  QProcess watcher;
  watcher.setProcessChannelMode(QProcess::MergedChannels);
  watcher.start(kWatcher, {});
  if (!watcher.waitForStarted() || !watcher.waitForReadyRead(10000)) {
    std::fprintf(stderr, "the watcher did not start\n");
    return 1;
  }
  // Its first lines: what it watches and what it cannot.
  QThread::msleep(500);
  std::printf("%s", watcher.readAll().constData());
  const qint64 pid = watcher.processId();
  const long long cpu_before = cpu_ms(pid);
  std::printf("resident after start: %ld KiB (peak %ld KiB)\n", status_kib(pid, "VmRSS:"),
              status_kib(pid, "VmHWM:"));
  QElapsedTimer clock;
  clock.start();
  QThread::sleep(unsigned(seconds));
  const long long cpu_after = cpu_ms(pid);
  std::printf("CPU time over %lld ms idle: %lld ms (%lld ms from start to the idle stretch)\n",
              clock.elapsed(), cpu_after - cpu_before, cpu_before);
  std::printf("resident after the idle stretch: %ld KiB (peak %ld KiB)\n",
              status_kib(pid, "VmRSS:"), status_kib(pid, "VmHWM:"));
  // Most resident pages are the libraries' (Qt, ICU, the C++ library), shared with every
  // other program that maps them: what the watcher alone adds is its private pages, and
  // its fair share of the shared ones is the proportional figure.
  std::printf("of which its own: %ld KiB private, %ld KiB proportional (PSS)\n",
              status_kib(pid, "Private_Clean:", "smaps_rollup") +
                  status_kib(pid, "Private_Dirty:", "smaps_rollup"),
              status_kib(pid, "Pss:", "smaps_rollup"));
  watcher.terminate();
  watcher.waitForFinished(5000);
  return 0;
}
