// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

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
  // Points descriptor 1 at a temporary file, so that everything written there, through stdio or
  // straight to the descriptor, is caught until restore() runs.
  StdoutCapture() {
    // Text still buffered from before the capture must leave now, or a later flush would put it in
    // the temporary file.
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    file_ = std::tmpfile();
    dup2(fileno(file_), STDOUT_FILENO);
  }
  // Covers a test that leaves before finish(); after finish() it changes nothing, as restore()
  // acts once.
  ~StdoutCapture() { restore(); }

  // Restores first, because that flushes the last buffered text into the file. The redirected
  // descriptor shares its offset with file_, which therefore stands at the end of what was
  // written: without the rewind the loop would read nothing.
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
    // Must come before dup2: flushed later, the captured text still in the buffer would go to the
    // real standard output and be missing from the result.
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    saved_ = -1;
  }

  // The descriptor of the real standard output while the capture is on, and -1 once it is
  // restored, which makes a second restore() a no-op.
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

// The text the shell loop over `seq 0 19999` prints in runs_data(); the two must stay in step. It
// comes to 648,890 bytes (88,890 digits and 28 other bytes on each of 20,000 lines), far more than
// the 64 KiB a Linux pipe holds by default.
QString large_output() {
  QString text;
  for (int i = 0; i < 20000; ++i) text += QString::number(i) + " abcdefghijklmnopqrstuvwxyz\n";
  return text;
}

}  // namespace

// Qt Test calls each private slot as a test, except that a slot ending in _data fills the table
// for the slot of the same name, which then runs once per row and reads its columns with QFETCH.
// Most tests wait on real processes, so their time limits are set well apart: what a correct run
// needs, then the test's limit, then the length of the sleep that a failure would sit through.
class CommandRunnerTest : public QObject {
  Q_OBJECT

 public:
  // Qt Test calls this before it creates the application object, so the environment is set up
  // before Qt or a child process reads it. It has to be static, as no test object exists yet.
  static void initMain() { test_env::isolate(); }

 private slots:
  void runs_data();
  void runs();
  void each_run_gives_its_own_output();
  void stop_holds_until_runs_are_allowed();
  void runner_destroyed_mid_run_resumes_with_stopped();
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

// Each row runs `line` once per form on a fresh runner, and checks the result and
// everything the app printed on its own standard output during the run.
void CommandRunnerTest::runs_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("output");
  QTest::addColumn<int>("exit_code");
  QTest::addColumn<QByteArray>("printed");

