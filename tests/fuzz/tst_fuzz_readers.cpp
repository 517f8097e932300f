// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The fuzz targets' readers of curl config lines and systemd ExecStart= lines, proven
// against the programs themselves: curl writes a file named by what it read, and systemd
// prints the command line as it loaded it. A reader that differs from its program would
// let the fuzzers pass quoting that the program reads otherwise.
#include <dirent.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "agent/agent_lines.h"
#include "probe/curl_options.h"
#include "readers/curl_config.h"
#include "readers/systemd_exec.h"
#include "test_env.h"

class FuzzReadersTest : public QObject {
  Q_OBJECT

 private slots:
  void curl_reads_what_the_reader_reads_data();
  void curl_reads_what_the_reader_reads();
  void systemd_reads_what_the_reader_reads_data();
  void systemd_reads_what_the_reader_reads();
};

namespace {

// The names in a folder, as bytes.
QList<QByteArray> names_in(const QString& folder) {
  QList<QByteArray> names;
  DIR* dir = opendir(QFile::encodeName(folder).constData());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") names << name;
  }
  closedir(dir);
  return names;
}

// systemd-analyze's debug dump writes each argument bare, or in double quotes with a
// backslash before \ " $ ` and control bytes as C escapes (\t, \n, \NNN octal).
QList<QByteArray> dumped_arguments(const QByteArray& line) {
  QList<QByteArray> arguments;
  qsizetype at = 0;
  while (at < line.size()) {
    while (at < line.size() && line[at] == ' ') ++at;
    if (at >= line.size()) break;
    QByteArray argument;
    if (line[at] != '"') {
      while (at < line.size() && line[at] != ' ') argument += line[at++];
      arguments << argument;
      continue;
    }
    for (++at; at < line.size() && line[at] != '"'; ++at) {
      if (line[at] != '\\') {
        argument += line[at];
        continue;
      }
      const char e = line[++at];
      const QByteArray controls = "a\ab\bf\fn\nr\rt\tv\v";
      if (const qsizetype c = controls.indexOf(e); c >= 0 && c % 2 == 0) {
        argument += controls[c + 1];
      } else if (e >= '0' && e <= '7') {
        argument += char(line.mid(at, 3).toInt(nullptr, 8));
        at += 2;
      } else {
        argument += e;
      }
    }
    ++at;
    arguments << argument;
  }
  return arguments;
}

// systemd.service(5): "To pass a literal dollar sign, use "$$"", done when the process
// starts, after the dump.
QByteArray dollars_substituted(const QByteArray& argument) {
  QByteArray substituted;
  for (qsizetype at = 0; at < argument.size(); ++at) {
    substituted += argument[at];
    if (argument[at] == '$' && at + 1 < argument.size() && argument[at + 1] == '$') ++at;
  }
  return substituted;
}

}  // namespace

void FuzzReadersTest::curl_reads_what_the_reader_reads_data() {
  QTest::addColumn<QByteArray>("quoted");  // a file name as a quoted config parameter
  QTest::addColumn<QByteArray>("name");    // the name curl must give the file
  QTest::newRow("plain") << QByteArray("\"reply.txt\"") << QByteArray("reply.txt");
  QTest::newRow("the documented escapes")
      << QByteArray(R"("a\\b\"c\td\ne\rf\vg")") << QByteArray("a\\b\"c\td\ne\rf\vg");
  QTest::newRow("a backslash before another letter is dropped")
      << QByteArray(R"("\q\u\x41\ ")") << QByteArray("qux41 ");
  QTest::newRow("blanks, separators, a hash, UTF-8")
      << QByteArray("\"  a b = c: #d \xc3\xa9 \"") << QByteArray("  a b = c: #d \xc3\xa9 ");
  QTest::newRow("a raw tab and quote characters")
      << QByteArray("\"x\ty'z`\"") << QByteArray("x\ty'z`");
  // What Quorbit writes for the seeds' passwords.
  QTest::newRow("quoted by Quorbit: quote and backslash")
      << curl_config_quoted(QStringLiteral("p@ss:w\\ord\"")).toUtf8()
      << QByteArray("p@ss:w\\ord\"");
  QTest::newRow("quoted by Quorbit: controls")
      << curl_config_quoted(QStringLiteral("pa ss\tw\"o\\rd\n\r\v")).toUtf8()
      << QByteArray("pa ss\tw\"o\\rd\n\r\v");
}

