// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Times the capturing runner against a plain QProcess that reads the same output of the
// same command, and reports the peak memory of each. Each form runs several times in turns
// and the median counts. Exits 1 when the runner takes more than 1.2 times as long.
//
//   runner_benchmark [MEGABYTES]   (default 10; the peak memory is also taken at 10 times as
//                                   many)
//   runner_benchmark --peak runner|plain FILE   (one run printing FILE; prints the peak
//                                               resident memory in KiB; used by the above)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "ping_sample.h"

namespace {

constexpr double kLimit = 1.2;
// A run of 10 MB takes some 20 ms, about what a busy neighbour on the machine can add to
// one run: many turns keep the median steady.
constexpr int kRounds = 25;

QString line_for(const QString& sample) { return "cat " + shell_quote(sample); }

// What the runner does, without it: bash reads the line on standard input, the output is
// read as it comes and turned into text once at the end.
QString plain_qprocess(const QString& line) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  QByteArray bytes;
  QObject::connect(&process, &QProcess::readyReadStandardOutput,
                   [&] { bytes += process.readAllStandardOutput(); });
  process.start(QStringLiteral("/bin/bash"), {QStringLiteral("-s")});
  process.waitForStarted(-1);
  process.write(bash_input(line));
  process.closeWriteChannel();
  QEventLoop loop;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  if (process.state() != QProcess::NotRunning) loop.exec();
  bytes += process.readAllStandardOutput();
  return QString::fromUtf8(bytes);
}

QString through_runner(const QString& line) {
  CapturingRunner runner;
  return QCoro::waitFor(runner.run(line, std::chrono::minutes(5))).output;
}

// Seconds for one run, or -1 when the output came back short.
double timed(bool runner, const QString& sample) {
  const qint64 bytes = QFileInfo(sample).size();
  const QString line = line_for(sample);
  QElapsedTimer timer;
  timer.start();
  const QString output = runner ? through_runner(line) : plain_qprocess(line);
  const double seconds = timer.nsecsElapsed() / 1e9;
  if (output.toUtf8().size() != bytes) {
    std::fprintf(stderr, "output lost: %lld bytes expected, %lld kept\n",
                 static_cast<long long>(bytes), static_cast<long long>(output.toUtf8().size()));
    return -1;
  }
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

long peak_kib() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

// The peak of one run in a fresh process, so that neither form inherits the other's heap.
long peak_of(const QString& form, const QString& sample) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), form, sample});
  if (!child.waitForFinished(-1) || child.exitCode() != 0) return -1;
  return child.readAllStandardOutput().trimmed().toLong();
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  const QStringList arguments = app.arguments();

  if (arguments.size() == 4 && arguments[1] == "--peak") {
    const bool runner = arguments[2] == "runner";
    if (timed(runner, arguments[3]) < 0) return 1;
    std::printf("%ld\n", peak_kib());
    return 0;
  }

  const qint64 megabytes = arguments.size() > 1 ? arguments[1].toLongLong() : 10;
  if (megabytes <= 0) {
    std::fprintf(stderr, "usage: %s [MEGABYTES]\n", argv[0]);
    return 2;
  }
  QTemporaryDir folder;
  const qint64 bytes = megabytes * 1000 * 1000;
  const QString sample = folder.filePath("sample.txt");
  const QString large = folder.filePath("large.txt");
  if (!folder.isValid() || !write_ping_sample(sample, bytes, true) ||
      !write_ping_sample(large, 10 * bytes, true)) {
    std::fprintf(stderr, "cannot write the samples in %s\n", qPrintable(folder.path()));
    return 2;
  }

  timed(false, sample);  // warms up the file cache
  std::vector<double> plain;
  std::vector<double> runner;
  for (int round = 0; round < kRounds; ++round) {
    const double p = timed(false, sample);
    const double r = timed(true, sample);
    if (p < 0 || r < 0) return 1;
    plain.push_back(p);
    runner.push_back(r);
  }
  const double ratio = median(runner) / median(plain);
  std::printf(
      "%lld MB, median of %d: plain QProcess %.3f s, runner %.3f s, ratio %.2f (limit %.1f)\n",
      static_cast<long long>(megabytes), kRounds, median(plain), median(runner), ratio, kLimit);
  for (const QString& file : {sample, large})
    std::printf("%lld MB peak memory: plain QProcess %ld MiB, runner %ld MiB\n",
                static_cast<long long>(QFileInfo(file).size() / 1000 / 1000),
                peak_of("plain", file) / 1024, peak_of("runner", file) / 1024);
  return ratio <= kLimit ? 0 : 1;
}
