#include "exec/command_runner.h"

#include <QEventLoop>
#include <QProcess>

#include "exec/utf8_pieces.h"

void run_shell(const QString& line, const std::function<void(const QString&)>& store) {
  QProcess process;
  process.setProgram(QStringLiteral("/bin/bash"));
  process.setArguments({QStringLiteral("-c"), line});
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setInputChannelMode(QProcess::ForwardedInputChannel);

  Utf8Pieces decoder;
  const auto drain = [&] {
    const QByteArray read = process.readAllStandardOutput();
    if (read.isEmpty()) return;
    const std::optional<QString> piece = decoder.decode(read);
    if (piece && !piece->isEmpty()) store(*piece);
  };

  QEventLoop loop;
  QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, drain);
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  process.start(QIODevice::ReadOnly);
  if (process.waitForStarted(-1) && process.state() != QProcess::NotRunning)
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  // Output still in the pipe when the child exited belongs to this run too.
  drain();
  decoder.finish();
}

void CapturingRunner::run_command(const QString& line) {
  printed_ = false;
  run_shell(line, [&](const QString& piece) {
    // Line feeds go piece by piece, so the result grows in place as in the streaming form.
    if (!printed_) cmd_result_.clear();
    printed_ = true;
    QString text = piece;
    cmd_result_ += text.remove('\n');
  });
}

StreamingRunner::StreamingRunner(std::function<void(const QString&)> sink)
    : sink_(std::move(sink)) {}

void StreamingRunner::run_command(const QString& line) {
  printed_ = false;
  run_shell(line, [&](const QString& piece) {
    // Grown in place: copying all that came before at each piece would make long output
    // cost time in the square of its length.
    if (!printed_) cmd_result_.clear();
    printed_ = true;
    if (sink_) sink_(piece);
    cmd_result_ += piece;
  });
}