  QTest::newRow("hello") << "echo hello"
                         << "hello\n"
                         << 0 << QByteArray();
  QTest::newRow("a then b") << "echo a; echo b"
                            << "a\nb\n"
                            << 0 << QByteArray();
  // The doubled backslashes leave the escapes for bash's printf to interpret, so the CR is made by
  // the command and not by the C++ literal.
  QTest::newRow("CR LF keeps the CR") << "printf 'a\\r\\n'"
                                      << "a\r\n"
                                      << 0 << QByteArray();
  QTest::newRow("no output") << "true"
                             << "" << 0 << QByteArray();
  // The substitution yields an empty string, so the single line feed comes from echo alone.
  QTest::newRow("wrapped empty command") << "check=$( true ); echo \"$check\""
                                         << "\n"
                                         << 0 << QByteArray();
  // Standard error must show up neither in the result nor on the app's standard output, hence both
  // columns are empty.
  QTest::newRow("standard error only") << "echo oops >&2; echo more oops 1>&2"
                                       << "" << 0 << QByteArray();
  QTest::newRow("pieces with pauses")
      << "printf 'one\\n'; sleep 0.2; printf 'two\\n'; sleep 0.2; printf three"
      << "one\ntwo\nthree" << 0 << QByteArray();
  QTest::newRow("bytes FF FE") << "printf '\\xff\\xfe'"
                               << "" << 0 << QByteArray("Error decoding data: //4=\n");
  // One bad byte drops the whole piece, the valid "ok" included: the report is the Base64 of all
  // three bytes, 6F 6B FF.
  QTest::newRow("valid text with an invalid byte in one piece")
      << "printf 'ok\\xff'"
      << "" << 0 << QByteArray("Error decoding data: b2v/\n");
  // The pauses make the three prints arrive as separate reads, so only the middle one is lost and
  // decoding goes on with "b".
  QTest::newRow("undecodable piece between good ones")
      << "printf 'a\\n'; sleep 0.2; printf '\\xc0\\xaf'; sleep 0.2; printf 'b\\n'"
      << "a\nb\n"
      << 0 << QByteArray("Error decoding data: wK8=\n");
  // C3 alone is a valid start, so it is held back without a report until A4 completes the
  // character.
  QTest::newRow("character split by a pause") << "printf '\\xc3'; sleep 0.2; printf '\\xa4\\n'"
                                              << QStringLiteral("ä\n") << 0 << QByteArray();
  QTest::newRow("four-byte character split twice")
      << "printf 'x\\xf0\\x9f'; sleep 0.2; printf '\\x98'; sleep 0.2; printf '\\x80y'"
      << QStringLiteral("x\U0001F600y") << 0 << QByteArray();
  // E2 82 are two of the three bytes of a character. Unlike an invalid byte, they don't cost the
  // "a" before them; they are reported once the run ends and no more can come.
  QTest::newRow("character still incomplete at the end")
      << "printf 'a\\xe2\\x82'"
      << "a" << 0 << QByteArray("Error decoding data: 4oI=\n");
  QTest::newRow("exit right after printing") << "printf x; exit 3"
                                             << "x" << 3 << QByteArray();
  // The output is larger than the pipe, so bash can exit with the tail still unread; that tail
  // must be in the result all the same.
  QTest::newRow("exit while a large output is in the pipe")
      << "for i in $(seq 0 19999); do echo \"$i abcdefghijklmnopqrstuvwxyz\"; done; exit 0"
      << large_output() << 0 << QByteArray();
  QTest::newRow("non-zero exit with text") << "echo 'badauth'; exit 1"
                                           << "badauth\n"
                                           << 1 << QByteArray();
  // 127 is the shell's own status for a command it cannot find; its message on standard error is
  // discarded.
  QTest::newRow("command not found") << "no-such-command-quorbit 2>/dev/null"
                                     << "" << 127 << QByteArray();
  // The status of the line's last command: a failing curl's own number reaches the caller.
  QTest::newRow("last command's status") << "false; (exit 7)"
                                         << "" << 7 << QByteArray();
  QTest::newRow("non-ASCII text") << "echo 'Grüße – 例え'" << QStringLiteral("Grüße – 例え\n") << 0
                                  << QByteArray();
}

// Runs the row through both forms, which must agree on output, status and reports. No deadline is
// passed, so the runner's default applies.
void CommandRunnerTest::runs() {
  QFETCH(QString, line);
  QFETCH(QString, output);
  QFETCH(int, exit_code);
  QFETCH(QByteArray, printed);

  {
    CapturingRunner runner;
    StdoutCapture capture;
    const RunResult result = QCoro::waitFor(runner.run(line));
    // The capture ends before the first QCOMPARE, because Qt Test writes its own failure messages
    // to standard output by default and they would be swallowed.
    const QByteArray out = capture.finish();
    QCOMPARE(result.output, output);
    QCOMPARE(result.end, RunEnd::Exited);
    QCOMPARE(result.exit_code, exit_code);
    QCOMPARE(out, printed);
  }
  {
    // Declared before the runner, so that the string the sink refers to outlives it.
    QString shown;
    StreamingRunner runner([&](const QString& piece) { shown += piece; });
    StdoutCapture capture;
    const RunResult result = QCoro::waitFor(runner.run(line));
    const QByteArray out = capture.finish();
    QCOMPARE(result.output, output);
    QCOMPARE(result.exit_code, exit_code);
    QCOMPARE(out, printed);
    // The view gains exactly what the run printed.
    QCOMPARE(shown, output);
  }
}

// Nothing of one run reaches the next: a silent command after a talkative one gives "".
void CommandRunnerTest::each_run_gives_its_own_output() {
  // One runner serves all three runs on purpose: a fresh one each time could not show output
  // carried over.
  CapturingRunner runner;
  QCOMPARE(QCoro::waitFor(runner.run("echo previous")).output, QStringLiteral("previous\n"));
  QCOMPARE(QCoro::waitFor(runner.run("true")).output, QString());
  QCOMPARE(without_line_feeds(QCoro::waitFor(runner.run("echo 203.0.113.7")).output),
           QStringLiteral("203.0.113.7"));
}

