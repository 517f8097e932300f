// The shell command runner against real bash, in both forms, and the incremental decoder.
#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "exec/command_runner.h"
#include "exec/shell_quote.h"
#include "exec/utf8_pieces.h"
#include "test_env.h"

namespace {

// Catches what the app itself prints on its standard output (file descriptor 1), where
// undecodable output is reported.
class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    file_ = std::tmpfile();
    dup2(fileno(file_), STDOUT_FILENO);
  }
  ~StdoutCapture() { restore(); }

  QByteArray finish() {
    restore();
    QByteArray bytes;
    std::rewind(file_);
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file_)) > 0) bytes.append(buffer, count);
    return bytes;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }

  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

QString large_output() {
  QString text;
  for (int i = 0; i < 20000; ++i) text += QString::number(i) + " abcdefghijklmnopqrstuvwxyz\n";
  return text;
}

}  // namespace

class CommandRunnerTest : public QObject {
  Q_OBJECT

 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void runs_data();
  void runs();
  void streaming_sink_sees_each_piece_before_the_command_ends();
  void streaming_sink_gets_nothing_from_a_silent_command();
  void runs_the_line_through_bash();
  void line_stays_off_every_command_line();
  void commands_find_standard_input_at_its_end();
  void deadline_and_stop_end_the_whole_group_data();
  void deadline_and_stop_end_the_whole_group();
  void background_children_end_with_the_run();
  void shell_quote_keeps_every_character_data();
  void shell_quote_keeps_every_character();
  void decoder_data();
  void decoder();
};

// Each row runs `before` (if any), then `line`, once per form on a fresh runner, and checks
// the result and everything the app printed on its own standard output during `line`.
void CommandRunnerTest::runs_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("capturing");
  QTest::addColumn<QString>("streaming");
  QTest::addColumn<QByteArray>("printed");
  QTest::addColumn<bool>("stored");  // the run stored any text (last_run_printed)

  QTest::newRow("hello") << ""
                         << "echo hello"
                         << "hello"
                         << "hello\n"
                         << QByteArray() << true;
  QTest::newRow("a then b") << ""
                            << "echo a; echo b"
                            << "ab"
                            << "a\nb\n"
                            << QByteArray() << true;
  QTest::newRow("CR LF keeps the CR") << ""
                                      << "printf 'a\\r\\n'"
                                      << "a\r"
                                      << "a\r\n"
                                      << QByteArray() << true;
  QTest::newRow("fresh runner, no output") << ""
                                           << "true"
                                           << ""
                                           << "" << QByteArray() << false;
  QTest::newRow("no output keeps the previous result") << "echo previous"
                                                       << "true"
                                                       << "previous"
                                                       << "previous\n"
                                                       << QByteArray() << false;
  QTest::newRow("wrapped empty command") << "echo previous"
                                         << "check=$( true ); echo \"$check\""
                                         << ""
                                         << "\n"
                                         << QByteArray() << true;
  QTest::newRow("standard error only") << "echo previous"
                                       << "echo oops >&2; echo more oops 1>&2"
                                       << "previous"
                                       << "previous\n"
                                       << QByteArray() << false;
  QTest::newRow("pieces with pauses")
      << ""
      << "printf 'one\\n'; sleep 0.2; printf 'two\\n'; sleep 0.2; printf three"
      << "onetwothree"
      << "one\ntwo\nthree" << QByteArray() << true;
  QTest::newRow("bytes FF FE") << "echo previous"
                               << "printf '\\xff\\xfe'"
                               << "previous"
                               << "previous\n"
                               << QByteArray("Error decoding data: //4=\n") << false;
  QTest::newRow("valid text with an invalid byte in one piece")
      << "echo previous"
      << "printf 'ok\\xff'"
      << "previous"
      << "previous\n"
      << QByteArray("Error decoding data: b2v/\n") << false;
  QTest::newRow("undecodable piece between good ones")
      << ""
      << "printf 'a\\n'; sleep 0.2; printf '\\xc0\\xaf'; sleep 0.2; printf 'b\\n'"
      << "ab"
      << "a\nb\n"
      << QByteArray("Error decoding data: wK8=\n") << true;
  QTest::newRow("character split by a pause")
      << ""
      << "printf '\\xc3'; sleep 0.2; printf '\\xa4\\n'" << QStringLiteral("ä")
      << QStringLiteral("ä\n") << QByteArray() << true;
  QTest::newRow("four-byte character split twice")
      << ""
      << "printf 'x\\xf0\\x9f'; sleep 0.2; printf '\\x98'; sleep 0.2; printf '\\x80y'"
      << QStringLiteral("x\U0001F600y") << QStringLiteral("x\U0001F600y") << QByteArray() << true;
  QTest::newRow("character still incomplete at the end")
      << ""
      << "printf 'a\\xe2\\x82'"
      << "a"
      << "a" << QByteArray("Error decoding data: 4oI=\n") << true;
  QTest::newRow("exit right after printing") << "echo previous"
                                             << "printf x; exit 3"
                                             << "x"
                                             << "x" << QByteArray() << true;
  QTest::newRow("exit while a large output is in the pipe")
      << ""
      << "for i in $(seq 0 19999); do echo \"$i abcdefghijklmnopqrstuvwxyz\"; done; exit 0"
      << large_output().remove('\n') << large_output() << QByteArray() << true;
  QTest::newRow("non-zero exit with text") << ""
                                           << "echo 'badauth'; exit 1"
                                           << "badauth"
                                           << "badauth\n"
                                           << QByteArray() << true;
  QTest::newRow("command not found") << "echo previous"
                                     << "no-such-command-quorbit 2>/dev/null"
                                     << "previous"
                                     << "previous\n"
                                     << QByteArray() << false;
  QTest::newRow("non-ASCII text") << ""
                                  << "echo 'Grüße – 例え'" << QStringLiteral("Grüße – 例え")
                                  << QStringLiteral("Grüße – 例え\n") << QByteArray() << true;
}

