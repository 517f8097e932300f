// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs one shell command line and returns what it printed on standard output.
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

// How a run ended.
enum class RunEnd {
  Exited,      // bash ended by itself
  TimedOut,    // the deadline passed; the process group was ended
  Stopped,     // stop() was called (or the runner went away); the process group was ended
  NotStarted,  // bash could not be started
};

// What one run gives back. Nothing of it stays behind in the runner.
struct RunResult {
  RunEnd end = RunEnd::Exited;
  // Bash's exit status when end is Exited (the status of the line's last command, so a
  // line ending in curl reports curl's own error numbers); -1 otherwise.
  int exit_code = -1;
  // Everything the run printed on standard output, line feeds kept; "" when it printed
  // nothing. A reply is judged by its words, and lines run together would join the words
  // at their ends ("4good").
  QString output;
};

// The output as one string, every line feed removed: an address or a key read from a
// command that ends its answer with a line feed.
QString without_line_feeds(QString output);

// What `bash -s` reads for a line: the line in braces, so that bash reads it whole before
// it runs any of it and a command that reads standard input finds its end instead of the
// rest of the line. Handed over on standard input, the line shows in no process list.
QByteArray bash_input(const QString& line);

// What the window controllers and the domain code see of a runner. A run is a coroutine:
// `co_await runner.run(line)` resumes with the run's result once bash has exited (or was
// ended), while the event loop keeps serving the windows.
//
// A stop sticks: once stop() is asked, the run going now ends and every later run returns
// Stopped at once without starting bash, until allow_runs(). An action (see the window's
// action gate) allows runs when it begins and again when it ends, so a Stop, a window's
// close or a quit covers every step the action still had before it, alerts included.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // The line reaches bash on its standard input, never as an argument, so nothing it
  // holds shows in any process's command line. One run at a time: callers never overlap
  // runs on one runner.
  QCoro::Task<RunResult> run(QString line, std::chrono::milliseconds deadline = deadlines::network);
  // Ends the running command's whole process group at once (its run resumes with
  // Stopped) and refuses every later run until allow_runs().
  void stop();
  bool stopped() const { return stopped_; }
  void allow_runs() { stopped_ = false; }
  virtual bool running() const = 0;

 protected:
  // One run of a line; only called while runs are allowed.
  virtual QCoro::Task<RunResult> execute(QString line, std::chrono::milliseconds deadline) = 0;
  // Ends the run going now, if there is one.
  virtual void end_run() = 0;

 private:
  bool stopped_ = false;
};

// One shell run: bash in a process group of its own. Resumes when bash has exited and its
// pipe is drained, or when the deadline passed or `stop` was asked for (then the whole group
// is killed first). Standard error stays the app's own. With a sink, each decoded piece of
// output is handed to it on the main thread as it arrives, in order.
//
// A ShellRun destroyed while its run goes on ends the group and cancels the deadline, and
// the awaiting coroutine resumes with Stopped from the event loop (after its owner is gone:
// a caller that may outlive its object checks a QPointer or the Stopped end first).
class ShellRun {
 public:
  using Sink = std::function<void(const QString&)>;
  ShellRun();
  ~ShellRun();
  QCoro::Task<RunResult> run(QString line, std::chrono::milliseconds deadline, Sink sink = {});
  bool running() const;
  void stop();

 private:
  struct State;
  struct Finished;
  std::shared_ptr<State> state_;
};

// Returns the output whole; nothing is shown while it runs.
class CapturingRunner : public CommandRunner {
 public:
  bool running() const override { return shell_.running(); }

 protected:
  QCoro::Task<RunResult> execute(QString line, std::chrono::milliseconds deadline) override;
  void end_run() override { shell_.stop(); }

 private:
  ShellRun shell_;
};

// Also passes each piece on as it arrives, for live views.
class StreamingRunner : public CommandRunner {
 public:
  explicit StreamingRunner(ShellRun::Sink sink);
  bool running() const override { return shell_.running(); }

 protected:
  QCoro::Task<RunResult> execute(QString line, std::chrono::milliseconds deadline) override;
  void end_run() override { shell_.stop(); }

 private:
  ShellRun shell_;
  ShellRun::Sink sink_;
};
