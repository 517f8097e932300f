// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Shared test helpers: an isolated home, a scripted runner and an alert recorder.
#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "exec/command_runner.h"

namespace test_env {

// Points HOME, the XDG folders and the settings at a fresh temporary folder that lives
// until the process ends. Call it from initMain(), before the application object exists.
QString isolate();
// The folder isolate() made.
QString home();
// Puts the stub tools first on PATH.
void use_stub_tools();
// Writes a file, creating its folders; false on failure.
bool write_file(const QString& path, const QByteArray& bytes);
QByteArray read_file(const QString& path);
// The permission bits of a file (as in chmod), or -1 when it does not exist.
int mode_of(const QString& path);
// The command lines ("PID: arguments joined by spaces") of every process now running
// whose arguments hold `text`; what every user of the machine can read.
QStringList command_lines_holding(const QByteArray& text);
// The same, of the processes this test started (and theirs, orphaned or not).
QStringList own_command_lines_holding(const QByteArray& text);

// What the address program prints when two sources agreed on `address` (blanks and line
// feeds around it dropped); nothing for an empty address, as when the fetch printed
// nothing at all.
QString trusted_fetch(const QString& address);

}  // namespace test_env

// Answers command lines from a table and records what ran. A line with no entry prints
// nothing. A line in `held` stays running until release() or stop(), so a test can act
// during a run.
class ScriptedRunner : public CommandRunner {
 public:
  ScriptedRunner();
  ~ScriptedRunner() override;
  bool running() const override { return running_; }
  // Lets the held line that runs now end as if it had exited.
  void release();

  // Output as the command would print it, and its exit status (0 when not given).
  QHash<QString, QString> outputs;
  QHash<QString, int> exit_codes;
  QSet<QString> held;
  QStringList ran;
  QList<std::chrono::milliseconds> deadlines_given;
  // How each run ended, in order.
  QList<RunEnd> ends;

 protected:
  QCoro::Task<RunResult> execute(QString line, std::chrono::milliseconds deadline) override;
  void end_run() override;

 private:
  bool running_ = false;
  RunEnd held_end_ = RunEnd::Exited;
  QTimer* gate_;
};
