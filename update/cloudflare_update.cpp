// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "update/cloudflare_update.h"

#include <QJsonArray>
#include <QJsonObject>

#include "exec/command_runner.h"
#include "platform/localized.h"
#include "probe/address_sources.h"
#include "probe/ip_text.h"
#include "probe/ipv6_address.h"
#include "providers/cloudflare_api.h"
#include "update/agent_script.h"
#include "update/update_messages.h"

namespace {

using cloudflare::Credentials;
using cloudflare::RecordType;
using cloudflare::Reply;

const char* const kAuthenticationRefused = QT_TRANSLATE_NOOP(
    "Quorbit",
    "Cloudflare refused the credentials. Leave the e-mail address empty to use an API token "
    "with the permissions Zone Read and DNS Edit, or enter the account's e-mail address "
    "together with its global API key.");

struct Record {
  QString zone_id;
  QString id;
  QString content;
  bool proxied = false;
};

// The zone's id, or the alert that says why there is none.
struct ZoneSearch {
  QString zone_id;
  QString alert;
};

// A record found, or the alert that says why not. `missing`: Cloudflare answered and holds
// no such record, which fails this record alone.
struct Search {
  std::optional<Record> record;
  QString alert;
  bool missing = false;
};

QString with_messages(const QString& text, const Reply& reply) {
  if (reply.messages.isEmpty()) return text;
  return text + "\n\n" + Quorbit::tr("Cloudflare says: %1").arg(reply.messages.join("; "));
}

// Why a reply cannot be used, or nothing when it can. Cloudflare answers refused
// credentials (and a token without the needed permission) with 401 or 403.
std::optional<QString> refusal(const Reply& reply, const char* refused) {
  // No answer: curl's status says why, in the words every provider's alert uses.
  if (reply.http_status == 0)
    return no_answer_text(QStringLiteral("api.cloudflare.com"), reply.curl_exit, localized);
  if (reply.http_status == 401 || reply.http_status == 403)
    return with_messages(localized(kAuthenticationRefused), reply);
  // The rate limit and CloudFlare's own trouble (often an HTML page from its edge) pass;
  // the same request may succeed later, unlike a refusal.
  if (reply.http_status == 429 || (reply.http_status >= 500 && reply.http_status <= 599))
    return Quorbit::tr(
               "Cloudflare is busy or has trouble of its own (HTTP status %1). Nothing was "
               "changed; please try again later.")
        .arg(reply.http_status);
  if (!reply.readable)
    return Quorbit::tr("Cloudflare's reply could not be read (HTTP status %1). Try again later.")
        .arg(reply.http_status);
  if (!reply.success || reply.http_status < 200 || reply.http_status > 299)
    return with_messages(localized(refused), reply);
  return std::nullopt;
}

QString unreadable(const Reply& reply) {
  return Quorbit::tr("Cloudflare's reply could not be read (HTTP status %1). Try again later.")
      .arg(reply.http_status);
}

// A run that ended early or printed nothing is no answer. The reply is read as printed: a
// line feed inside one of its strings must not vanish. The line ends in curl, so bash's
// status is curl's.
QCoro::Task<Reply> ask(CommandRunner& runner, QString line) {
  const RunResult answer = co_await runner.run(std::move(line));
  if (answer.end != RunEnd::Exited || answer.output.isEmpty()) co_return Reply{};
  Reply reply = cloudflare::read_reply(answer.output);
  if (reply.http_status == 0) reply.curl_exit = answer.exit_code;
  co_return reply;
}

Credentials credentials_of(const FormValues& form) { return {form.login, form.password}; }

// Domain names compare without regard to case; Cloudflare writes them in lower case. A
// name with letters outside ASCII goes to the API in its ASCII (IDNA) form, and a name
// the API gives back is read in that form too, whichever form it was written in.
QString domain(const QString& typed) { return ascii_hostname(typed).toLower(); }

// What keeps the form from being sent at all.
std::optional<QString> form_problem(const FormValues& form) {
  const QString root = domain(form.optional);
  const QString hostname = domain(form.hostname);
  if (root.isEmpty())
    return Quorbit::tr(
        "The root domain is empty. Enter the domain the hostname belongs to, as Cloudflare "
        "lists it (for example example.org).");
  if (hostname != root && !hostname.endsWith('.' + root))
    return Quorbit::tr(
               "The hostname \"%1\" is not inside the root domain \"%2\". Enter the full hostname "
               "(for example home.example.org) and the domain it belongs to as the root domain.")
        .arg(form.hostname, form.optional);
  if (!cloudflare::credentials_usable(credentials_of(form)))
    return Quorbit::tr(
        "The e-mail address or the API key contains a line break. Enter it again without one.");
  return std::nullopt;
}

QCoro::Task<ZoneSearch> find_zone(CommandRunner& runner, FormValues form) {
  const Credentials credentials = credentials_of(form);
  const QString root = domain(form.optional);

  const Reply zones = co_await ask(runner, cloudflare::zone_lookup_line(credentials, root));
  if (auto problem =
          refusal(zones, QT_TRANSLATE_NOOP("Quorbit", "Cloudflare refused to list the zones.")))
    co_return {{}, *problem};
  // An account can list a name more than once: a copy added again while the first is
  // still active shows as "pending" until it takes over. Only an active zone's records are
  // served (https://developers.cloudflare.com/dns/zone-setups/reference/domain-status/ :
  // an active status is required for the zone's configuration to apply), so the active one
  // is updated; without one, the first listed. The zone's status is "initializing",
  // "pending", "active" or "moved"
  // (https://developers.cloudflare.com/api/resources/zones/methods/list/, result[].status).
  QString zone_id;
  for (const QJsonValue value : zones.result.toArray()) {
    const QJsonObject zone = value.toObject();
    if (domain(zone.value("name").toString()) != root) continue;
    if (zone_id.isNull() || zone.value("status").toString() == QLatin1String("active"))
      zone_id = zone.value("id").toString();
    if (zone.value("status").toString() == QLatin1String("active")) break;
  }
  if (zone_id.isNull())
    co_return {{},
               with_messages(
                   Quorbit::tr("Cloudflare has no zone named \"%1\" for these credentials. Check "
                               "the root domain, or give the API token the permission Zone Read.")
                       .arg(form.optional.toLower()),
                   zones)};
  if (!cloudflare::usable_id(zone_id)) co_return {{}, unreadable(zones)};
  co_return {zone_id, {}};
}

QString missing_record(RecordType type, const QString& hostname) {
  if (type == RecordType::AAAA)
    return Quorbit::tr(
               "Cloudflare has no AAAA record named \"%1\". Create it in the Cloudflare "
               "dashboard first (any IPv6 address will do); Quorbit only changes records that "
               "exist.")
        .arg(hostname.toLower());
  return Quorbit::tr(
             "Cloudflare has no A record named \"%1\". Create it in the Cloudflare "
             "dashboard first (any address will do); Quorbit only changes records that exist.")
      .arg(hostname.toLower());
}

// The A and the AAAA record are found alike: by the type in the lookup and again in the
// answer (https://developers.cloudflare.com/api/resources/dns/subresources/records/methods/list/,
// result[].type), and by the name.
QCoro::Task<Search> find_record(CommandRunner& runner, FormValues form, QString zone_id,
                                RecordType type) {
  const QString hostname = domain(form.hostname);
  const Reply records = co_await ask(
      runner, cloudflare::record_lookup_line(credentials_of(form), zone_id, hostname, type));
  if (auto problem = refusal(
          records, QT_TRANSLATE_NOOP("Quorbit", "Cloudflare refused to list the DNS records.")))
    co_return {{}, *problem};
  for (const QJsonValue value : records.result.toArray()) {
    const QJsonObject record = value.toObject();
    if (record.value("type").toString() != cloudflare::type_name(type) ||
        domain(record.value("name").toString()) != hostname)
      continue;
    const QString id = record.value("id").toString();
    if (!cloudflare::usable_id(id)) co_return {{}, unreadable(records)};
    co_return {Record{zone_id, id, record.value("content").toString(),
                      record.value("proxied").toBool(false)},
               {}};
  }
  co_return {{}, missing_record(type, form.hostname), true};
}

// Cloudflare may write an IPv6 address in another form than ours ("2001:DB8::5" for
// "2001:db8::5"); as addresses they are the same.
bool holds(RecordType type, const QString& content, const QString& address) {
  if (address.isEmpty()) return false;
  if (type == RecordType::A) return content == address;
  const auto held = ipv6_bytes(content);
  return held && held == ipv6_bytes(address);
}

}  // namespace

