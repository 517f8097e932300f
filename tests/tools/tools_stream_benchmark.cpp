// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Times 10 MB and then 20 MB of command output streamed through a shown tools window.
// The view must take time in proportion to the output: the second size may take at most
// 2.0 times the first. Each size is run five times and the best time counts. The window's
// own processor time is shown beside it: on a machine shared with others it says what the
// view cost when the clock on the wall says mostly how long it waited.
//
//   tools_stream_benchmark [MEGABYTES]   (default 10: runs MEGABYTES, then twice as many)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>

#include "exec/shell_quote.h"
#include "ping_sample.h"
#include "ui/tools.h"

namespace {

constexpr double kLinearLimit = 2.0;
constexpr int kRounds = 5;

// This process's processor time in seconds (bash and head not included).
double processor_seconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Times {
  double wall = -1;
  double processor = -1;
};

// The time to stream `bytes` of the sample through a fresh, shown tools window.
Times stream(const QString& sample, qint64 bytes) {
  Tools tools;
  tools.view()->show();
  if (!QTest::qWaitForWindowExposed(tools.view())) {
    std::fprintf(stderr, "the window never showed\n");
    return {};
  }
  const double processor_start = processor_seconds();
  QElapsedTimer timer;
  timer.start();
  const RunResult result = QCoro::waitFor(
      tools.run_command("head -c " + QString::number(bytes) + ' ' + shell_quote(sample)));
  QCoreApplication::processEvents();  // the repaint the last piece asked for
  const Times times{timer.nsecsElapsed() / 1e9, processor_seconds() - processor_start};
  const auto* output = tools.view()->findChild<QPlainTextEdit*>("output_window");
  // Every character arrived; the document adds its own closing paragraph mark.
  if (result.output.size() != bytes || output->document()->characterCount() != bytes + 1) {
    std::fprintf(stderr, "output lost: %lld bytes expected, %lld kept, %d in the view\n",
                 static_cast<long long>(bytes), static_cast<long long>(result.output.size()),
                 output->document()->characterCount() - 1);
    return {};
  }
  return times;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window reads the settings; keep the user's own out of reach.
  QTemporaryDir settings;
  qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
  QApplication app(argc, argv);

  const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 10;
  if (megabytes <= 0) {
    std::fprintf(stderr, "usage: %s [MEGABYTES]\n", argv[0]);
    return 2;
  }
  const qint64 small = megabytes * 1000 * 1000;
  const QString sample = settings.filePath("sample.txt");
  if (!write_ping_sample(sample, 2 * small, false)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(sample));
    return 2;
  }

  // The best of several runs of each size, taken in turns, so that a moment of load from
  // elsewhere on the machine does not pass for the cost of the view.
  stream(sample, small / 10);  // warms up the fonts and the file cache
  Times first;
  Times second;
  for (int round = 0; round < kRounds; ++round) {
    const Times once = stream(sample, small);
    const Times twice = stream(sample, 2 * small);
    if (once.wall <= 0 || twice.wall <= 0) return 1;
    first.wall = round == 0 ? once.wall : std::min(first.wall, once.wall);
    second.wall = round == 0 ? twice.wall : std::min(second.wall, twice.wall);
    first.processor = round == 0 ? once.processor : std::min(first.processor, once.processor);
    second.processor = round == 0 ? twice.processor : std::min(second.processor, twice.processor);
  }
  const double ratio = second.wall / first.wall;
  std::printf(
      "%lld MB: %.2f s (processor %.2f s)\n%lld MB: %.2f s (processor %.2f s)\n"
      "ratio: %.2f (limit %.1f), processor time: %.2f\n",
      static_cast<long long>(megabytes), first.wall, first.processor,
      static_cast<long long>(2 * megabytes), second.wall, second.processor, ratio, kLinearLimit,
      second.processor / first.processor);
  return ratio <= kLinearLimit ? 0 : 1;
}