// A stop covers the rest of an action: the run going now ends, and no later run starts
// bash until runs are allowed again, also when nothing ran at the moment of the stop.
void CommandRunnerTest::stop_holds_until_runs_are_allowed() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  // The file shows whether bash ran the line at all, which an empty output alone would not prove.
  const QString marker = folder.filePath("ran");
  CapturingRunner runner;
  auto first = runner.run("sleep 30", std::chrono::seconds(30));
  // Spins the event loop until the run is going, so that the stop meets a live command; the case
  // with nothing running comes at the end.
  QTRY_VERIFY(runner.running());
  runner.stop();
  // Five seconds is far below the 30 of both the sleep and the deadline, so only the stop can end
  // the run in time.
  QTRY_VERIFY_WITH_TIMEOUT(first.isReady(), 5000);
  QCOMPARE(QCoro::waitFor(std::move(first)).end, RunEnd::Stopped);

  const RunResult later = QCoro::waitFor(runner.run("touch " + shell_quote(marker) + "; echo x"));
  QCOMPARE(later.end, RunEnd::Stopped);
  QCOMPARE(later.output, QString());
  QVERIFY(!QFile::exists(marker));

  runner.allow_runs();
  QCOMPARE(QCoro::waitFor(runner.run("touch " + shell_quote(marker) + "; echo x")).output,
           QStringLiteral("x\n"));
  QVERIFY(QFile::exists(marker));
  // Clears the trace of the allowed run, or the last check would find the old file.
  QFile::remove(marker);

  runner.stop();  // nothing runs now
  QCOMPARE(QCoro::waitFor(runner.run("touch " + shell_quote(marker))).end, RunEnd::Stopped);
  QVERIFY(!QFile::exists(marker));
}

// A runner that goes away while its command runs ends the command and lets the coroutine
// that awaited it go on with Stopped; its deadline, long past by then, changes nothing.
void CommandRunnerTest::runner_destroyed_mid_run_resumes_with_stopped() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString pid_file = folder.filePath("pid");
  // Held by pointer so that the runner can be destroyed while the coroutine still waits on it.
  auto runner = std::make_unique<CapturingRunner>();
  std::optional<RunResult> got;
  // Captures nothing, since a coroutine's captures live in the lambda object and not in its frame.
  // The line is taken by value so that the frame owns it; the runner is a reference that dies
  // during the wait and must not be touched after co_await.
  const auto await_run = [](CommandRunner& awaited, QString line,
                            std::optional<RunResult>& result) -> QCoro::Task<> {
    result = co_await awaited.run(std::move(line), std::chrono::milliseconds(300));
  };
  // The task starts at once, without being awaited. `exec` replaces bash with sleep under the same
  // process id, so the id written by `echo $$` is that of the process that has to die.
  QCoro::Task<> waiting = await_run(
      *runner, "echo $$ > " + shell_quote(pid_file) + "; echo started; exec sleep 60", got);
  QTRY_VERIFY(!test_env::read_file(pid_file).isEmpty());
  const QString pid = QString::fromLatin1(test_env::read_file(pid_file).trimmed());
  runner.reset();
  QTRY_VERIFY_WITH_TIMEOUT(waiting.isReady(), 2000);
  QVERIFY(got);
  QCOMPARE(got->end, RunEnd::Stopped);
  QCOMPARE(got->exit_code, -1);
  QCOMPARE(got->output, QStringLiteral("started\n"));
  // A killed process that its parent has not yet collected still has a /proc entry, with state Z
  // after the name in parentheses; that counts as ended. There is no retry here, so the command
  // must be dead by the time the coroutine has resumed.
  QVERIFY(!QFile::exists("/proc/" + pid + "/cmdline") ||
          test_env::read_file("/proc/" + pid + "/stat").contains(") Z "));
  QTest::qWait(500);  // past the deadline
  QCOMPARE(got->end, RunEnd::Stopped);
}