QCoro::Task<CloudflareOutcome> cloudflare_update(CommandRunner& runner, const HostProfile& profile,
                                                 FormValues form, QString public_address,
                                                 QString ipv6) {
  if (auto problem = form_problem(form)) co_return {Light::Red, *problem};
  const bool keeps_a = form.family != AddressFamily::IPv6;
  const bool keeps_aaaa = form.family != AddressFamily::IPv4;
  // The address goes into the record as it is; anything but an IPv4 address would break it.
  if (keeps_a && !usable_public_ipv4(public_address))
    co_return {Light::Red,
               Quorbit::tr("No public IPv4 address could be fetched, so nothing was sent to "
                           "Cloudflare. Check the network connection and try again.")};
  if (keeps_aaaa && !is_global_unicast_ipv6(ipv6))
    co_return {Light::Red,
               Quorbit::tr("This computer has no stable global IPv6 address, so nothing was "
                           "sent to Cloudflare.")};

  const ZoneSearch zone = co_await find_zone(runner, form);
  if (zone.zone_id.isEmpty()) co_return {Light::Red, zone.alert, keeps_a, keeps_aaaa};

  struct Kept {
    RecordType type;
    QString address;
    std::optional<Record> record;
    QString problem;  // why this record is not kept current; empty when it is
  };
  QList<Kept> kept;
  if (keeps_a) kept << Kept{RecordType::A, public_address, {}, {}};
  if (keeps_aaaa) kept << Kept{RecordType::AAAA, ipv6, {}, {}};
  QString a_id;
  QString aaaa_id;
  for (Kept& each : kept) {
    const Search search = co_await find_record(runner, form, zone.zone_id, each.type);
    // Cloudflare refused or could not answer: the next lookup would fare no better.
    if (!search.record && !search.missing)
      co_return {Light::Red, search.alert, keeps_a, keeps_aaaa};
    each.record = search.record;
    each.problem = search.alert;
    if (search.record) (each.type == RecordType::A ? a_id : aaaa_id) = search.record->id;
  }

  const Credentials credentials = credentials_of(form);
  // The agent repeats the PATCH for each record found, and finds the addresses they need.
  LockedWrite script = LockedWrite::Written;
  if (!a_id.isEmpty() || !aaaa_id.isEmpty())
    script = write_agent_script(
        profile, agent_script_text(cloudflare::agent_line(credentials, zone.zone_id, a_id, aaaa_id),
                                   a_id.isEmpty()      ? AddressFamily::IPv6
                                   : aaaa_id.isEmpty() ? AddressFamily::IPv4
                                                       : AddressFamily::Both));

  for (Kept& each : kept) {
    if (!each.record || holds(each.type, each.record->content, each.address)) continue;
    const Reply patched =
        co_await ask(runner, cloudflare::record_patch_line(credentials, each.record->zone_id,
                                                           each.record->id, each.address));
    if (auto problem = refusal(
            patched,
            each.type == RecordType::A
                ? QT_TRANSLATE_NOOP("Quorbit", "Cloudflare did not change the A record.")
                : QT_TRANSLATE_NOOP("Quorbit", "Cloudflare did not change the AAAA record.")))
      each.problem = *problem;
    else if (!holds(each.type, patched.result.toObject().value("content").toString(), each.address))
      each.problem = unreadable(patched);
  }

  CloudflareOutcome outcome{Light::Green, {}};
  outcome.script = script;
  QStringList problems;
  for (const Kept& each : kept) {
    if (each.problem.isEmpty()) continue;
    (each.type == RecordType::A ? outcome.a_failed : outcome.aaaa_failed) = true;
    if (!problems.contains(each.problem)) problems << each.problem;
  }
  if (problems.isEmpty()) co_return outcome;
  outcome.light = Light::Red;
  if (kept.size() == 2 && outcome.a_failed != outcome.aaaa_failed)
    outcome.alert =
        (outcome.a_failed
             ? Quorbit::tr("The AAAA record holds %1 now, but the A record could not be kept "
                           "current.\n\n%2")
             : Quorbit::tr("The A record holds %1 now, but the AAAA record could not be kept "
                           "current.\n\n%2"))
            .arg(outcome.a_failed ? ipv6 : public_address, problems.first());
  else
    outcome.alert = problems.join("\n\n");
  co_return outcome;
}