void CommandRunnerTest::runs() {
  QFETCH(QString, before);
  QFETCH(QString, line);
  QFETCH(QString, capturing);
  QFETCH(QString, streaming);
  QFETCH(QByteArray, printed);
  QFETCH(bool, stored);

  {
    CapturingRunner runner;
    if (!before.isEmpty()) QCoro::waitFor(runner.run_command(before));
    StdoutCapture capture;
    QCoro::waitFor(runner.run_command(line));
    const QByteArray out = capture.finish();
    QCOMPARE(runner.cmd_result(), capturing);
    QCOMPARE(out, printed);
    QCOMPARE(runner.last_run_printed(), stored);
  }
  {
    QString shown;
    StreamingRunner runner([&](const QString& piece) { shown += piece; });
    if (!before.isEmpty()) QCoro::waitFor(runner.run_command(before));
    const QString shown_before = shown;
    StdoutCapture capture;
    QCoro::waitFor(runner.run_command(line));
    const QByteArray out = capture.finish();
    QCOMPARE(runner.cmd_result(), streaming);
    QCOMPARE(out, printed);
    QCOMPARE(runner.last_run_printed(), stored);
    // The view gains exactly what this run printed (nothing when the result stayed what
    // `before` left); earlier output stays above it.
    const bool kept = !before.isEmpty() && streaming == shown_before;
    QVERIFY(shown.startsWith(shown_before));
    QCOMPARE(shown.mid(shown_before.size()), kept ? QString() : streaming);
  }
}

