#include "exec/command_runner.h"

#include <qcoro/qcorosignal.h>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include "exec/utf8_pieces.h"

QByteArray bash_input(const QString& line) { return "{\n" + line.toUtf8() + "\n}\n"; }

struct ShellRun::State {
  std::unique_ptr<QProcess> process;
  qint64 group = 0;  // the process group bash leads; 0 when none runs
  RunEnd end = RunEnd::Exited;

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
};

ShellRun::ShellRun() : state_(std::make_shared<State>()) {}

ShellRun::~ShellRun() {
  if (!state_->process) return;
  state_->kill_group();
  // The run's coroutine waits for this process's signals; cutting them off first means it
  // is never resumed into an owner that no longer exists.
  state_->process->disconnect();
  state_->process->waitForFinished(1000);
}

bool ShellRun::running() const { return state_->process != nullptr; }

void ShellRun::stop() { state_->end_early(RunEnd::Stopped); }

QCoro::Task<RunEnd> ShellRun::run(QString line, std::chrono::milliseconds deadline,
                                  std::function<void(const QString&)> store) {
  const std::shared_ptr<State> state = state_;
  state->end = RunEnd::Exited;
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

  Utf8Pieces decoder;
  const auto drain = [&process, &decoder, &store] {
    const QByteArray read = process.readAllStandardOutput();
    if (read.isEmpty()) return;
    const std::optional<QString> piece = decoder.decode(read);
    if (piece && !piece->isEmpty()) store(*piece);
  };
  QObject::connect(&process, &QProcess::readyReadStandardOutput, &process, drain);

  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &process,
                   [state] { state->end_early(RunEnd::TimedOut); });

  process.start(QIODevice::ReadWrite);
  if (!process.waitForStarted(-1)) {
    state->process.reset();
    co_return RunEnd::NotStarted;
  }
  state->group = process.processId();
  process.write(bash_input(line));
  process.closeWriteChannel();
  timer.start(deadline);

  co_await qCoro(&process, &QProcess::finished);

  timer.stop();
  // Output still in the pipe when bash exited belongs to this run too.
  drain();
  decoder.finish();
  // Whatever bash left running in the background goes with it.
  state->kill_group();
  state->group = 0;
  const RunEnd end = state->end;
  // Deleted later: this coroutine was resumed from one of the process's own signals. The
  // output handler refers to this frame, which ends now.
  process.disconnect();
  state->process.release()->deleteLater();
  co_return end;
}

QCoro::Task<> CapturingRunner::run_command(QString line, std::chrono::milliseconds deadline) {
  printed_ = false;
  output_.clear();
  end_ = co_await shell_.run(std::move(line), deadline, [this](const QString& piece) {
    // Line feeds go piece by piece, so the result grows in place as in the streaming form.
    if (!printed_) cmd_result_.clear();
    printed_ = true;
    output_ += piece;
    QString text = piece;
    cmd_result_ += text.remove('\n');
  });
}

StreamingRunner::StreamingRunner(std::function<void(const QString&)> sink)
    : sink_(std::move(sink)) {}

QCoro::Task<> StreamingRunner::run_command(QString line, std::chrono::milliseconds deadline) {
  printed_ = false;
  end_ = co_await shell_.run(std::move(line), deadline, [this](const QString& piece) {
    // Grown in place: copying all that came before at each piece would make long output
    // cost time in the square of its length.
    if (!printed_) cmd_result_.clear();
    printed_ = true;
    if (sink_) sink_(piece);
    cmd_result_ += piece;
  });
}
