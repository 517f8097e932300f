// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "test_env.h"

#include "platform/next_timeout.h"
#include "probe/address_sources.h"
#include "probe/router_address.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace test_env {

namespace {
QTemporaryDir* folder = nullptr;
}

QString isolate() {
  if (!folder) {
    folder = new QTemporaryDir();
    const QString root = folder->path();
    const auto make = [&](const char* variable, const QString& relative, bool private_folder) {
      const QString path = root + relative;
      QDir().mkpath(path);
      if (private_folder)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
      qputenv(variable, path.toUtf8());
    };
    make("HOME", "/home", false);
    make("XDG_CONFIG_HOME", "/home/.config", false);
    make("XDG_DATA_HOME", "/home/.local/share", false);
    make("XDG_STATE_HOME", "/home/.local/state", false);
    make("XDG_CACHE_HOME", "/home/.cache", false);
    make("XDG_RUNTIME_DIR", "/runtime", true);
    // Marks every process this test starts, so a check for leftovers sees its own and not
    // those of a suite running beside it.
    qputenv("QUORBIT_TEST_RUN", QByteArray::number(QCoreApplication::applicationPid()));
    // Never reach a real session bus or keyring from a test; the one suite that runs its
    // own private bus and keyring says so with QUORBIT_KEEP_BUS=1.
    if (qgetenv("QUORBIT_KEEP_BUS") != "1")
      qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root + "/no-bus").toUtf8());
    // The machine's own interfaces (a VPN in 100.64.0.0/10, say) say nothing about the
    // line a test plays; a suite that plays a shared line says so.
    replace_local_addresses([] { return QStringList{}; });
    // Nor does the machine's router: no test asks it; a suite that plays a router says so.
    replace_router_query([]() -> QCoro::Task<RouterReport> { co_return RouterReport{}; });
  }
  return folder->path();
}

QString home() { return isolate() + "/home"; }

void use_stub_tools() {
  const QByteArray path = qgetenv("PATH");
  if (!path.startsWith(QUORBIT_FIXTURES_BIN ":"))
    qputenv("PATH", QByteArray(QUORBIT_FIXTURES_BIN ":") + path);
}

bool write_file(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray read_file(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int mode_of(const QString& path) {
  struct stat info {};
  if (stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
  return info.st_mode & 07777;
}

QStringList command_lines_holding(const QByteArray& text) {
  QStringList found;
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool numeric = false;
    pid.toInt(&numeric);
    if (!numeric) continue;
    QByteArray line = read_file(proc.filePath(pid + "/cmdline"));
    line.replace('\0', ' ');
    if (line.contains(text)) found << pid + ": " + QString::fromUtf8(line);
  }
  return found;
}

QStringList own_command_lines_holding(const QByteArray& text) {
  const QByteArray mark = "QUORBIT_TEST_RUN=" + qgetenv("QUORBIT_TEST_RUN");
  QStringList found;
  for (const QString& line : command_lines_holding(text)) {
    const QString pid = line.section(':', 0, 0);
    const QList<QByteArray> environment = read_file("/proc/" + pid + "/environ").split('\0');
    if (environment.contains(mark)) found << line;
  }
  return found;
}

QString trusted_fetch(const QString& address) {
  const QString trimmed = address.trimmed();
  return trimmed.isEmpty() ? QString() : "trusted\t" + trimmed + "\t2\n";
}

}  // namespace test_env

ScriptedRunner::ScriptedRunner() : gate_(new QTimer) { gate_->setSingleShot(true); }

ScriptedRunner::~ScriptedRunner() { delete gate_; }

QCoro::Task<RunResult> ScriptedRunner::execute(QString line, std::chrono::milliseconds deadline) {
  ran << line;
  deadlines_given << deadline;
  if (held.contains(line)) {
    running_ = true;
    held_end_ = RunEnd::Exited;
    co_await NextTimeout(gate_);
    running_ = false;
    if (held_end_ != RunEnd::Exited) {
      ends << held_end_;
      co_return RunResult{held_end_, -1, {}};
    }
  }
  ends << RunEnd::Exited;
  co_return RunResult{RunEnd::Exited, exit_codes.value(line, 0), outputs.value(line)};
}

void ScriptedRunner::end_run() {
  if (!running_) return;
  held_end_ = RunEnd::Stopped;
  gate_->start(0);
}

void ScriptedRunner::release() {
  if (running_) gate_->start(0);
}
