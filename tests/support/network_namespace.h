// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Network tests in namespaces of their own (root only): the test's own namespace, and a
// second one across a veth pair where a stand-in router or Debian's miniupnpd runs.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace network_namespace {

// Moves the process into a new network namespace; errno when it may not (0 on success).
// From initMain(), before any thread: later threads inherit the calling thread's namespace.
int enter();
// Why a test that needs its own namespace skips, for `error` from enter().
QString skip_reason(int error);
// Runs a program to its end; false, with what it said in the log, when it failed.
bool run(const QString& program, const QStringList& arguments);

}  // namespace network_namespace

// The host on the other side of the link: a namespace held by a sleeping process, joined
// to this one by a veth pair (quorbit0 here, router0 there), both up with their loopback.
// Its packets reach this namespace as another host's would.
class LinkedHost {
 public:
  LinkedHost() = default;
  ~LinkedHost();
  LinkedHost(const LinkedHost&) = delete;
  LinkedHost& operator=(const LinkedHost&) = delete;

  // Makes the namespace and the pair; false when any step failed.
  bool start();
  // Runs `program` with `arguments` inside the other namespace, to its end.
  bool run(const QString& program, const QStringList& arguments) const;
  // The same with `ip`.
  bool ip(const QStringList& arguments) const { return run(QStringLiteral("ip"), arguments); }
  // The command line prefix that runs a program inside it (for a QProcess of the test's).
  QStringList enter() const;

 private:
  QProcess holder_;
};

// Waits until `process` has printed `ready` (it must print on a channel it reads); false
// when it ended first or 10 s passed, with what it said in the log.
bool wait_for_output(QProcess& process, const QByteArray& ready);

// Debian's miniupnpd as the router on `host`: its outside a second veth pair there (wan0,
// with `external`/24 on it), its inside router0, NAT-PMP and UPnP on, the rules of Debian's
// example file. Its configuration goes into `folder`. True once it listens.
bool start_miniupnpd(const LinkedHost& host, QProcess& daemon, const QString& folder,
                     const QString& external);
