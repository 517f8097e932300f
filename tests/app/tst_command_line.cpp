// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The real executable's answer to its command line, with no display to open a window on.
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "build_config.h"
#include "test_env.h"

namespace {

const QString kUsage = QStringLiteral(
    "Usage: quorbit [--help | --version | --status]\n"
    "\n"
    "Keeps dynamic-DNS records pointed at this computer's public addresses.\n"
    "Without an option Quorbit opens its window.\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n"
    "  -s, --status   Show each record's state and exit: 0 when every enabled record is "
    "current.\n"
    "\n"
    "Qt's own options (-platform, -style, -reverse, ...) are accepted too.\n");

QString help_text() {
  QProcess process;
  process.start(QStringLiteral(QUORBIT_BUILD_DIR "/bin/quorbit"), {QStringLiteral("--help")});
  if (!process.waitForFinished(30000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The manual page's source as a reader of the page sees its words: without scdoc's bold
// marks, each line trimmed.
QStringList page_lines() {
  QString text = QString::fromUtf8(
      test_env::read_file(QUORBIT_SOURCE_DIR "/Resources/linux/quorbit.1.scd.in"));
  text.remove('*');
  QStringList lines = text.split('\n');
  for (QString& line : lines) line = line.trimmed();
  return lines;
}

// The lines of one section ("# OPTIONS") of the page, up to the next section.
QStringList page_section(const QStringList& lines, const QString& heading) {
  const qsizetype start = lines.indexOf("# " + heading);
  if (start < 0) return {};
  QStringList section;
  for (qsizetype i = start + 1; i < lines.size() && !lines[i].startsWith("# "); ++i)
    section << lines[i];
  return section;
}

// "  -h, --help     Show this help and exit." as its names and what it does.
const QRegularExpression kHelpOption(QStringLiteral("^  (-\\w, --[\\w-]+) {2,}(\\S.*)$"));
const QRegularExpression kPageOption(QStringLiteral("^-\\w, --[\\w-]+$"));

}  // namespace

class CommandLineTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void answers_data();
  void answers();
  void help_line_in_manual_page_data();
  void help_line_in_manual_page();
  void manual_page_options_in_help();
  void status_lists_every_record();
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

// The manual page says what --help says: each line of the help, in its place on the page.
void CommandLineTest::help_line_in_manual_page_data() {
  QTest::addColumn<QString>("line");
  const QString help = help_text();
  QVERIFY(help.startsWith("Usage: quorbit "));
  for (const QString& line : help.split('\n', Qt::SkipEmptyParts))
    QTest::newRow(qPrintable(line.trimmed())) << line;
}

void CommandLineTest::help_line_in_manual_page() {
  QFETCH(QString, line);
  const QStringList page = page_lines();
  if (line.startsWith("Usage: ")) {
    QVERIFY2(page_section(page, "SYNOPSIS").contains(line.mid(7)), qPrintable(line));
  } else if (const QRegularExpressionMatch option = kHelpOption.match(line); option.hasMatch()) {
    // The option's names, and on the next line what it does.
    const QStringList options = page_section(page, "OPTIONS");
    const qsizetype at = options.indexOf(option.captured(1));
    QVERIFY2(at >= 0, qPrintable(option.captured(1)));
    QCOMPARE(options.value(at + 1), option.captured(2));
  } else if (line == "Options:") {
    QVERIFY(!page_section(page, "OPTIONS").isEmpty());
  } else {
    QVERIFY2(page.contains(line.trimmed()), qPrintable(line));
  }
}

// And the page lists no option the help leaves out.
void CommandLineTest::manual_page_options_in_help() {
  const QString help = help_text();
  QStringList in_help;
  for (const QString& line : help.split('\n'))
    if (const QRegularExpressionMatch option = kHelpOption.match(line); option.hasMatch())
      in_help << option.captured(1);
  QStringList on_page;
  for (const QString& line : page_section(page_lines(), "OPTIONS"))
    if (kPageOption.match(line).hasMatch()) on_page << line;
  QCOMPARE(on_page, in_help);
  QCOMPARE(on_page, QStringList({"-h, --help", "-v, --version", "-s, --status"}));
}

// Three records as the window and the agent leave them: the first current, the second
// refused, the third switched off. No display, as over SSH.
void CommandLineTest::status_lists_every_record() {
  const QString home = test_env::home();
  const QString settings = home + "/.config/velmora/Quorbit.conf";
  const QByteArray records =
      "[General]\n"
      "Company=Dyn\n"
      "Hostname=home.example\n"
      "Login=dyn.user\n"
      "\n"
      "[Records]\n"
      "2\\Company=NoIp\n"
      "2\\Hostname=second.example\n"
      "3\\Company=DuckDNS\n"
      "3\\Enabled=false\n"
      "3\\Hostname=\"third\\x1b[2Jexample\"\n"
      "Order=\"2,3\"\n";
  QVERIFY(test_env::write_file(settings, records));
  const QString state = home + "/.local/state/quorbit/";
  QVERIFY(test_env::write_file(state + "quorbit-state",
                               "time=1800000000\nsource=agent\naction=skipped\n"
                               "address=203.0.113.7\nprovider=Dyn\nscript=1 2\n"
                               "reply=good 203.0.113.7\nverdict=success\n"
                               "reply_time=1799990000\naccepted_address=203.0.113.7\n"
                               "accepted_time=1799990000\n"));
  QVERIFY(test_env::write_file(state + "quorbit-state-2",
                               "time=1800000060\nsource=agent\naction=sent\n"
                               "address=203.0.113.7\nprovider=NoIp\nscript=1 2\n"
                               "reply=badauth\nverdict=refusal\nreply_time=1800000060\n"
                               "accepted_address=\naccepted_time=\n"));
  const auto status = [](QString* output) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("TZ", "UTC");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QUORBIT_BUILD_DIR "/bin/quorbit"), {"--status"});
    if (!process.waitForFinished(30000)) return -1;
    *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  };
  QString output;
  QCOMPARE(status(&output), 1);
  // The escape sequence typed into a name reaches the terminal as a blank.
  QCOMPARE(output,
           "NAME              PROVIDER  ADDRESS HELD  LAST RUN          STATE\n"
           "home.example      Dyn       203.0.113.7   2027-01-15 08:00  current\n"
           "second.example    NoIp      -             2027-01-15 08:01  refused\n"
           "third [2Jexample  DuckDNS   -             -                 switched off\n");

  // With the refused record switched off too, every enabled record is current.
  QVERIFY(test_env::write_file(settings, records + "2\\Enabled=false\n"));
  QCOMPARE(status(&output), 0);
  QVERIFY2(output.contains("second.example    NoIp      -             2027-01-15 08:01  "
                           "switched off\n"),
           qPrintable(output));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
