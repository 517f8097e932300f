// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Not a test: what an address check costs when the router answers and the first internet
// source agrees, against the same check without a router. Root only: it makes its own
// network namespace with Debian's miniupnpd as the default gateway, and the internet's
// sources are the local HTTPS provider (real curl) and the dig stand-in.
//
//   router_benchmark [CHECKS]   (10 by default)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "exec/command_runner.h"
#include "https_fixture.h"
#include "network_namespace.h"
#include "probe/address_sources.h"
#include "probe/router_address.h"
#include "test_env.h"

namespace {

const QByteArray kAddress = "100.128.0.7";

double median(QList<double> values) {
  std::sort(values.begin(), values.end());
  return values.isEmpty() ? 0 : values[values.size() / 2];
}

struct Cost {
  double milliseconds = 0;
  double internet_requests = 0;  // sources asked per check
  double web_requests = 0;       // of them, HTTPS requests at the stand-in
  int router_confirmed = 0;      // checks the router confirmed
};

Cost measure(LocalProvider& provider, int checks) {
  QList<double> times;
  QList<double> asked;
  QList<double> web;
  Cost cost;
  for (int i = 0; i < checks; ++i) {
    provider.requests.clear();
    CapturingRunner runner;
    QElapsedTimer clock;
    clock.start();
    const AddressFetch fetch = QCoro::waitFor(fetch_public_address(runner));
    times << double(clock.elapsed());
    asked << double(fetch.answers.size());
    web << double(provider.requests.size());
    if (fetch.address != QString::fromLatin1(kAddress))
      std::fprintf(stderr, "check %d found \"%s\"\n", i, qPrintable(fetch.address));
    if (fetch.router_confirmed) ++cost.router_confirmed;
  }
  cost.milliseconds = median(times);
  cost.internet_requests = median(asked);
  cost.web_requests = median(web);
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread: later threads inherit the namespace of the one that made it.
  const int error = network_namespace::enter();
  QCoreApplication app(argc, argv);
  if (error != 0) {
    std::fprintf(stderr, "%s\n", qPrintable(network_namespace::skip_reason(error)));
    return 1;
  }
  const int checks = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
  test_env::isolate();
  replace_router_query([] { return ask_default_gateway(); });
  QTemporaryDir work;
  LinkedHost host;
  QProcess router;
  if (!host.start() || !host.ip({"address", "add", "192.0.2.1/24", "dev", "router0"}) ||
      !network_namespace::run("ip", {"address", "add", "192.0.2.2/24", "dev", "quorbit0"}) ||
      !start_miniupnpd(host, router, work.path(), QString::fromLatin1(kAddress))) {
    std::fprintf(stderr, "the namespace's network or miniupnpd did not come up\n");
    return 1;
  }
  const std::unique_ptr<LocalProvider> provider = https_fixture::start(work.path(), kAddress);
  if (!provider) return 1;
  const QString hosts = work.path() + "/dns-hosts";
  test_env::write_file(hosts, "myip.opendns.com\t" + kAddress + "\nwhoami.cloudflare\t" + kAddress +
                                  "\no-o.myaddr.l.google.com\t" + kAddress + '\n');
  qputenv("QUORBIT_STUB_HOSTS", QFile::encodeName(hosts));

  // Warm: the first curl and bash of a run load their libraries.
  measure(*provider, 1);
  const Cost without = measure(*provider, checks);
  network_namespace::run("ip", {"route", "add", "default", "via", "192.0.2.1"});
  QList<double> router_times;
  for (int i = 0; i < checks; ++i) {
    QElapsedTimer clock;
    clock.start();
    QCoro::waitFor(ask_router());
    router_times << double(clock.elapsed());
  }
  const Cost with = measure(*provider, checks);
  network_namespace::run("ip", {"route", "del", "default"});

  std::printf("address checks, %d each, medians; every source answers %s\n", checks,
              kAddress.constData());
  std::printf("%-34s %10s %16s %14s %16s\n", "", "time", "internet asked", "of them HTTPS",
              "router confirmed");
  std::printf("%-34s %7.0f ms %16.0f %14.0f %16s\n", "no default gateway", without.milliseconds,
              without.internet_requests, without.web_requests, "-");
  std::printf("%-34s %7.0f ms %16.0f %14.0f %13d/%d\n", "miniupnpd as gateway (NAT-PMP+UPnP)",
              with.milliseconds, with.internet_requests, with.web_requests, with.router_confirmed,
              checks);
  std::printf("the router's question alone: %.0f ms\n", median(router_times));
  router.terminate();
  router.waitForFinished(3000);
  return 0;
}