// The command prints a piece, then waits (bounded, so a fault fails instead of hanging)
// until the sink has seen that piece; only a sink called while the command still runs
// lets it go on.
void CommandRunnerTest::streaming_sink_sees_each_piece_before_the_command_ends() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString seen_one = folder.filePath("seen-one");
  const QString seen_two = folder.filePath("seen-two");
  const auto wait_for = [](const QString& path, const char* next) {
    return QStringLiteral(
               "i=0; while [ ! -e %1 ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); "
               "done; if [ -e %1 ]; then printf '%2'; else printf 'timed-out\\n'; fi")
        .arg(shell_quote(path), QLatin1String(next));
  };
  const QString line =
      "printf 'one\\n'; " + wait_for(seen_one, "two\\n") + "; " + wait_for(seen_two, "three\\n");

  QStringList pieces;
  StreamingRunner runner([&](const QString& piece) {
    pieces << piece;
    if (piece.contains("one")) QFile(seen_one).open(QIODevice::WriteOnly);
    if (piece.contains("two")) QFile(seen_two).open(QIODevice::WriteOnly);
  });
  QCoro::waitFor(runner.run_command(line));
  QCOMPARE(runner.cmd_result(), QStringLiteral("one\ntwo\nthree\n"));
  QCOMPARE(pieces, QStringList({"one\n", "two\n", "three\n"}));
}

void CommandRunnerTest::streaming_sink_gets_nothing_from_a_silent_command() {
  int calls = 0;
  StreamingRunner runner([&](const QString&) { ++calls; });
  QCoro::waitFor(runner.run_command("true; echo hidden >&2"));
  QCOMPARE(calls, 0);
  QCOMPARE(runner.cmd_result(), QString());
}

// The line reaches bash unchanged: bash sees its own quoting.
void CommandRunnerTest::runs_the_line_through_bash() {
  CapturingRunner runner;
  QCoro::waitFor(runner.run_command("printf '%s|' \"$0\" 'a  b' \"$HOME\" '$HOME' \\; ; echo"));
  QCOMPARE(runner.cmd_result(), "/bin/bash|a  b|" + test_env::home() + "|$HOME|;|");
}

// Another user of the machine can read every process's command line; a credential in the
// line must not be there while the line runs.
void CommandRunnerTest::line_stays_off_every_command_line() {
  const QByteArray secret = "s3cret-token-4f1d";
  CapturingRunner runner;
  auto run = runner.run_command("sleep 0.6 # " + QString::fromLatin1(secret) + "\necho done");
  QStringList holders;
  QElapsedTimer timer;
  timer.start();
  while (!run.isReady() && timer.elapsed() < 5000) {
    holders << test_env::command_lines_holding(secret);
    QTest::qWait(20);
  }
  QVERIFY(run.isReady());
  QCOMPARE(runner.cmd_result(), QStringLiteral("done"));
  QCOMPARE(holders, QStringList());
}

// The line reaches bash on its standard input; a command that reads standard input must
// find its end there, not the rest of the line or the app's own input.
void CommandRunnerTest::commands_find_standard_input_at_its_end() {
  CapturingRunner runner;
  QElapsedTimer timer;
  timer.start();
  QCoro::waitFor(runner.run_command("n=$(cat | wc -c); echo \"read $n\"\necho after",
                                    std::chrono::seconds(5)));
  QCOMPARE(runner.cmd_result(), QStringLiteral("read 0after"));
  QCOMPARE(runner.last_run_end(), RunEnd::Exited);
  QVERIFY(timer.elapsed() < 3000);
}

// Whatever the line started (a pipeline, a subshell) ends with it, and the run reports why.
void CommandRunnerTest::deadline_and_stop_end_the_whole_group_data() {
  QTest::addColumn<bool>("stop");
  QTest::newRow("deadline") << false;
  QTest::newRow("stop") << true;
}