QCoro::Task<ProxiedRecords> cloudflare_proxied_records(CommandRunner& runner, FormValues form,
                                                       QString public_address, QString ipv6) {
  ProxiedRecords proxied;
  if (form_problem(form)) co_return proxied;
  const ZoneSearch zone = co_await find_zone(runner, form);
  if (zone.zone_id.isEmpty()) co_return proxied;
  // https://developers.cloudflare.com/dns/manage-dns-records/reference/proxied-dns-records/ :
  // for a proxied A, AAAA or CNAME record, DNS queries "resolve to Cloudflare Anycast IPs
  // instead of their original DNS target".
  if (form.family != AddressFamily::IPv6) {
    const Search search = co_await find_record(runner, form, zone.zone_id, RecordType::A);
    if (search.record && search.record->proxied)
      proxied.a_holds = holds(RecordType::A, search.record->content, public_address);
  }
  if (form.family != AddressFamily::IPv4) {
    const Search search = co_await find_record(runner, form, zone.zone_id, RecordType::AAAA);
    if (search.record && search.record->proxied)
      proxied.aaaa_holds = holds(RecordType::AAAA, search.record->content, ipv6);
  }
  co_return proxied;
}

QCoro::Task<std::optional<Light>> cloudflare_proxied_light(CommandRunner& runner, FormValues form,
                                                           QString public_address) {
  form.family = AddressFamily::IPv4;
  const ProxiedRecords proxied =
      co_await cloudflare_proxied_records(runner, std::move(form), public_address, QString());
  if (!proxied.a_holds) co_return std::nullopt;
  co_return *proxied.a_holds ? Light::Green : Light::Red;
}