// The command prints a piece, then waits (bounded, so a fault fails instead of hanging)
// until the sink has seen that piece; only a sink called while the command still runs
// lets it go on.
void CommandRunnerTest::streaming_sink_sees_each_piece_before_the_command_ends() {
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString seen_one = folder.filePath("seen-one");
  const QString seen_two = folder.filePath("seen-two");
  // Builds a shell loop that polls for the file at most 200 times, 0.05 s apart, so some 10 s, and
  // then prints `next` or "timed-out". Both values go into one arg() call, so a "%2" inside the
  // path would not be replaced in turn.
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
    // Opening for writing creates the file, and the temporary QFile closes it at once; its
    // existence is the signal the shell loop waits for.
    if (piece.contains("one")) QFile(seen_one).open(QIODevice::WriteOnly);
    if (piece.contains("two")) QFile(seen_two).open(QIODevice::WriteOnly);
  });
  const RunResult result = QCoro::waitFor(runner.run(line));
  QCOMPARE(result.output, QStringLiteral("one\ntwo\nthree\n"));
  // The pieces cannot merge, as each is printed only after the sink has handled the one before, so
  // the exact list can be compared.
  QCOMPARE(pieces, QStringList({"one\n", "two\n", "three\n"}));
}

// Counts calls instead of collecting text, so that a call with an empty piece would be noticed
// too.
void CommandRunnerTest::streaming_sink_gets_nothing_from_a_silent_command() {
  int calls = 0;
  StreamingRunner runner([&](const QString&) { ++calls; });
  const RunResult result = QCoro::waitFor(runner.run("true; echo hidden >&2"));
  QCOMPARE(calls, 0);
  QCOMPARE(result.output, QString());
}

// The line reaches bash unchanged: bash sees its own quoting.
void CommandRunnerTest::runs_the_line_through_bash() {
  // printf repeats its format for each of the five arguments, which gives one field each: the
  // shell's name, two spaces kept, HOME expanded in double quotes, left alone in single quotes,
  // and an escaped semicolon.
  CapturingRunner runner;
  const RunResult result =
      QCoro::waitFor(runner.run("printf '%s|' \"$0\" 'a  b' \"$HOME\" '$HOME' \\; ; echo"));
  QCOMPARE(result.output, "/bin/bash|a  b|" + test_env::home() + "|$HOME|;|\n");
}

// Another user of the machine can read every process's command line; a credential in the
// line must not be there while the line runs.
void CommandRunnerTest::line_stays_off_every_command_line() {
  const QByteArray secret = "s3cret-token-4f1d";
  CapturingRunner runner;
  // The secret sits in a shell comment, so no command receives it as an argument; it could be
  // found only if the line itself were passed on a command line. The 0.6 s sleep leaves time for
  // many polls 20 ms apart.
  auto run = runner.run("sleep 0.6 # " + QString::fromLatin1(secret) + "\necho done");
  QStringList holders;
  QElapsedTimer timer;
  timer.start();
  while (!run.isReady() && timer.elapsed() < 5000) {
    holders << test_env::command_lines_holding(secret);
    // Also runs the event loop, without which the run could not finish.
    QTest::qWait(20);
  }
  QVERIFY(run.isReady());
  QCOMPARE(QCoro::waitFor(std::move(run)).output, QStringLiteral("done\n"));
  QCOMPARE(holders, QStringList());
}

// The line reaches bash on its standard input; a command that reads standard input must
// find its end there, not the rest of the line or the app's own input.
void CommandRunnerTest::commands_find_standard_input_at_its_end() {
  // If cat got the rest of the input it would swallow `echo after` and count its bytes; a count of
  // 0 followed by "after" rules that out.
  CapturingRunner runner;
  QElapsedTimer timer;
  timer.start();
  const RunResult result = QCoro::waitFor(
      runner.run("n=$(cat | wc -c); echo \"read $n\"\necho after", std::chrono::seconds(5)));
  QCOMPARE(result.output, QStringLiteral("read 0\nafter\n"));
  QCOMPARE(result.end, RunEnd::Exited);
  // Well under the 5 s deadline: a cat left waiting for input would end only there.
  QVERIFY(timer.elapsed() < 3000);
}

// Whatever the line started (a pipeline, a subshell) ends with it, and the run reports why.
void CommandRunnerTest::deadline_and_stop_end_the_whole_group_data() {
  QTest::addColumn<bool>("stop");
  QTest::newRow("deadline") << false;
  QTest::newRow("stop") << true;
}