void CommandRunnerTest::deadline_and_stop_end_the_whole_group() {
  QFETCH(bool, stop);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString pids = folder.filePath("pids");
  StreamingRunner runner(nullptr);
  QElapsedTimer timer;
  timer.start();
  // A child that ignores SIGTERM and one in a subshell: only the group's SIGKILL gets both.
  auto run = runner.run_command("echo started; (trap '' TERM; sleep 60) & echo $! >> " +
                                    shell_quote(pids) + "; ( sleep 60 & echo $! >> " +
                                    shell_quote(pids) + "; wait ); echo never",
                                stop ? std::chrono::seconds(30) : std::chrono::milliseconds(400));
  if (stop) {
    QTRY_VERIFY(runner.cmd_result().contains("started"));
    QTRY_COMPARE(test_env::read_file(pids).count('\n'), 2);
    runner.stop();
  }
  QTRY_VERIFY_WITH_TIMEOUT(run.isReady(), 5000);
  QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
  QCOMPARE(runner.last_run_end(), stop ? RunEnd::Stopped : RunEnd::TimedOut);
  QCOMPARE(runner.cmd_result(), QStringLiteral("started\n"));
  const QList<QByteArray> children = test_env::read_file(pids).trimmed().split('\n');
  QCOMPARE(children.size(), 2);
  for (const QByteArray& pid : children)
    QTRY_VERIFY2(
        !QFile::exists("/proc/" + QString::fromLatin1(pid) + "/cmdline") ||
            test_env::read_file("/proc/" + QString::fromLatin1(pid) + "/stat").contains(") Z "),
        pid.constData());
}

// A child left running in the background when bash exits does not outlive the run.
void CommandRunnerTest::background_children_end_with_the_run() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString pid_file = folder.filePath("pid");
  CapturingRunner runner;
  QCoro::waitFor(runner.run_command("sleep 60 > /dev/null & echo $! > " + shell_quote(pid_file) +
                                    "; echo left"));
  QCOMPARE(runner.cmd_result(), QStringLiteral("left"));
  QCOMPARE(runner.last_run_end(), RunEnd::Exited);
  const QString pid = QString::fromLatin1(test_env::read_file(pid_file).trimmed());
  QVERIFY(!pid.isEmpty());
  QTRY_VERIFY(!QFile::exists("/proc/" + pid + "/cmdline") ||
              test_env::read_file("/proc/" + pid + "/stat").contains(") Z "));
}

void CommandRunnerTest::shell_quote_keeps_every_character_data() {
  QTest::addColumn<QString>("value");
  QTest::newRow("empty") << "";
  QTest::newRow("single quote") << "'";
  QTest::newRow("quotes around") << "'a'";
  QTest::newRow("the escape itself") << "'\\''";
  QTest::newRow("expansions") << "$HOME $(touch PWNED) `touch PWNED2` ${x:-y} $((1+1)) !!";
  QTest::newRow("separators") << "a; touch PWNED3 & b | c && d || e > f < g";
  QTest::newRow("backslashes and newline") << "\\ \\\\ \\n\nsecond line\\";
  QTest::newRow("double quotes and globs") << "\"*\" ? [a-z] ~ ~root #";
  QTest::newRow("non-ASCII") << QStringLiteral("Grüße ß € 例え \U0001F600");
}

