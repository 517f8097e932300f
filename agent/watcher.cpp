// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/watcher.h"

#include <cstdio>

#include "agent/agent_notices.h"
#include "agent/natpmp_listener.h"
#include "agent/netlink_address_source.h"
#include "agent/resume_source.h"
#include "agent/watcher_status.h"
#include "exec/command_runner.h"
#include "platform/host_profile.h"

namespace {

void print(const QString& line, FILE* stream) {
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
  std::fflush(stream);
}

qint64 milliseconds(const QProcessEnvironment& environment, const char* name, qint64 fallback) {
  const QString text = environment.value(QString::fromLatin1(name));
  if (text.isEmpty()) return fallback;
  for (const QChar c : text)
    if (c < u'0' || c > u'9') return fallback;
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  // A day at most: a larger figure is a slip, and the sum with the clock stays small.
  return ok && value <= 24 * 60 * 60 * 1000 ? value : fallback;
}

}  // namespace

RunDebouncer::Limits watcher_limits(const QProcessEnvironment& environment) {
  RunDebouncer::Limits limits;
  limits.quiet_ms = milliseconds(environment, "QUORBIT_WATCHER_QUIET_MS", limits.quiet_ms);
  limits.spacing_ms = milliseconds(environment, "QUORBIT_WATCHER_SPACING_MS", limits.spacing_ms);
  return limits;
}

Watcher::Watcher(CommandRunner& runner, const HostProfile& profile, RunDebouncer::Limits limits,
                 QObject* parent)
    : QObject(parent), runner_(runner), profile_(profile), debouncer_(limits) {
  clock_.start();
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &Watcher::due);
}

QStringList Watcher::start() {
  QStringList lacking;
  auto* addresses = new NetlinkAddressSource(this);
  connect(addresses, &NetlinkAddressSource::changed, this,
          [this] { happened("addresses changed"); });
  if (const QString failed = addresses->open(); !failed.isEmpty()) {
    lacking << "not watching the addresses: " + failed;
    lacking_sources_ << watcher_source::kAddresses;
  } else
    watching_ << QStringLiteral("the addresses");
  auto* resume = new ResumeSource(this);
  connect(resume, &ResumeSource::resumed, this, [this] { happened("woke from sleep"); });
  if (const QString failed = resume->open(); !failed.isEmpty()) {
    lacking << "not watching for wake from sleep: " + failed;
    lacking_sources_ << watcher_source::kWake;
  } else
    watching_ << QStringLiteral("wake from sleep");
  auto* router = new NatPmpListener(QStringLiteral("/proc/net/route"), this);
  connect(router, &NatPmpListener::announced, this,
          [this] { happened("the router announced an address"); });
  if (const QString failed = router->open(); !failed.isEmpty()) {
    lacking << "not listening for the router's announcements: " + failed;
    lacking_sources_ << watcher_source::kRouter;
  } else
    watching_ << QStringLiteral("the router's announcements");
  return lacking;
}

void Watcher::happened(const char* what) {
  const QString reason = QString::fromLatin1(what);
  if (!reasons_.contains(reason)) reasons_ << reason;
  debouncer_.event(clock_.elapsed());
  schedule();
}

void Watcher::schedule() {
  // A run under way reschedules when it ends.
  if (running_) return;
  const std::optional<qint64> at = debouncer_.due();
  if (!at) return;
  timer_.start(std::chrono::milliseconds(qMax<qint64>(0, *at - clock_.elapsed())));
}

void Watcher::due() {
  if (running_) return;
  if (!debouncer_.take(clock_.elapsed())) {
    schedule();
    return;
  }
  run();
}

QCoro::Task<> Watcher::run() {
  running_ = true;
  print("starting a run: " + reasons_.join(QStringLiteral(", ")), stdout);
  reasons_.clear();
  // The service manager answers when the run has ended (or at once where it already runs:
  // the start joins the run under way).
  const RunResult started = co_await runner_.run(run_now_line(profile_), std::chrono::minutes(6));
  const int status = started.end == RunEnd::Exited ? started.exit_code : -1;
  if (status != 0)
    print("the agent's run ended with systemctl status " + QString::number(status) +
              " (the agent's own line says why)",
          stderr);
  running_ = false;
  emit ran(status);
  schedule();
}