void FuzzReadersTest::curl_reads_what_the_reader_reads() {
  QFETCH(QByteArray, quoted);
  QFETCH(QByteArray, name);
  QTemporaryDir folder;
  QVERIFY(test_env::write_file(folder.filePath("source"), "reply\n"));
  QVERIFY(QDir().mkdir(folder.filePath("out")));
  const QByteArray out = QFile::encodeName(folder.filePath("out")) + '/';
  // The parameter starts with the folder, inside the same quotes.
  const QByteArray output_line = "output = \"" + out + quoted.mid(1);
  const std::optional<CurlConfigOption> read = read_curl_config_line(output_line);
  QVERIFY(read.has_value());
  QCOMPARE(read->parameter, out + name);

  const QByteArray config = "url = \"file://" + QFile::encodeName(folder.filePath("source")) +
                            "\"\n" + output_line + "\n";
  QVERIFY(test_env::write_file(folder.filePath("config"), config));
  QProcess curl;
  curl.start("curl", {"-q", "-sS", "--config", folder.filePath("config")});
  QVERIFY(curl.waitForFinished(30000));
  QCOMPARE(curl.readAllStandardError(), QByteArray());
  QCOMPARE(curl.exitCode(), 0);
  QCOMPARE(names_in(folder.filePath("out")), QList<QByteArray>{name});
}

void FuzzReadersTest::systemd_reads_what_the_reader_reads_data() {
  QTest::addColumn<QByteArray>("value");  // what follows "ExecStart=/bin/bash "
  QTest::addColumn<QByteArray>("argument");
  // Quoted by Quorbit: the seeds of the systemd target.
  QTest::newRow("plain") << systemd_quoted("/home/ada/.local/state").toUtf8()
                         << QByteArray("/home/ada/.local/state");
  QTest::newRow("odd names")
      << systemd_quoted(QStringLiteral("/home/Zoë \"Q\" O'Neil 100%h ü \\ x")).toUtf8()
      << QByteArray("/home/Zo\xc3\xab \"Q\" O'Neil 100%h \xc3\xbc \\ x");
  QTest::newRow("variables") << systemd_quoted("/home/$HOME/${USER}/$$/$").toUtf8()
                             << QByteArray("/home/$HOME/${USER}/$$/$");
  QTest::newRow("controls") << systemd_quoted(
                                   "/home/a\nb\tc\x7f\x01"
                                   "d")
                                   .toUtf8()
                            << QByteArray(
                                   "/home/a\nb\tc\x7f\x01"
                                   "d");
  QTest::newRow("semicolon") << systemd_quoted("/srv/;").toUtf8() << QByteArray("/srv/;");
  QTest::newRow("specifiers") << systemd_quoted("/%h/%%/%").toUtf8() << QByteArray("/%h/%%/%");
  // The reader's other rules, written by hand.
  QTest::newRow("escapes") << QByteArray(R"("\x41\101\s\a\'"'"x"')") << QByteArray("AA \a'\"x\"");
  QTest::newRow("quotes inside a word") << QByteArray(R"(a"b c"'d')") << QByteArray("ab cd");
  QTest::newRow("unicode escapes")
      << QByteArray(R"("\u00e9\U0001F600")") << QByteArray("\xc3\xa9\xf0\x9f\x98\x80");
  QTest::newRow("dollars") << QByteArray(R"("a$$$b$c$")") << QByteArray("a$$b$c$");
}

void FuzzReadersTest::systemd_reads_what_the_reader_reads() {
  QFETCH(QByteArray, value);
  QFETCH(QByteArray, argument);
  const std::optional<QList<QByteArray>> read = read_systemd_exec("/bin/bash " + value);
  QVERIFY(read.has_value());
  QCOMPARE(*read, (QList<QByteArray>{"/bin/bash", argument}));

  const QString analyze = QStandardPaths::findExecutable("systemd-analyze");
  if (analyze.isEmpty()) QSKIP("systemd-analyze is not installed (package systemd)");
  QTemporaryDir folder;
  QVERIFY(
      QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QString unit = folder.filePath("quorbit-fuzz-reader.service");
  QVERIFY(
      test_env::write_file(unit, "[Service]\nType=oneshot\nExecStart=/bin/bash " + value + "\n"));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // A user-mode verify needs a runtime folder to set itself up in, not a running manager.
  environment.insert("XDG_RUNTIME_DIR", folder.path());
  environment.insert("SYSTEMD_LOG_COLOR", "0");
  environment.insert("SYSTEMD_LOG_LEVEL", "debug");
  QProcess verify;
  verify.setProcessEnvironment(environment);
  verify.start(analyze, {"--user", "verify", unit});
  QVERIFY(verify.waitForFinished(60000));
  const QByteArray dump = verify.readAllStandardOutput();
  QCOMPARE(verify.exitCode(), 0);
  const qsizetype exec_start = dump.indexOf("-> ExecStart:");
  QVERIFY2(exec_start >= 0, dump.constData());
  const QByteArray marker = "Command Line: ";
  const qsizetype from = dump.indexOf(marker, exec_start) + marker.size();
  QList<QByteArray> loaded = dumped_arguments(dump.mid(from, dump.indexOf('\n', from) - from));
  for (qsizetype i = 1; i < loaded.size(); ++i) loaded[i] = dollars_substituted(loaded[i]);
  QCOMPARE(loaded, *read);
}

QTEST_GUILESS_MAIN(FuzzReadersTest)
#include "tst_fuzz_readers.moc"