void CommandRunnerTest::shell_quote_keeps_every_character() {
  QFETCH(QString, value);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  CapturingRunner runner;
  QCoro::waitFor(runner.run_command("cd " + shell_quote(folder.path()) + " && printf %s " +
                                    shell_quote(value) + " | od -An -tx1 | tr -d ' \\n'"));
  const QByteArray expected = value.toUtf8().toHex();
  QCOMPARE(runner.cmd_result().toLatin1(), expected.isEmpty() ? QByteArray() : expected);
  QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// Reads as they might come from the pipe; `text` is everything decoded, `printed` what was
// reported, finish() included.
void CommandRunnerTest::decoder_data() {
  QTest::addColumn<QList<QByteArray>>("reads");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QByteArray>("printed");

  const QByteArray grin("\xf0\x9f\x98\x80");
  const QString grin_text = QStringLiteral("\U0001F600");
  for (int cut = 1; cut < 4; ++cut)
    QTest::addRow("4-byte character cut after byte %d", cut)
        << QList<QByteArray>{"a" + grin.left(cut), grin.mid(cut) + "b"} << "a" + grin_text + "b"
        << QByteArray();
  QTest::newRow("4-byte character byte by byte")
      << QList<QByteArray>{grin.mid(0, 1), grin.mid(1, 1), grin.mid(2, 1), grin.mid(3, 1)}
      << grin_text << QByteArray();
  QTest::newRow("3-byte character cut twice")
      << QList<QByteArray>{"\xe2", "\x82", "\xac"} << QStringLiteral("€") << QByteArray();
  QTest::newRow("highest code point")
      << QList<QByteArray>{"\xf4\x8f", "\xbf\xbf"} << QStringLiteral("\U0010FFFF") << QByteArray();
  QTest::newRow("last BMP character before surrogates")
      << QList<QByteArray>{"\xed\x9f\xbf"} << QStringLiteral("\uD7FF") << QByteArray();

  const auto error = [](const QByteArray& bytes) {
    return "Error decoding data: " + bytes.toBase64() + "\n";
  };
  QTest::newRow("FF FE") << QList<QByteArray>{"\xff\xfe"} << "" << error("\xff\xfe");
  QTest::newRow("overlong slash, 2 bytes")
      << QList<QByteArray>{"\xc0\xaf"} << "" << error("\xc0\xaf");
  QTest::newRow("overlong slash, 3 bytes")
      << QList<QByteArray>{"\xe0\x80\xaf"} << "" << error("\xe0\x80\xaf");
  QTest::newRow("overlong slash, 4 bytes")
      << QList<QByteArray>{"\xf0\x80\x80\xaf"} << "" << error("\xf0\x80\x80\xaf");
  QTest::newRow("overlong, cut after the lead")
      << QList<QByteArray>{"\xe0", "\x80\xaf"} << "" << error("\xe0\x80\xaf");
  QTest::newRow("high surrogate") << QList<QByteArray>{"\xed\xa0\x80"} << ""
                                  << error("\xed\xa0\x80");
  QTest::newRow("low surrogate, cut")
      << QList<QByteArray>{"\xed", "\xbf\xbf"} << "" << error("\xed\xbf\xbf");
  QTest::newRow("past U+10FFFF") << QList<QByteArray>{"\xf4\x90\x80\x80"} << ""
                                 << error("\xf4\x90\x80\x80");
  QTest::newRow("lead F5") << QList<QByteArray>{"\xf5\x80\x80\x80"} << ""
                           << error("\xf5\x80\x80\x80");
  QTest::newRow("stray continuation byte") << QList<QByteArray>{"\x80"} << "" << error("\x80");
  QTest::newRow("lead followed by ASCII")
      << QList<QByteArray>{"ok\xc3", "x"} << "ok" << error("\xc3x");
  QTest::newRow("recovers after a bad piece")
      << QList<QByteArray>{"a", "\xff", "b"} << "ab" << error("\xff");
  QTest::newRow("incomplete at the end")
      << QList<QByteArray>{"a\xe2\x82"} << "a" << error("\xe2\x82");
  QTest::newRow("incomplete 4-byte at the end")
      << QList<QByteArray>{"a", "\xf0\x9f\x98"} << "a" << error("\xf0\x9f\x98");
}

void CommandRunnerTest::decoder() {
  QFETCH(QList<QByteArray>, reads);
  QFETCH(QString, text);
  QFETCH(QByteArray, printed);

  Utf8Pieces decoder;
  QString decoded;
  StdoutCapture capture;
  for (const QByteArray& read : reads)
    if (const std::optional<QString> piece = decoder.decode(read)) decoded += *piece;
  decoder.finish();
  const QByteArray out = capture.finish();
  QCOMPARE(decoded, text);
  QCOMPARE(out, printed);
}

QTEST_GUILESS_MAIN(CommandRunnerTest)
#include "tst_command_runner.moc"
