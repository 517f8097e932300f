// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "probe/router_address.h"

#include <qcoro/qcorofuture.h>

#include <QFuture>
#include <QPromise>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "probe/default_gateway.h"
#include "probe/ip_text.h"
#include "probe/natpmp_request.h"
#include "probe/upnp_request.h"

namespace {

using Clock = std::chrono::steady_clock;

// Holds the query in use, built on the first call and handed out by reference so that
// replace_router_query can swap it. The lambda supplies ask_default_gateway's default arguments,
// which a std::function without parameters cannot carry.
RouterQuery& router_query() {
  static RouterQuery query = [] { return ask_default_gateway(); };
  return query;
}

// The address the answers that named one agree on, and its verdict.
std::optional<std::pair<QString, AnswerVerdict>> named(const QList<RouterAnswer>& answers) {
  std::optional<std::pair<QString, AnswerVerdict>> agreed;
  for (const RouterAnswer& answer : answers) {
    switch (answer.verdict) {
      case AnswerVerdict::Usable:
      case AnswerVerdict::Shared:
      case AnswerVerdict::Private:
      case AnswerVerdict::Reserved:
        break;
      default:
        // Verdicts outside the four above, such as TimedOut, neither agree nor disagree with an
        // address.
        continue;
    }
    if (agreed && agreed->first != answer.text) return std::nullopt;
    agreed = std::make_pair(answer.text, answer.verdict);
  }
  return agreed;
}

}  // namespace

std::optional<AnswerVerdict> RouterReport::external() const {
  const auto agreed = named(answers);
  if (!agreed) return std::nullopt;
  return agreed->second;
}

QString RouterReport::external_address() const {
  const auto agreed = named(answers);
  return agreed ? agreed->first : QString();
}

// Stricter than external_address(), which also returns a shared, private or reserved address.
QString RouterReport::address() const {
  const auto agreed = named(answers);
  return agreed && agreed->second == AnswerVerdict::Usable ? agreed->first : QString();
}

RouterReport ask_gateway_now(quint32 gateway, std::chrono::milliseconds limit) {
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + limit;
  // UPnP's HTTP calls keep libminiupnpc's own limits (seconds): they run on a thread of
  // their own, which is left to end by itself when the deadline comes first.
  struct Pending {
    std::mutex lock;
    std::condition_variable done;
    std::optional<RouterAnswer> answer;
  };
  // Shared with the thread, since that may outlive this call and still needs the lock and the slot
  // to store its answer.
  const auto pending = std::make_shared<Pending>();
  std::thread([pending, gateway, start, deadline] {
    RouterAnswer answer = ask_upnp(gateway, start, deadline);
    // Taken only after ask_upnp has returned, so a slow router never holds the lock against the
    // waiting caller.
    const std::lock_guard<std::mutex> hold(pending->lock);
    pending->answer = std::move(answer);
    pending->done.notify_all();
  }).detach();
  RouterReport report;
  report.gateway = ipv4_text(gateway);
  report.answers << ask_natpmp(gateway, start, deadline);
  std::unique_lock<std::mutex> hold(pending->lock);
  // The predicate is checked before waiting and again at the deadline, so an answer stored while
  // NAT-PMP was still being asked is taken even if no time is left.
  if (pending->done.wait_until(hold, deadline, [&] { return pending->answer.has_value(); })) {
    report.answers << *pending->answer;
  } else {
    RouterAnswer late;
    late.protocol = RouterAnswer::Protocol::Upnp;
    late.verdict = AnswerVerdict::TimedOut;
    late.milliseconds = int(limit.count());
    report.answers << late;
  }
  return report;
}

QCoro::Task<RouterReport> ask_default_gateway(QString route_table,
                                              std::chrono::milliseconds limit) {
  const QList<quint32> gateways = read_default_gateways(route_table);
  if (gateways.isEmpty()) co_return RouterReport{};
  QPromise<RouterReport> promise;
  // The future must be taken before the promise moves into the thread.
  QFuture<RouterReport> future = promise.future();
  promise.start();
  // The event loop turns meanwhile; the thread ends by the limit.
  std::thread([promise = std::move(promise), gateway = gateways.first(), limit]() mutable {
    promise.addResult(ask_gateway_now(gateway, limit));
    promise.finish();
  }).detach();
  co_return co_await future;
}

RouterQuery replace_router_query(RouterQuery query) {
  // Hands back the old query while installing the new one.
  return std::exchange(router_query(), std::move(query));
}

QCoro::Task<RouterReport> ask_router() { return router_query()(); }