// The two children each write a process id to the file, so that the test can check them after the
// run has ended. "never" in the output would mean that the line went on after its subshell was
// killed.
void CommandRunnerTest::deadline_and_stop_end_the_whole_group() {
  QFETCH(bool, stop);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  const QString pids = folder.filePath("pids");
  QString shown;
  StreamingRunner runner([&](const QString& piece) { shown += piece; });
  QElapsedTimer timer;
  timer.start();
  // A child that ignores SIGTERM and one in a subshell: only the group's SIGKILL gets both.
  auto run =
      runner.run("echo started; (trap '' TERM; sleep 60) & echo $! >> " + shell_quote(pids) +
                     "; ( sleep 60 & echo $! >> " + shell_quote(pids) + "; wait ); echo never",
                 stop ? std::chrono::seconds(30) : std::chrono::milliseconds(400));
  if (stop) {
    QTRY_VERIFY(shown.contains("started"));
    // Both ids must be on file before the stop, or a child might be killed before it is recorded
    // and the count below would fail.
    QTRY_COMPARE(test_env::read_file(pids).count('\n'), 2);
    runner.stop();
  }
  QTRY_VERIFY_WITH_TIMEOUT(run.isReady(), 5000);
  QVERIFY2(timer.elapsed() < 4000, qPrintable(QString::number(timer.elapsed())));
  const RunResult result = QCoro::waitFor(std::move(run));
  QCOMPARE(result.end, stop ? RunEnd::Stopped : RunEnd::TimedOut);
  QCOMPARE(result.exit_code, -1);
  QCOMPARE(result.output, QStringLiteral("started\n"));
  // Without trimming, the final line feed would add an empty third entry.
  const QList<QByteArray> children = test_env::read_file(pids).trimmed().split('\n');
  QCOMPARE(children.size(), 2);
  // Retried, since a killed process may take a moment to go; one in state Z counts as ended.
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
  // The child's output goes to /dev/null so that it does not hold the output pipe open: the run
  // ends because bash exits, and the child must be ended separately.
  const RunResult result = QCoro::waitFor(
      runner.run("sleep 60 > /dev/null & echo $! > " + shell_quote(pid_file) + "; echo left"));
  QCOMPARE(result.output, QStringLiteral("left\n"));
  QCOMPARE(result.end, RunEnd::Exited);
  const QString pid = QString::fromLatin1(test_env::read_file(pid_file).trimmed());
  // With an empty id the path below would name no process and the check would pass without testing
  // anything.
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
  // If quoting failed, these touch commands would leave files in the test's folder, where the
  // listing at the end finds them.
  QTest::newRow("expansions") << "$HOME $(touch PWNED) `touch PWNED2` ${x:-y} $((1+1)) !!";
  QTest::newRow("separators") << "a; touch PWNED3 & b | c && d || e > f < g";
  // The trailing backslash would escape whatever follows it if it were not quoted.
  QTest::newRow("backslashes and newline") << "\\ \\\\ \\n\nsecond line\\";
  QTest::newRow("double quotes and globs") << "\"*\" ? [a-z] ~ ~root #";
  QTest::newRow("non-ASCII") << QStringLiteral("Grüße ß € 例え \U0001F600");
}

