// Not a test: how long Quorbit takes to its first frame, and how much memory it holds by
// then, beside a bare Qt window with a few fields, measured side by side in one run. The
// stand-in tools answer at once, so what is measured is the app's own start. Each sample
// is a fresh process of this program, started in turns, and the median counts.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/app_delegate.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "settings/settings_store.h"
#include "ui/view_controller.h"

namespace {

constexpr int kRounds = 9;
constexpr double kTimeLimit = 1.5;
constexpr double kMemoryLimit = 1.3;

// Peak resident memory of this process so far, in kB.
long peak_kilobytes() {
  QFile status("/proc/self/status");
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

// Reports the first paint of a window on standard output, then ends the process.
class FirstFrame : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !reported_) {
      reported_ = true;
      std::printf("frame %ld\n", peak_kilobytes());
      std::fflush(stdout);
      QTimer::singleShot(0, qApp, [] { std::_Exit(0); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool reported_ = false;
};

int run_bare(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QWidget window;
  auto* form = new QFormLayout(&window);
  for (const char* label : {"Hostname", "Username", "Password", "Optional", "Interval"})
    form->addRow(new QLabel(label), new QLineEdit);
  form->addRow(new QPushButton("Update"));
  FirstFrame first_frame;
  window.installEventFilter(&first_frame);
  window.show();
  return QApplication::exec();
}

int run_app(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Quorbit");
  QApplication::setOrganizationName("velmora");
  install_translations(QLocale::system());
  Defaults::standard().set_boolean(keys::supress, true);
  AppDelegate delegate;
  FirstFrame first_frame;
  // The filter goes on before the window shows; start() shows it.
  auto* controller = new ViewController();
  controller->view()->installEventFilter(&first_frame);
  delegate.start(controller);
  return QApplication::exec();
}

// One fresh process: milliseconds from its start to its first frame, and its peak memory.
bool sample(const QString& mode, double* milliseconds, long* kilobytes) {
  QProcess child;
  // Qt's notes about the offscreen platform would drown the figures.
  child.setStandardErrorFile(QProcess::nullDevice());
  QElapsedTimer timer;
  timer.start();
  child.start(QCoreApplication::applicationFilePath(), {mode});
  while (child.waitForReadyRead(20000)) {
    const QByteArray line = child.readLine();
    if (!line.startsWith("frame ")) continue;
    *milliseconds = timer.nsecsElapsed() / 1e6;
    *kilobytes = line.mid(6).trimmed().toLong();
    child.waitForFinished(5000);
    return true;
  }
  child.kill();
  child.waitForFinished();
  return false;
}

template <typename T>
T median(QList<T> values) {
  std::sort(values.begin(), values.end());
  return values.at(values.size() / 2);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
  if (mode == "--bare") return run_bare(argc, argv);
  if (mode == "--app") return run_app(argc, argv);

  // Settings, secrets and tools of the children stay in a folder of their own: the stand-in
  // tools answer at once, and no secret service is reachable.
  QTemporaryDir home;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_STATE_HOME", (home.path() + "/state").toUtf8());
  qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
  qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + home.path() + "/no-bus").toUtf8());
  qputenv("PATH", QByteArray(QUORBIT_FIXTURES_BIN ":") + qgetenv("PATH"));
  QCoreApplication app(argc, argv);

  QList<double> bare_times, app_times;
  QList<long> bare_memory, app_memory;
  double milliseconds = 0;
  long kilobytes = 0;
  sample("--bare", &milliseconds, &kilobytes);  // warms up the file cache
  sample("--app", &milliseconds, &kilobytes);
  for (int round = 0; round < kRounds; ++round) {
    if (!sample("--bare", &milliseconds, &kilobytes)) return 1;
    bare_times << milliseconds;
    bare_memory << kilobytes;
    if (!sample("--app", &milliseconds, &kilobytes)) return 1;
    app_times << milliseconds;
    app_memory << kilobytes;
  }
  const double time_ratio = median(app_times) / median(bare_times);
  const double memory_ratio = double(median(app_memory)) / double(median(bare_memory));
  std::printf(
      "first frame (median of %d): bare window %.1f ms, Quorbit %.1f ms, ratio %.2f "
      "(limit %.1f)\n",
      kRounds, median(bare_times), median(app_times), time_ratio, kTimeLimit);
  std::printf(
      "peak memory at that frame: bare window %.1f MB, Quorbit %.1f MB, ratio %.2f "
      "(limit %.1f)\n",
      median(bare_memory) / 1024.0, median(app_memory) / 1024.0, memory_ratio, kMemoryLimit);
  return time_ratio <= kTimeLimit && memory_ratio <= kMemoryLimit ? 0 : 1;
}
