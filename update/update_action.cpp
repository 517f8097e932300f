// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "update/update_action.h"

#include <QDateTime>

#include "exec/command_runner.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "probe/ipv6_address.h"
#include "probe/ipv6_confirmation.h"
#include "providers/provider.h"
#include "providers/update_command.h"
#include "settings/interface_identifier.h"
#include "update/agent_script.h"
#include "update/cloudflare_update.h"
#include "update/run_record.h"
#include "update/update_messages.h"

namespace {

QString in_language(const char* english) { return localized(english); }

constexpr const char* kNoStableIpv6 = QT_TRANSLATE_NOOP(
    "Quorbit",
    "This computer has no stable global IPv6 address on the interface of its default IPv6 "
    "route, so nothing was sent and the AAAA record was left as it is.");
constexpr const char* kIpv6Unreachable = QT_TRANSLATE_NOOP(
    "Quorbit",
    "IPv6 does not reach the internet from this computer (nothing came back over IPv6), so "
    "nothing was sent and the AAAA record was left as it is.");
constexpr const char* kSourcesDisagree = QT_TRANSLATE_NOOP(
    "Quorbit",
    "The address sources disagree, so no public address is trusted and nothing was sent.");
constexpr const char* kIdentifierDoesNotFit = QT_TRANSLATE_NOOP(
    "Quorbit",
    "The interface identifier does not fit this computer's IPv6 prefix, so nothing was sent "
    "and the AAAA record was left as it is.");
constexpr const char* kNoIpv4ForBoth = QT_TRANSLATE_NOOP(
    "Quorbit",
    "No public IPv4 address came from the address sources, so nothing was sent: the request "
    "for both records names both addresses.");

// Nothing went out, for a reason the person should read on the light and in the alert.
UpdateOutcome not_sent(UpdateOutcome outcome, const char* reason) {
  outcome.light = Light::Red;
  outcome.alert = true;
  outcome.not_sent = localized(reason);
  outcome.alert_text = outcome.not_sent;
  return outcome;
}

// Why the agent's script or record was not written, for the alert. Without its script the
// agent goes on with the line it had, and the reply is not recorded either: it would be
// paired with that older line.
QString script_not_written(const HostProfile& profile, LockedWrite end) {
  if (end == LockedWrite::Locked)
    return Quorbit::tr(
               "The background agent's script was not written, because another program held "
               "its lock file %1 for more than a second; the agent goes on with the update it "
               "had.")
        .arg(profile.agent_state_lock_path());
  return Quorbit::tr(
             "The background agent's script %1 could not be written; the agent goes on with "
             "the update it had.")
      .arg(profile.agent_script_path());
}

QString record_not_written(const HostProfile& profile) {
  return Quorbit::tr(
             "This update could not be recorded in %1, so the background agent may send it "
             "again.")
      .arg(profile.agent_state_path());
}

QCoro::Task<UpdateOutcome> cloudflare(CommandRunner& runner, const HostProfile& profile,
                                      FormValues form, UpdateOutcome outcome, QString provider) {
  const CloudflareOutcome result =
      co_await cloudflare_update(runner, profile, form, outcome.address, outcome.ipv6);
  if (runner.stopped()) co_return outcome;
  outcome.requested = true;
  outcome.light = result.light;
  outcome.alert = !result.alert.isEmpty();
  outcome.alert_text = result.alert;
  outcome.a_record_holds = !result.a_failed;
  outcome.aaaa_record_holds = !result.aaaa_failed;
  outcome.judgement.verdict =
      outcome.alert ? ReplyJudgement::Verdict::Refusal : ReplyJudgement::Verdict::Success;
  if (result.script != LockedWrite::Written)
    outcome.not_saved << script_not_written(profile, result.script);
  // The agent repeats the PATCH the update found; an accepted one it need not repeat.
  else if (!outcome.alert && !record_update(profile, QDateTime::currentDateTime(), outcome.address,
                                            QStringLiteral("\"success\":true"),
                                            outcome.judgement.verdict, provider, outcome.ipv6))
    outcome.not_saved << record_not_written(profile);
  co_return outcome;
}

// Every provider's request carries a password or token; an empty one is no password (the
// secret store may not have given it) and must neither be sent nor reach the agent script.
bool needs_password(const QString& provider) { return find_provider(provider) != nullptr; }

}  // namespace

