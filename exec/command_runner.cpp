// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "exec/command_runner.h"

#include <QProcess>
#include <QTimer>
#include <coroutine>
#include <utility>

#include <signal.h>
#include <unistd.h>

#include "exec/utf8_pieces.h"

QByteArray bash_input(const QString& line) { return "{\n" + line.toUtf8() + "\n}\n"; }

QString without_line_feeds(QString output) { return output.remove('\n'); }

QCoro::Task<RunResult> CommandRunner::run(QString line, std::chrono::milliseconds deadline) {
  if (stopped_) co_return RunResult{RunEnd::Stopped, -1, {}};
  co_return co_await execute(std::move(line), deadline);
}

void CommandRunner::stop() {
  stopped_ = true;
  end_run();
}

struct ShellRun::State {
  std::unique_ptr<QProcess> process;  // null when no run goes on
  std::unique_ptr<QTimer> deadline;
  qint64 group = 0;  // the process group bash leads; 0 when none runs
  RunEnd end = RunEnd::Exited;
  int exit_code = -1;
  Sink sink;
  Utf8Pieces decoder;
  // The output is kept as checked bytes and decoded once at the end: one copy, and half
  // the size of the text for ASCII. With a sink each piece is decoded for it too; the text
  // kept for the result is not grown piece by piece beside the view's own copy (a long
  // ping held twice as text, reallocated as it grew, cost time beyond its length).
  QByteArray bytes;
  QString text;
  bool finished = false;
  std::coroutine_handle<> waiter;

  // SIGKILL to the whole group: curl, ping or a pipeline's members end with bash, and
  // nothing they started outlives the run.
  void kill_group() {
    if (group > 0) ::kill(static_cast<pid_t>(-group), SIGKILL);
  }
  void end_early(RunEnd why) {
    if (!process || end != RunEnd::Exited) return;
    end = why;
    kill_group();
  }
  void drain() {
    const QByteArray read = process->readAllStandardOutput();
    if (read.isEmpty()) return;
    const std::optional<QByteArray> valid = decoder.take(read);
    if (!valid || valid->isEmpty()) return;
    // Grown in place: copying all that came before at each piece would make long output
    // cost time in the square of its length.
    bytes += *valid;
    if (sink) sink(QString::fromUtf8(*valid));
  }
  // Lets go of the process and the deadline; the caller's coroutine resumes with the result.
  void close(bool from_destructor) {
    deadline.reset();
    decoder.finish();
    // Whatever bash left running in the background goes with it.
    kill_group();
    group = 0;
    text = QString::fromUtf8(bytes);
    bytes = QByteArray();
    // Deleted later: this may run inside one of the process's own signals.
    process->disconnect();
    process.release()->deleteLater();
    finished = true;
    if (!waiter) return;
    const std::coroutine_handle<> resumed = std::exchange(waiter, {});
    if (!from_destructor) {
      resumed.resume();
      return;
    }
    // Not inside the destructor: the coroutine may belong to the object being destroyed,
    // and by the next turn of the event loop its QPointers know that it is gone.
    QTimer::singleShot(0, [resumed] { resumed.resume(); });
  }
  void exited(int code, QProcess::ExitStatus status) {
    // Output still in the pipe when bash exited belongs to this run too.
    drain();
    if (end == RunEnd::Exited && status == QProcess::NormalExit) exit_code = code;
    close(false);
  }
};

struct ShellRun::Finished {
  State* state;
  bool await_ready() const noexcept { return state->finished; }
  void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
  void await_resume() const noexcept {}
};

ShellRun::ShellRun() : state_(std::make_shared<State>()) {}

ShellRun::~ShellRun() {
  if (!state_->process) return;
  state_->end = RunEnd::Stopped;
  state_->kill_group();
  state_->process->disconnect();
  // Reaped here, so that no process of a run that is gone is left as a zombie.
  state_->process->waitForFinished(1000);
  state_->close(true);
}

bool ShellRun::running() const { return state_->process != nullptr; }

void ShellRun::stop() { state_->end_early(RunEnd::Stopped); }

QCoro::Task<RunResult> ShellRun::run(QString line, std::chrono::milliseconds deadline, Sink sink) {
  // The frame keeps the state: a ShellRun destroyed meanwhile resumes this with Stopped.
  const std::shared_ptr<State> state = state_;
  state->end = RunEnd::Exited;
  state->exit_code = -1;
  state->sink = std::move(sink);
  state->decoder = Utf8Pieces();
  state->bytes = QByteArray();
  state->text = QString();
  state->finished = false;
  state->process = std::make_unique<QProcess>();
  QProcess& process = *state->process;
  // "-s": the commands come from standard input. A line given as an argument would show
  // in /proc/<pid>/cmdline, readable by every user of the machine, with whatever
  // credential it carries.
  process.setProgram(QStringLiteral("/bin/bash"));
  process.setArguments({QStringLiteral("-s")});
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // A group of its own, so a deadline or a Stop can end bash and everything it started.
  process.setChildProcessModifier([] { ::setpgid(0, 0); });
  State* raw = state.get();
  QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, [raw] { raw->drain(); });
  QObject::connect(&process, &QProcess::finished, &process,
                   [raw](int code, QProcess::ExitStatus status) { raw->exited(code, status); });

  state->deadline = std::make_unique<QTimer>();
  state->deadline->setSingleShot(true);
  QObject::connect(state->deadline.get(), &QTimer::timeout, state->deadline.get(),
                   [raw] { raw->end_early(RunEnd::TimedOut); });

  process.start(QIODevice::ReadWrite);
  if (!process.waitForStarted(-1)) {
    state->process.reset();
    state->deadline.reset();
    co_return RunResult{RunEnd::NotStarted, -1, {}};
  }
  state->group = process.processId();
  process.write(bash_input(line));
  process.closeWriteChannel();
  state->deadline->start(deadline);

  co_await Finished{state.get()};
  RunResult result{state->end, state->exit_code, std::move(state->text)};
  state->text = QString();
  state->sink = nullptr;
  co_return result;
}

QCoro::Task<RunResult> CapturingRunner::execute(QString line, std::chrono::milliseconds deadline) {
  return shell_.run(std::move(line), deadline);
}

StreamingRunner::StreamingRunner(ShellRun::Sink sink) : sink_(std::move(sink)) {}

QCoro::Task<RunResult> StreamingRunner::execute(QString line, std::chrono::milliseconds deadline) {
  // Without a sink of its own nothing is shown; the sink still marks this as the streaming
  // form, which keeps each piece as text.
  ShellRun::Sink sink = sink_ ? sink_ : [](const QString&) {};
  return shell_.run(std::move(line), deadline, std::move(sink));
}
