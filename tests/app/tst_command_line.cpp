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
  QCOMPARE(on_page, QStringList({"-h, --help", "-v, --version"}));
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