QCoro::Task<RecordsHeld> records_held(CommandRunner& runner, AddressFamily family, QString ipv4,
                                      QString ipv6, QString hostname,
                                      std::optional<FormValues> cloudflare) {
  RecordsHeld held;
  ProxiedRecords proxied;
  if (cloudflare) {
    cloudflare->family = family;
    proxied = co_await cloudflare_proxied_records(runner, *cloudflare, ipv4, ipv6);
    if (runner.stopped()) co_return held;
  }
  if (family != AddressFamily::IPv6) {
    if (proxied.a_holds)
      held.a = *proxied.a_holds;
    else
      held.a = co_await dns_light(runner, ipv4, hostname) == Light::Green;
    if (runner.stopped()) co_return held;
  }
  if (family != AddressFamily::IPv4) {
    if (proxied.aaaa_holds)
      held.aaaa = *proxied.aaaa_holds;
    else
      held.aaaa = co_await aaaa_light(runner, ipv6, hostname) == Light::Green;
  }
  co_return held;
}

namespace {

// Both records, one request each (A first): a record is current when its reply says so,
// or, for a reply the table cannot judge, when DNS shows its address; a refusal or the
// provider's trouble fails it whatever DNS shows. The alert says which record failed.
QCoro::Task<UpdateOutcome> each_record(CommandRunner& runner, QString provider, QString hostname,
                                       UpdateOutcome outcome, QList<ReplyJudgement> judgements,
                                       QList<int> curl_exits) {
  using Verdict = ReplyJudgement::Verdict;
  const auto undecided = [](const ReplyJudgement& judgement) {
    return judgement.verdict == Verdict::Neither || judgement.verdict == Verdict::NoAnswer;
  };
  const bool a_open = undecided(judgements[0]);
  const bool aaaa_open = undecided(judgements[1]);
  bool a = judgements[0].verdict == Verdict::Success;
  bool aaaa = judgements[1].verdict == Verdict::Success;
  if (a_open || aaaa_open) {
    const AddressFamily asked = a_open && aaaa_open ? AddressFamily::Both
                                : a_open            ? AddressFamily::IPv4
                                                    : AddressFamily::IPv6;
    const RecordsHeld held =
        co_await records_held(runner, asked, outcome.address, outcome.ipv6, hostname);
    if (runner.stopped()) co_return outcome;
    if (a_open) a = held.a;
    if (aaaa_open) aaaa = held.aaaa;
  }
  outcome.a_record_holds = a;
  outcome.aaaa_record_holds = aaaa;
  outcome.light = a && aaaa ? Light::Green : Light::Red;
  outcome.alert = !(a && aaaa);
  if (!outcome.alert) co_return outcome;
  const QString a_text = failure_text(provider, judgements[0], in_language, curl_exits[0]);
  const QString aaaa_text = failure_text(provider, judgements[1], in_language, curl_exits[1]);
  if (a != aaaa)
    outcome.alert_text =
        (a ? Quorbit::tr("The A record holds %1 now, but the AAAA record could not be kept "
                         "current.\n\n%2")
           : Quorbit::tr("The AAAA record holds %1 now, but the A record could not be kept "
                         "current.\n\n%2"))
            .arg(a ? outcome.address : outcome.ipv6, a ? aaaa_text : a_text);
  else
    outcome.alert_text = a_text == aaaa_text ? a_text : a_text + "\n\n" + aaaa_text;
  co_return outcome;
}

}  // namespace

