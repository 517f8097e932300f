// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "network_namespace.h"

#include <sched.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QtDebug>
#include <cerrno>
#include <cstring>

namespace network_namespace {

int enter() { return ::unshare(CLONE_NEWNET) == 0 ? 0 : errno; }

QString skip_reason(int error) {
  return "needs a network namespace of its own, which only root may make here (unshare: " +
         QString::fromLocal8Bit(strerror(error)) + ")";
}

bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    qWarning().noquote() << program << arguments.join(' ')
                         << "failed:" << QString::fromLocal8Bit(process.readAll());
    return false;
  }
  return true;
}

}  // namespace network_namespace

LinkedHost::~LinkedHost() {
  holder_.kill();
  holder_.waitForFinished();
}

QStringList LinkedHost::enter() const {
  return {"nsenter", "-t", QString::number(holder_.processId()), "-n"};
}

bool LinkedHost::run(const QString& program, const QStringList& arguments) const {
  QStringList command = enter() << program << arguments;
  const QString first = command.takeFirst();
  return network_namespace::run(first, command);
}

bool LinkedHost::start() {
  holder_.start(QStringLiteral("unshare"), {"--net", "--", "sleep", "600"});
  if (!holder_.waitForStarted()) return false;
  // The namespace exists once the process's differs from this one's.
  const QString own = QFile::symLinkTarget(QStringLiteral("/proc/self/ns/net"));
  const QString theirs = "/proc/" + QString::number(holder_.processId()) + "/ns/net";
  QElapsedTimer waited;
  waited.start();
  while (QFile::symLinkTarget(theirs) == own) {
    if (waited.elapsed() > 5000) return false;
    QThread::msleep(20);
  }
  using network_namespace::run;
  return run("ip", {"link", "set", "lo", "up"}) &&
         run("ip", {"link", "add", "quorbit0", "type", "veth", "peer", "name", "router0"}) &&
         run("ip", {"link", "set", "router0", "netns", QString::number(holder_.processId())}) &&
         ip({"link", "set", "lo", "up"}) && ip({"link", "set", "router0", "up"}) &&
         run("ip", {"link", "set", "quorbit0", "up"});
}
