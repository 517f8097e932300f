// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Not a test: the wall time of an agent run over 20 enabled records against a run over one,
// with the address unchanged (every record skips) and changed (every record sends), real
// bash and curl against the local HTTPS provider.
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "agent_process.h"
#include "https_fixture.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "settings/records.h"
#include "test_env.h"
#include "update/run_record.h"

namespace {

const QByteArray kAddress = "203.0.113.7";
constexpr int kRecords = 20;
// Five providers of one reply language, four records each.
const char* const kProviders[] = {"Dyn", "Google", "Hurricane Electric", "NoIp", "Strato"};

double median(QList<double> values) {
  std::sort(values.begin(), values.end());
  return values.isEmpty() ? 0 : values[values.size() / 2];
}

struct Setup {
  QList<Record> records;
  QList<QString> hosts;
};

// The records in the preferences, each with its script; the others switched off.
Setup keep_records(const HostProfile& profile, int count) {
  RecordsStore store(Defaults::standard());
  for (const Record& record : store.list())
    if (!record.id.isEmpty()) store.remove(record.id);
  // Ids start again at 2, so that each test knows its records' files.
  Defaults::standard().remove(QStringLiteral("Records/NextId"));
  Setup setup;
  for (int i = 0; i < count; ++i) {
    const Provider* provider = find_provider(kProviders[i % 5]);
    Record record;
    record.provider = QString::fromLatin1(provider->identifier);
    record.hostname = QStringLiteral("r%1.example").arg(i);
    if (i == 0)
      record = *store.update(record).record;
    else
      record = *store.add(record).record;
    const QString host = QString::fromLatin1(provider->host);
    test_env::write_file(profile.for_record(record.id).agent_script_path(),
                         "curl -4 -s -g --connect-timeout 5 --max-time 10 -A 'Quorbit bench' "
                         "'https://u:p@" +
                             host.toLatin1() +
                             "/nic/update?hostname=" + record.hostname.toLatin1() + '\'');
    setup.records << record;
    setup.hosts << host;
  }
  return setup;
}

// Every record's provider accepted `accepted` a minute ago.
bool recorded(const HostProfile& profile, const Setup& setup, const QByteArray& accepted) {
  for (const Record& record : setup.records)
    if (!record_update(profile.for_record(record.id), QDateTime::currentDateTime().addSecs(-60),
                       accepted, "good " + accepted, ReplyJudgement::Verdict::Success,
                       record.provider))
      return false;
  return true;
}

struct Figures {
  double skip = 0;
  double send = 0;
};

Figures measure(LocalProvider& provider, const HostProfile& profile, int count, int runs) {
  const Setup setup = keep_records(profile, count);
  QList<double> skips, sends;
  for (int run = 0; run < runs; ++run) {
    if (!recorded(profile, setup, kAddress)) return {};
    provider.requests.clear();
    QElapsedTimer clock;
    clock.start();
    const agent_process::Ran skipped = agent_process::run(QDateTime::currentSecsSinceEpoch());
    skips << double(clock.nsecsElapsed()) / 1e6;
    for (const LocalProvider::Request& request : provider.requests)
      if (!provider.for_address(request)) {
        std::fprintf(stderr, "a run that should skip sent: %s", skipped.printed.toUtf8().data());
        return {};
      }
    // The provider held another address: every record sends.
    if (!recorded(profile, setup, "198.51.100.23")) return {};
    provider.requests.clear();
    clock.restart();
    const agent_process::Ran sent = agent_process::run(QDateTime::currentSecsSinceEpoch());
    sends << double(clock.nsecsElapsed()) / 1e6;
    int requests = 0;
    for (const LocalProvider::Request& request : provider.requests)
      requests += !provider.for_address(request);
    if (requests != count || sent.exit_code != 0) {
      std::fprintf(stderr, "%d requests for %d records: %s", requests, count,
                   sent.printed.toUtf8().data());
      return {};
    }
  }
  return {median(skips), median(sends)};
}

}  // namespace

int main(int argc, char* argv[]) {
  test_env::isolate();
  QCoreApplication application(argc, argv);
  const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 9;
  QTemporaryDir work;
  const std::unique_ptr<LocalProvider> provider = https_fixture::start(work.path(), kAddress);
  if (!provider) return 1;
  provider->responder = [](const LocalProvider::Request&) {
    return std::optional(LocalProvider::Response{200, "good " + kAddress});
  };
  const HostProfile profile =
      HostProfile::for_os(HostProfile::Os::Linux, HostProfile::process_environment());
  const Figures one = measure(*provider, profile, 1, runs);
  const Figures many = measure(*provider, profile, kRecords, runs);
  if (one.skip == 0 || many.skip == 0) return 1;
  std::printf(
      "nothing changed:  1 record %.1f ms, %d records %.1f ms (%.2f x)\n"
      "address changed:  1 record %.1f ms, %d records %.1f ms (%.2f x), one request each\n",
      one.skip, kRecords, many.skip, many.skip / one.skip, one.send, kRecords, many.send,
      many.send / one.send);
  return 0;
}
