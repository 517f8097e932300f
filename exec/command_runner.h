// Runs one shell command line and keeps what it printed on standard output.
#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// How long a command may run before its whole process group is ended. Every run has
// one: a tool's own limits are the first net, this is the last.
namespace deadlines {
// A step of the main window that talks to the network (curl has its own 10 s connect
// and 30 s total limits inside this).
inline constexpr std::chrono::milliseconds network{std::chrono::seconds(45)};
// Local work: the service manager, file copies.
inline constexpr std::chrono::milliseconds local{std::chrono::seconds(30)};
// A lookup in the tools window; the window's Stop button ends one sooner.
inline constexpr std::chrono::milliseconds lookup{std::chrono::minutes(3)};
}  // namespace deadlines

// How the most recent run ended.
enum class RunEnd {
  Exited,      // bash ended by itself
  TimedOut,    // the deadline passed; the process group was ended
  Stopped,     // stop() was called; the process group was ended
  NotStarted,  // bash could not be started
};

// What `bash -s` reads for a line: the line in braces, so that bash reads it whole before
// it runs any of it and a command that reads standard input finds its end instead of the
// rest of the line. Handed over on standard input, the line shows in no process list.
QByteArray bash_input(const QString& line);

// What the window controllers and the domain code see of a runner. A run is a coroutine:
// `co_await runner.run_command(line)` resumes once bash has exited (or was ended) and its
// output is stored, while the event loop keeps serving the windows.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // The line reaches bash on its standard input, never as an argument, so nothing it
  // holds shows in any process's command line. A run that prints nothing leaves
  // cmd_result as it was. One run at a time: callers never overlap runs on one runner.
  virtual QCoro::Task<> run_command(QString line,
                                    std::chrono::milliseconds deadline = deadlines::network) = 0;
  virtual const QString& cmd_result() const = 0;
  // Whether the most recent run printed anything, so a caller can tell a silent
  // command from one that printed what the one before it printed.
  virtual bool last_run_printed() const = 0;
  virtual RunEnd last_run_end() const = 0;
  // What the most recent run printed, line feeds kept; "" when it printed nothing. A
  // reply is judged by its words, and lines run together would join the words at their
  // ends ("4good").
  virtual const QString& last_output() const = 0;
  virtual bool running() const = 0;
  // Ends the running command's whole process group at once; the pending run then
  // resumes with RunEnd::Stopped. Nothing happens when no command runs.
  virtual void stop() = 0;
};

// One shell run: bash in a process group of its own, each decoded piece of standard output
// handed to `store` in order on the main thread. Resumes when bash has exited and its pipe
// is drained, or when the deadline passed or `stop` was asked for (then the whole group is
// killed first). Standard error stays the app's own.
class ShellRun {
 public:
  ShellRun();
  ~ShellRun();  // ends the process group of a run still going
  QCoro::Task<RunEnd> run(QString line, std::chrono::milliseconds deadline,
                          std::function<void(const QString&)> store);
  bool running() const;
  void stop();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Keeps the output with every line feed removed: a reply or an address as one string.
class CapturingRunner : public CommandRunner {
 public:
  QCoro::Task<> run_command(QString line,
                            std::chrono::milliseconds deadline = deadlines::network) override;
  const QString& cmd_result() const override { return cmd_result_; }
  bool last_run_printed() const override { return printed_; }
  RunEnd last_run_end() const override { return end_; }
  const QString& last_output() const override { return output_; }
  bool running() const override { return shell_.running(); }
  void stop() override { shell_.stop(); }

 private:
  ShellRun shell_;
  QString cmd_result_;
  QString output_;
  bool printed_ = false;
  RunEnd end_ = RunEnd::Exited;
};

// Keeps the output as printed and passes each piece on as it arrives, for live views.
class StreamingRunner : public CommandRunner {
 public:
  explicit StreamingRunner(std::function<void(const QString&)> sink);
  QCoro::Task<> run_command(QString line,
                            std::chrono::milliseconds deadline = deadlines::network) override;
  const QString& cmd_result() const override { return cmd_result_; }
  bool last_run_printed() const override { return printed_; }
  RunEnd last_run_end() const override { return end_; }
  const QString& last_output() const override { return printed_ ? cmd_result_ : nothing_; }
  bool running() const override { return shell_.running(); }
  void stop() override { shell_.stop(); }

 private:
  ShellRun shell_;
  std::function<void(const QString&)> sink_;
  const QString nothing_;
  QString cmd_result_;
  bool printed_ = false;
  RunEnd end_ = RunEnd::Exited;
};
