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

// Sets up network namespaces and runs programs in them. enter() takes the calling process out of
// the machine's network and should come first, since LinkedHost::start() makes its links in
// whatever namespace the caller is in. start() keeps a second namespace alive through a sleeping
// process, and commands reach it through the nsenter prefix from LinkedHost::enter().
// start_miniupnpd() needs a host that has been started, and uses wait_for_output() to know when
// the daemon is ready.
int enter() { return ::unshare(CLONE_NEWNET) == 0 ? 0 : errno; }

QString skip_reason(int error) {
  return "needs a network namespace of its own, which only root may make here (unshare: " +
         QString::fromLocal8Bit(strerror(error)) + ")";
}

bool run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  // Also false when the program could not be started or is still running after 30 seconds.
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
  // The namespace lasts only while something uses it, so ending the sleeper lets the kernel remove
  // it along with the veth pair. A daemon still running inside would keep it alive.
  holder_.kill();
  holder_.waitForFinished();
}

QStringList LinkedHost::enter() const {
  // Valid only while the holder runs. unshare replaces itself with sleep, so this process ID is
  // the sleeper's own.
  return {"nsenter", "-t", QString::number(holder_.processId()), "-n"};
}

bool LinkedHost::run(const QString& program, const QStringList& arguments) const {
  // For ip({"link", "show"}) and holder 4711 the whole command is "nsenter -t 4711 -n ip link
  // show"; QProcess wants its first word apart.
  QStringList command = enter() << program << arguments;
  const QString first = command.takeFirst();
  return network_namespace::run(first, command);
}

bool LinkedHost::start() {
  // The sleep also limits the host's life: after 600 seconds there is no process left for nsenter
  // to enter through.
  holder_.start(QStringLiteral("unshare"), {"--net", "--", "sleep", "600"});
  if (!holder_.waitForStarted()) return false;
  // The namespace exists once the process's differs from this one's.
  const QString own = QFile::symLinkTarget(QStringLiteral("/proc/self/ns/net"));
  // waitForStarted() may return before unshare has switched namespaces. Moving router0 that early
  // would leave it on this side.
  const QString theirs = "/proc/" + QString::number(holder_.processId()) + "/ns/net";
  QElapsedTimer waited;
  waited.start();
  while (QFile::symLinkTarget(theirs) == own) {
    if (waited.elapsed() > 5000) return false;
    QThread::msleep(20);
  }
  using network_namespace::run;
  // The order matters: both ends are made here, router0 is moved, and only then brought up inside,
  // because a link goes down when it changes namespace. The first failure stops the chain.
  return run("ip", {"link", "set", "lo", "up"}) &&
         run("ip", {"link", "add", "quorbit0", "type", "veth", "peer", "name", "router0"}) &&
         run("ip", {"link", "set", "router0", "netns", QString::number(holder_.processId())}) &&
         ip({"link", "set", "lo", "up"}) && ip({"link", "set", "router0", "up"}) &&
         run("ip", {"link", "set", "quorbit0", "up"});
}

bool wait_for_output(QProcess& process, const QByteArray& ready) {
  QByteArray said;
  QElapsedTimer waited;
  waited.start();
  // Searches all output so far, so text split over two reads is still found, and a process that
  // printed it and then ended counts as ready.
  while (!said.contains(ready)) {
    if (waited.elapsed() > 10000 || process.state() == QProcess::NotRunning) {
      qWarning().noquote() << process.program() << "did not start:" << said;
      return false;
    }
    // The short wait lets the time limit and the process state be checked again even when nothing
    // is printed.
    process.waitForReadyRead(200);
    said += process.readAll();
  }
  return true;
}

bool start_miniupnpd(const LinkedHost& host, QProcess& daemon, const QString& folder,
                     const QString& external) {
  // Made once, kept for the next start.
  QProcess look;
  QStringList show = host.enter() << "ip"
                                  << "link"
                                  << "show"
                                  << "wan0";
  look.start(show.takeFirst(), show);
  // ip exits with an error when wan0 does not exist, which is how a first start is told from a
  // later one.
  const bool made = look.waitForFinished(10000) && look.exitCode() == 0;
  if (!made && !(host.ip({"link", "add", "wan0", "type", "veth", "peer", "name", "wan1"}) &&
                 host.ip({"link", "set", "wan0", "up"}) && host.ip({"link", "set", "wan1", "up"})))
    return false;
  // Removes the address of an earlier start, so a restart with another external address leaves
  // just the new one.
  if (!host.ip({"address", "flush", "dev", "wan0"}) ||
      !host.ip({"address", "add", external + "/24", "dev", "wan0"}))
    return false;
  // As Debian's debconf questions would set ext_ifname and listening_ip.
  QFile configuration(folder + "/miniupnpd.conf");
  if (!configuration.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      configuration.write("ext_ifname=wan0\n"
                          "listening_ip=router0\n"
                          "http_port=0\n"
                          "enable_natpmp=yes\n"
                          "enable_upnp=yes\n"
                          "secure_mode=yes\n"
                          "system_uptime=yes\n"
                          "uuid=3a4b5c6d-1111-2222-3333-444455556666\n"
                          "allow 1024-65535 192.0.2.0/24 1024-65535\n"
                          "deny 0-65535 0.0.0.0/0 0-65535\n") < 0)
    return false;
  // Flushes the buffered text to disk before the daemon reads it.
  configuration.close();
  QStringList command = host.enter() << "/usr/sbin/miniupnpd"
                                     << "-f" << configuration.fileName() << "-d"
                                     << "-P" << folder + "/miniupnpd.pid";
  // In the foreground it says everything on standard error.
  daemon.setProcessChannelMode(QProcess::MergedChannels);
  daemon.start(command.takeFirst(), command);
  return wait_for_output(daemon, "Listening for NAT-PMP/PCP traffic on port 5351");
}