QCoro::Task<UpdateOutcome> perform_update(CommandRunner& runner, const HostProfile& profile,
                                          FormValues form, std::optional<QString> company,
                                          Ipv6Finder find_ipv6) {
  UpdateOutcome outcome;
  // No domain name begins with a hyphen (RFC 952, RFC 1123 section 2.1), and a word that
  // does is read as an option by the tools that later get the name.
  if (form.hostname.startsWith('-')) {
    outcome.form_refused = true;
    outcome.alert = true;
    outcome.alert_text = Quorbit::tr(
        "The hostname cannot begin with a hyphen (-). Enter the full hostname, for example "
        "home.example.org.");
    co_return outcome;
  }
  if (needs_password(company.value_or(QString())) && form.password.isEmpty()) {
    outcome.form_refused = true;
    outcome.alert = true;
    outcome.alert_text = Quorbit::tr("Type the password first.");
    co_return outcome;
  }
  const QString provider = company.value_or(QString());
  // A provider without an IPv6 update keeps its A record only, whatever was stored.
  const AddressFamily family = offers_ipv6(provider) ? form.family : AddressFamily::IPv4;
  form.family = family;
  if (family != AddressFamily::IPv6) {
    AddressFetch fetch;
    if (form.address_found)
      fetch = *form.address_found;
    else
      fetch = co_await fetch_public_address(runner);
    outcome.address_fetch = fetch;
    outcome.address = fetch.address;
    if (runner.stopped()) co_return outcome;
    if (fetch.address.isEmpty() && fetch.disagreement)
      co_return not_sent(std::move(outcome), kSourcesDisagree);
  }

  int curl_exit = 0;
  if (family != AddressFamily::IPv4) {
    // An if, not a conditional expression around the co_await: GCC 12 frees the other
    // branch's temporaries wrongly there.
    std::optional<QString> ipv6;
    if (find_ipv6)
      ipv6 = find_ipv6();
    else
      ipv6 = co_await find_stable_ipv6(runner, address_tool(profile));
    if (runner.stopped()) co_return outcome;
    bool reaches = false;
    if (ipv6 && form.ipv6_reaches)
      reaches = *form.ipv6_reaches;
    else if (ipv6)
      reaches = co_await confirm_ipv6(runner);
    if (runner.stopped()) co_return outcome;
    if (!reaches) co_return not_sent(std::move(outcome), ipv6 ? kIpv6Unreachable : kNoStableIpv6);
    outcome.ipv6 = *ipv6;
    if (!form.interface_identifier.isEmpty()) {
      // The prefix is that of this machine's stable address; its length is not told here,
      // so it is the usual /64.
      const std::optional<QString> device =
          address_with_identifier(*ipv6, kDefaultPrefixLength, form.interface_identifier);
      if (!device) co_return not_sent(std::move(outcome), kIdentifierDoesNotFit);
      outcome.ipv6 = *device;
    }
  }
  // Cloudflare's API takes each record in a request of its own.
  const Provider* spec = find_provider(provider);
  if (spec && spec->api == Api::Cloudflare)
    co_return co_await cloudflare(runner, profile, std::move(form), std::move(outcome), provider);
  // An empty IPv4 address in a request that names both would reach the provider as one.
  if (family == AddressFamily::Both && outcome.address.isEmpty())
    co_return not_sent(std::move(outcome), kNoIpv4ForBoth);

  if (const std::optional<QString> line = update_command(provider, form.hostname, form.login,
                                                         form.password, form.optional, family)) {
    const LockedWrite script = write_agent_script(profile, agent_script_text(*line, family));
    if (script != LockedWrite::Written) outcome.not_saved << script_not_written(profile, script);
    // One request per record runs as requests of their own, so that each reply and each
    // curl status is judged alone; the agent parts the joined line's replies alike.
    // The line is these requests joined, so they are there whenever it is.
    const QStringList requests =
        *update_requests(provider, form.hostname, form.login, form.password, form.optional, family);
    QList<ReplyJudgement> judgements;
    QList<int> curl_exits;
    QStringList replies;
    for (const QString& each : requests) {
      // IPv4 alone runs the line as it always did: the provider takes the connection's
      // address. (A named line, not a temporary in the co_await: GCC 12 ends such
      // temporaries early.)
      const QString run_line = family == AddressFamily::IPv4
                                   ? each
                                   : with_addresses(each, outcome.address, outcome.ipv6);
      const RunResult request = co_await runner.run(run_line, deadlines::network);
      if (request.end == RunEnd::Stopped) co_return outcome;
      // The line ends in curl, so its status says why no answer came.
      curl_exits << request.exit_code;
      // The reply's lines stay apart, so that a word at the start of one is not glued to
      // the end of the one before.
      replies << request.output.trimmed();
      judgements << judge_reply(provider, request.output);
    }
    outcome.requested = true;
    outcome.reply = replies.join('\n').trimmed();
    const qsizetype deciding = deciding_judgement(judgements);
    outcome.judgement = judgements[deciding];
    curl_exit = curl_exits[deciding];
    if (script == LockedWrite::Written &&
        !record_update(profile, QDateTime::currentDateTime(), outcome.address, outcome.reply,
                       outcome.judgement.verdict, provider, outcome.ipv6))
      outcome.not_saved << record_not_written(profile);
    if (judgements.size() == 2)
      co_return co_await each_record(runner, provider, form.hostname, std::move(outcome),
                                     judgements, curl_exits);
  }
  outcome.alert_text = failure_text(provider, outcome.judgement, in_language, curl_exit);
  using Verdict = ReplyJudgement::Verdict;
  switch (outcome.judgement.verdict) {
    case Verdict::Success:
      outcome.light = Light::Green;
      co_return outcome;
    case Verdict::Refusal:
    case Verdict::RetryLater:
      // A refusal is a failure even while the record still points here: the provider
      // will not keep it current.
      outcome.light = Light::Red;
      outcome.alert = true;
      co_return outcome;
    case Verdict::Neither:
    case Verdict::NoAnswer:
      break;
  }
  const RecordsHeld held =
      co_await records_held(runner, family, outcome.address, outcome.ipv6, form.hostname);
  if (runner.stopped()) co_return outcome;
  outcome.a_record_holds = held.a;
  outcome.aaaa_record_holds = held.aaaa;
  outcome.light = outcome.a_record_holds && outcome.aaaa_record_holds ? Light::Green : Light::Red;
  outcome.alert = outcome.light == Light::Red;
  co_return outcome;
}