void CommandRunnerTest::shell_quote_keeps_every_character() {
  QFETCH(QString, value);
  QTemporaryDir folder;
  QVERIFY(folder.isValid());
  CapturingRunner runner;
  // Works inside the empty folder and sends the value back as hex, so that line feeds, quotes and
  // non-ASCII text compare byte by byte: a single quote comes back as 27. tr removes the spacing
  // od adds, to match toHex().
  const RunResult result =
      QCoro::waitFor(runner.run("cd " + shell_quote(folder.path()) + " && printf %s " +
                                shell_quote(value) + " | od -An -tx1 | tr -d ' \\n'"));
  const QByteArray expected = value.toUtf8().toHex();
  QCOMPARE(result.output.toLatin1(), expected.isEmpty() ? QByteArray() : expected);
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
  // Covers each inner boundary of the four bytes. With cut 2 the reads are "a" F0 9F and then 98
  // 80 "b".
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
  // ED also leads the surrogates, which start at ED A0, so the second byte has to decide: 9F is
  // still allowed.
  QTest::newRow("last BMP character before surrogates")
      << QList<QByteArray>{"\xed\x9f\xbf"} << QStringLiteral("\uD7FF") << QByteArray();

  // The expected report, built from the bytes of the whole rejected piece, including any held over
  // from the read before.
  const auto error = [](const QByteArray& bytes) {
    return "Error decoding data: " + bytes.toBase64() + "\n";
  };
  QTest::newRow("FF FE") << QList<QByteArray>{"\xff\xfe"} << "" << error("\xff\xfe");
  // C0 AF carries the value 2F, a slash, in two bytes where one is enough; UTF-8 allows only the
  // shortest form. The next two rows stretch it to three and four.
  QTest::newRow("overlong slash, 2 bytes")
      << QList<QByteArray>{"\xc0\xaf"} << "" << error("\xc0\xaf");
  QTest::newRow("overlong slash, 3 bytes")
      << QList<QByteArray>{"\xe0\x80\xaf"} << "" << error("\xe0\x80\xaf");
  QTest::newRow("overlong slash, 4 bytes")
      << QList<QByteArray>{"\xf0\x80\x80\xaf"} << "" << error("\xf0\x80\x80\xaf");
  // E0 alone may still begin a valid character, so it is held; the report then has all three bytes
  // and not just the second read.
  QTest::newRow("overlong, cut after the lead")
      << QList<QByteArray>{"\xe0", "\x80\xaf"} << "" << error("\xe0\x80\xaf");
  QTest::newRow("high surrogate") << QList<QByteArray>{"\xed\xa0\x80"} << ""
                                  << error("\xed\xa0\x80");
  QTest::newRow("low surrogate, cut")
      << QList<QByteArray>{"\xed", "\xbf\xbf"} << "" << error("\xed\xbf\xbf");
  // These bytes would encode U+110000, one past the last code point.
  QTest::newRow("past U+10FFFF") << QList<QByteArray>{"\xf4\x90\x80\x80"} << ""
                                 << error("\xf4\x90\x80\x80");
  QTest::newRow("lead F5") << QList<QByteArray>{"\xf5\x80\x80\x80"} << ""
                           << error("\xf5\x80\x80\x80");
  QTest::newRow("stray continuation byte") << QList<QByteArray>{"\x80"} << "" << error("\x80");
  // "ok" is delivered with the first read and C3 is held. The x cannot continue it, so both bytes
  // are reported and the x is lost with them.
  QTest::newRow("lead followed by ASCII")
      << QList<QByteArray>{"ok\xc3", "x"} << "ok" << error("\xc3x");
  QTest::newRow("recovers after a bad piece")
      << QList<QByteArray>{"a", "\xff", "b"} << "ab" << error("\xff");
  QTest::newRow("incomplete at the end")
      << QList<QByteArray>{"a\xe2\x82"} << "a" << error("\xe2\x82");
  // Long runs of ASCII are checked eight bytes at a time; a fault anywhere in such a run,
  // the last byte of a run of eight included, still counts.
  QTest::newRow("bad byte ending a run of eight")
      << QList<QByteArray>{"abcdefg\xffijklmnop"} << "" << error("abcdefg\xffijklmnop");
  QTest::newRow("bad byte after long ASCII") << QList<QByteArray>{"0123456789abcdefghij\xc0\xaf"}
                                             << "" << error("0123456789abcdefghij\xc0\xaf");
  // The held bytes must be joined with the next read before its ASCII run is checked. The second
  // literal is split because "\xac0" would otherwise read the digits as part of the escape.
  QTest::newRow("character cut after long ASCII")
      << QList<QByteArray>{"0123456789abcdef\xe2\x82",
                           "\xac"
                           "0123456789abcdef"}
      << QStringLiteral("0123456789abcdef€0123456789abcdef") << QByteArray();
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
  // A read may yield no value, in which case nothing is added and decoding goes on with the next.
  for (const QByteArray& read : reads)
    if (const std::optional<QString> piece = decoder.decode(read)) decoded += *piece;
  // Reports a character still incomplete, so it has to run while the capture is on.
  decoder.finish();
  const QByteArray out = capture.finish();
  QCOMPARE(decoded, text);
  QCOMPARE(out, printed);
}

// Gives the tests a QCoreApplication, whose event loop the processes need, without requiring a
// display.
QTEST_GUILESS_MAIN(CommandRunnerTest)
#include "tst_command_runner.moc"
