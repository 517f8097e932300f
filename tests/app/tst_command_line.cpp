// The real executable's answer to its command line, with no display to open a window on.
#include <QProcess>
#include <QTest>

#include "build_config.h"
#include "test_env.h"

namespace {

const QString kUsage = QStringLiteral(
    "Usage: quorbit [--help | --version]\n"
    "\n"
    "Keeps one dynamic-DNS hostname pointed at this computer's public IPv4 address.\n"
    "Without an option Quorbit opens its window.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n"
    "\n"
    "Qt's own options (-platform, -style, -reverse, ...) are accepted too.\n");

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void answers_data();
  void answers();
};

void CommandLineTest::answers_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("output");
  QTest::addColumn<QString>("errors");
  const QString version = QStringLiteral("Quorbit " QUORBIT_VERSION "\n");

  QTest::newRow("unknown long option") << QStringList{"--frobnicate"} << 2 << ""
                                       << "quorbit: unknown option '--frobnicate'\n\n" + kUsage;
  QTest::newRow("unknown short option") << QStringList{"-x"} << 2 << ""
                                        << "quorbit: unknown option '-x'\n\n" + kUsage;
  QTest::newRow("misspelt option before a good one")
      << QStringList{"--verison", "--version"} << 2 << ""
      << "quorbit: unknown option '--verison'\n\n" + kUsage;
  QTest::newRow("an operand") << QStringList{"example.org"} << 2 << ""
                              << "quorbit: unexpected argument 'example.org'\n\n" + kUsage;
  QTest::newRow("an operand after --") << QStringList{"--", "--version"} << 2 << ""
                                       << "quorbit: unexpected argument '--version'\n\n" + kUsage;
  QTest::newRow("Qt option without its value")
      << QStringList{"-platform"} << 2 << ""
      << "quorbit: missing value after '-platform'\n\n" + kUsage;
  // Qt's own options are Qt's to read; the value after one is not an operand.
  QTest::newRow("Qt options, then --version")
      << QStringList{"-style", "Fusion", "--reverse", "-stylesheet=x.qss", "--version"} << 0
      << version << "";
  QTest::newRow("--help") << QStringList{"--help"} << 0 << kUsage << "";
}

void CommandLineTest::answers() {
  QFETCH(QStringList, arguments);
  QFETCH(int, status);
  QFETCH(QString, output);
  QFETCH(QString, errors);

  // No display to reach: a window, or only the application object of one, would fail
  // with Qt's own message and an abort instead of these answers.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.insert("QT_QPA_PLATFORM", "xcb");
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(QUORBIT_BUILD_DIR "/bin/quorbit"), arguments);
  QVERIFY(process.waitForFinished(30000));
  QCOMPARE(QString::fromUtf8(process.readAllStandardError()), errors);
  QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), output);
  QCOMPARE(process.exitStatus(), QProcess::NormalExit);
  QCOMPARE(process.exitCode(), status);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
