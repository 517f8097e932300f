// Shared test helpers: an isolated home, a scripted runner and an alert recorder.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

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

}  // namespace test_env

// Answers command lines from a table and records what ran. A line with no entry
// prints nothing, so cmd_result keeps its value, as with a real silent command.
class ScriptedRunner : public CommandRunner {
 public:
  void run_command(const QString& line) override;
  const QString& cmd_result() const override { return cmd_result_; }
  bool last_run_printed() const override { return printed_; }

  // Output as the command would print it; line feeds are removed like the real runner.
  QHash<QString, QString> outputs;
  QStringList ran;

 private:
  QString cmd_result_;
  bool printed_ = false;
};
