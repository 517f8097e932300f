// Runs one shell command line and keeps what it printed on standard output.
#pragma once

#include <QString>
#include <functional>

// What the window controllers and the domain code see of a runner.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Blocks until the command has exited and its output is stored. A run that prints
  // nothing leaves cmd_result as it was.
  virtual void run_command(const QString& line) = 0;
  virtual const QString& cmd_result() const = 0;
  // Whether the most recent run printed anything, so a caller can tell a silent
  // command from one that printed what the one before it printed.
  virtual bool last_run_printed() const = 0;
};

// Starts /bin/bash -c LINE with standard input and standard error left as the app's own,
// and hands each decoded piece of standard output to `store`, in order, on the calling
// thread. While the child runs, events other than user input are served, so windows
// repaint but no second action can start.
void run_shell(const QString& line, const std::function<void(const QString&)>& store);

// Keeps the output with every line feed removed: a reply or an address as one string.
class CapturingRunner : public CommandRunner {
 public:
  void run_command(const QString& line) override;
  const QString& cmd_result() const override { return cmd_result_; }
  bool last_run_printed() const override { return printed_; }

 private:
  QString cmd_result_;
  bool printed_ = false;
};

// Keeps the output as printed and passes each piece on as it arrives, for live views.
class StreamingRunner : public CommandRunner {
 public:
  explicit StreamingRunner(std::function<void(const QString&)> sink);
  void run_command(const QString& line) override;
  const QString& cmd_result() const override { return cmd_result_; }
  bool last_run_printed() const override { return printed_; }

 private:
  std::function<void(const QString&)> sink_;
  QString cmd_result_;
  bool printed_ = false;
};
