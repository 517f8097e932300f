// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Times 10 MB and then 20 MB of command output streamed through a shown tools window.
// The view must take time in proportion to the output: the second size may take at most
// 2.0 times the first. Each size is run five times and the best time counts. The window's
// own processor time is shown beside it: on a machine shared with others it says what the
// view cost when the clock on the wall says mostly how long it waited.
//
// Qt's own text view is not quite linear: it keeps one block per line in a balanced tree,
// and each line added walks it, so a bare QPlainTextEdit fed the same output by a plain
// QProcess is timed the same way beside the window. Where that bare view is itself above
// 2.0 on this machine, the window may be no more than a tenth above the bare view: what
// lies beyond is then the window's own doing.
//
//   tools_stream_benchmark [MEGABYTES]   (default 10: runs MEGABYTES, then twice as many)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollBar>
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
  if (output->document()->characterCount() != bytes + 1) {
    std::fprintf(stderr, "output lost: %lld bytes expected, %lld kept, %d in the view\n",
                 static_cast<long long>(bytes), static_cast<long long>(result.output.size()),
                 output->document()->characterCount() - 1);
    return {};
  }
  return times;
}

// The same output read by a plain QProcess into a bare, shown QPlainTextEdit, each piece
// inserted at the end and scrolled to as it comes: Qt's view with nothing of ours.
Times stream_bare(const QString& sample, qint64 bytes) {
  QPlainTextEdit view;
  view.show();
  if (!QTest::qWaitForWindowExposed(&view)) return {};
  const double processor_start = processor_seconds();
  QElapsedTimer timer;
  timer.start();
  QProcess head;
  QObject::connect(&head, &QProcess::readyReadStandardOutput, &view, [&] {
    QTextCursor end(view.document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromUtf8(head.readAllStandardOutput()));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
  });
  head.start(QStringLiteral("head"), {QStringLiteral("-c"), QString::number(bytes), sample});
  head.waitForStarted();
  QEventLoop loop;
  QObject::connect(&head, &QProcess::finished, &loop, &QEventLoop::quit);
  loop.exec();
  QCoreApplication::processEvents();
  const Times times{timer.nsecsElapsed() / 1e9, processor_seconds() - processor_start};
  if (view.document()->characterCount() != bytes + 1) return {};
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
  stream_bare(sample, small / 10);
  Times first, second, bare_first, bare_second;
  const auto keep_best = [](Times& best, const Times& once, int round) {
    best.wall = round == 0 ? once.wall : std::min(best.wall, once.wall);
    best.processor = round == 0 ? once.processor : std::min(best.processor, once.processor);
  };
  for (int round = 0; round < kRounds; ++round) {
    const Times once = stream(sample, small);
    const Times twice = stream(sample, 2 * small);
    const Times bare_once = stream_bare(sample, small);
    const Times bare_twice = stream_bare(sample, 2 * small);
    if (once.wall <= 0 || twice.wall <= 0 || bare_once.wall <= 0 || bare_twice.wall <= 0) return 1;
    keep_best(first, once, round);
    keep_best(second, twice, round);
    keep_best(bare_first, bare_once, round);
    keep_best(bare_second, bare_twice, round);
  }
  const double ratio = second.wall / first.wall;
  const double bare_ratio = bare_second.wall / bare_first.wall;
  const double limit = std::max(kLinearLimit, 1.1 * bare_ratio);
  std::printf(
      "%lld MB: %.2f s (processor %.2f s)\n%lld MB: %.2f s (processor %.2f s)\n"
      "ratio: %.2f, processor time: %.2f\n"
      "bare QPlainTextEdit: %.2f s, %.2f s, ratio %.2f\n"
      "limit: %.2f (2.0, or a tenth above the bare view's)\n",
      static_cast<long long>(megabytes), first.wall, first.processor,
      static_cast<long long>(2 * megabytes), second.wall, second.processor, ratio,
      second.processor / first.processor, bare_first.wall, bare_second.wall, bare_ratio, limit);
  return ratio <= limit ? 0 : 1;
}
