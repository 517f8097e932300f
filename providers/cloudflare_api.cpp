// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "providers/cloudflare_api.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "build_config.h"
#include "exec/shell_quote.h"
#include "probe/address_sources.h"
#include "probe/curl_options.h"
#include "providers/catalogue_entries.h"
#include "providers/reply_table.h"

namespace cloudflare {

namespace {

// https://developers.cloudflare.com/fundamentals/api/how-to/make-api-calls/ : the stable
// base of every v4 endpoint.
const QString kApi = QStringLiteral("https://api.cloudflare.com/client/v4");

// Our name and time limits, as on every provider's line; errors go to standard error.
QString curl_options() { return "curl " + common_curl_options() + " -sS"; }

// https://developers.cloudflare.com/fundamentals/api/how-to/make-api-calls/ : an API token
// goes in "Authorization: Bearer"; the older global API key goes in X-Auth-Key together
// with the account's e-mail in X-Auth-Email.
QString credential_headers(const Credentials& credentials) {
  if (credentials.email.isEmpty()) return "Authorization: Bearer " + credentials.key;
  return "X-Auth-Email: " + credentials.email + "\nX-Auth-Key: " + credentials.key;
}

// The here-string is the last thing on the line: curl reads the headers from it, and
// neither bash nor curl ever holds them in an argument.
QString with_credentials(const QString& command, const Credentials& credentials) {
  return command + " -H @- <<< " + shell_quote(credential_headers(credentials));
}

QString encoded(const QString& value) { return percent_encoded(value); }

// The runner drops line feeds, so the status follows the body after a space; the status
// holds none, so whatever follows the last space is the status.
const QString kStatusFormat = QStringLiteral(" -w ' %{http_code}'");

}  // namespace

bool credentials_usable(const Credentials& credentials) {
  const auto has_break = [](const QString& text) {
    return text.contains('\n') || text.contains('\r');
  };
  return !has_break(credentials.email) && !has_break(credentials.key);
}

// https://developers.cloudflare.com/api/resources/zones/methods/list/ : GET /zones with
// name= filters by the domain name (equality by default); needs Zone Read.
QString zone_lookup_line(const Credentials& credentials, const QString& root_domain) {
  const QString url = kApi + "/zones?name=" + encoded(root_domain);
  return with_credentials(curl_options() + kStatusFormat + ' ' + shell_quote(url), credentials);
}

// https://developers.cloudflare.com/dns/manage-dns-records/reference/dns-record-types/ :
// "A and AAAA records map a domain name to one or multiple IPv4 or IPv6 address(es)"; the
// content of an A record is an IPv4 address, of a AAAA record an IPv6 address.
QString type_name(RecordType type) {
  return type == RecordType::AAAA ? QStringLiteral("AAAA") : QStringLiteral("A");
}

// https://developers.cloudflare.com/api/resources/dns/subresources/records/methods/list/ :
// GET /zones/{zone_id}/dns_records filtered by type and name.
QString record_lookup_line(const Credentials& credentials, const QString& zone_id,
                           const QString& hostname, RecordType type) {
  const QString url = kApi + "/zones/" + encoded(zone_id) + "/dns_records?type=" + type_name(type) +
                      "&name=" + encoded(hostname);
  return with_credentials(curl_options() + kStatusFormat + ' ' + shell_quote(url), credentials);
}

// https://developers.cloudflare.com/api/resources/dns/subresources/records/methods/edit/ :
// PATCH /zones/{zone_id}/dns_records/{dns_record_id} changes only the fields sent, so the
// record keeps its proxied and TTL settings; needs DNS Write.
QString record_patch_line(const Credentials& credentials, const QString& zone_id,
                          const QString& record_id, const QString& address) {
  const QString url = kApi + "/zones/" + encoded(zone_id) + "/dns_records/" + encoded(record_id);
  const QByteArray body =
      QJsonDocument(QJsonObject{{"content", address}}).toJson(QJsonDocument::Compact);
  return with_credentials(curl_options() + " -X PATCH -H 'Content-Type: application/json'" +
                              " --data-raw " + shell_quote(QString::fromUtf8(body)) +
                              kStatusFormat + ' ' + shell_quote(url),
                          credentials);
}

namespace {

// What Qt's JSON reader lets pass but the JSON grammar (RFC 8259) does not, or means two
// things at once: a raw control character inside a string (Qt keeps it; the agent, which
// reads the reply by its words, sees a blank there), and an object that names one key
// twice (Qt keeps the last; the agent acts on the first word it meets). The text has
// parsed as JSON already.
bool not_plain_json(const QByteArray& json) {
  QList<QSet<QString>> objects;  // the keys seen so far, per open object; arrays hold none
  QList<bool> in_object;
  for (qsizetype at = 0; at < json.size(); ++at) {
    const char c = json.at(at);
    if (c == '{' || c == '[') {
      in_object << (c == '{');
      objects << QSet<QString>();
    } else if (c == '}' || c == ']') {
      if (!objects.isEmpty()) {
        objects.removeLast();
        in_object.removeLast();
      }
    } else if (c == '"') {
      const qsizetype start = at;
      for (++at; at < json.size() && json.at(at) != '"'; ++at) {
        if (static_cast<unsigned char>(json.at(at)) < 0x20) return true;
        if (json.at(at) == '\\') ++at;
      }
      const QByteArray token = json.mid(start, at - start + 1);
      qsizetype next = at + 1;
      while (next < json.size() && QByteArrayView(" \t\r\n").contains(json.at(next))) ++next;
      if (next >= json.size() || json.at(next) != ':' || in_object.isEmpty() || !in_object.last())
        continue;
      // The key as JSON spells it, escapes read: "succ\u0065ss" is "success".
      const QString key = QJsonDocument::fromJson("[" + token + "]").array().at(0).toString();
      if (objects.last().contains(key)) return true;
      objects.last().insert(key);
    }
  }
  return false;
}

// The agent's reading: the reply table's CloudFlare words, the first found deciding, in the
// text with its control characters as blanks (as the runner reads it).
bool agent_finds_success(const QByteArray& body) {
  QString text = QString::fromUtf8(body);
  for (QChar& c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = ' ';
  for (const ReplyWord& word : cloudflare_spec().reply_words)
    if (holds_whole_word(text, QString::fromUtf8(word.word)))
      return word.kind == ReplyKind::Success;
  return false;
}

}  // namespace

// https://developers.cloudflare.com/api/resources/zones/methods/list/ (Returns): every
// reply is an envelope of success, errors[] {code, message}, messages[] and result.
// The window and the agent must come to one verdict. The text is read as curl printed it,
// line feeds and all, and a reply that is not plain JSON (see not_plain_json) is unreadable
// rather than mended or half believed. "success" counts only when the agent's reading of
// the same text (the reply table's words) also finds success.
Reply read_reply(const QString& printed) {
  Reply reply;
  const qsizetype space = printed.lastIndexOf(' ');
  if (space < 0) return reply;
  // curl's %{http_code} is three digits and ends the text. Anything else there is no
  // status: toInt() would also take "+200", or "200" before a NUL and whatever follows it,
  // which the agent, judging the whole text, reads otherwise.
  static const QRegularExpression kStatus(
      QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{3}")));
  const QString status = printed.mid(space + 1).trimmed();
  reply.http_status = kStatus.match(status).hasMatch() ? status.toInt() : 0;
  const QByteArray body = printed.left(space).toUtf8();
  QJsonParseError parse_error;
  const QJsonDocument document = QJsonDocument::fromJson(body, &parse_error);
  if (parse_error.error != QJsonParseError::NoError || !document.isObject() || not_plain_json(body))
    return reply;
  const QJsonObject envelope = document.object();
  reply.readable = true;
  reply.success = envelope.value("success").toBool(false) && agent_finds_success(body);
  reply.result = envelope.value("result");
  for (const QJsonValue error : envelope.value("errors").toArray()) {
    const QString message = error.toObject().value("message").toString();
    if (!message.isEmpty()) reply.messages << message;
  }
  return reply;
}

bool usable_id(const QString& id) {
  // Anchored as a whole: "$" alone would also match before a final line feed.
  static const QRegularExpression kId(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9]{1,64}")));
  return kId.match(id).hasMatch();
}

namespace {

QString record_url(const QString& zone_id, const QString& record_id) {
  return kApi + "/zones/" + encoded(zone_id) + "/dns_records/" + encoded(record_id);
}

// The PATCH of one record with the JSON body the line put in $body. The status follows
// the reply, so that the agent tells a refusal from CloudFlare's own trouble or its rate
// limit.
QString agent_patch(const Credentials& credentials, const QString& zone_id,
                    const QString& record_id) {
  const QString patch = curl_options() +
                        " -X PATCH -H 'Content-Type: application/json' --data-raw \"$body\"" +
                        kStatusFormat + ' ' + shell_quote(record_url(zone_id, record_id));
  return with_credentials(patch, credentials);
}

// Only content changes (the edit method sends only what it names), so the record keeps
// whether Cloudflare proxies it.
QString agent_body(const QString& variable) {
  return "printf -v body '{\"content\":\"%s\"}' \"$" + variable + "\"";
}

// `ipv6_usable ADDRESS`, true only for an address in 2000::/3 (the first group 2000 to
// 3fff), written in hexadecimal groups with at most one "::": the global unicast addresses
// the runner finds, and nothing that could leave the JSON string or the record's type.
QString ipv6_check_function() {
  return QStringLiteral(
      "ipv6_usable() { local LC_ALL=C h='[0-9A-Fa-f]' colons=${1//[!:]/}; "
      "[[ ${#colons} -le 7 && ( $1 =~ ^[23]$h{3}(:$h{1,4}){7}$ || "
      "$1 =~ ^[23]$h{3}(:$h{1,4}){0,5}::($h{1,4}(:$h{1,4}){0,5})?$ ) ]]; }");
}

const QString kIpv4Given = QStringLiteral("ipv4_verdict \"${QUORBIT_PUBLIC_ADDRESS-}\"");
const QString kIpv6Given = QStringLiteral("ipv6_usable \"${QUORBIT_IPV6-}\"");

}  // namespace

QString agent_line(const Credentials& credentials, const QString& zone_id,
                   const QString& record_id) {
  // The agent hands over the address it trusted in QUORBIT_PUBLIC_ADDRESS. It is
  // checked here once more with the same check, so that no request can carry anything but
  // a usable IPv4 address: run without the agent, or after a failed fetch, this line
  // sends nothing at all.
  const QString check = ipv4_check_function() + "; " + kIpv4Given;
  return check + " && " + agent_body("QUORBIT_PUBLIC_ADDRESS") + " && " +
         agent_patch(credentials, zone_id, record_id);
}

QString agent_line(const Credentials& credentials, const QString& zone_id,
                   const QString& a_record_id, const QString& aaaa_record_id) {
  if (aaaa_record_id.isEmpty()) return agent_line(credentials, zone_id, a_record_id);
  const QString aaaa =
      agent_body("QUORBIT_IPV6") + " && " + agent_patch(credentials, zone_id, aaaa_record_id);
  if (a_record_id.isEmpty()) return ipv6_check_function() + "; " + kIpv6Given + " && " + aaaa;
  // The runner judges the one reply printed by the reply table, so of two replies only the
  // one that decides is printed: a failed A PATCH is never hidden behind a AAAA success.
  // The A reply counts as done as the runner would judge it alone: a 2xx status, the
  // success words and none of the refusal's.
  const QString a_done =
      "[[ $a_reply == *\" \"2[0-9][0-9] && ( $a_reply == *'\"success\":true'* || "
      "$a_reply == *'\"success\": true'* ) && $a_reply != *'\"success\":false'* && "
      "$a_reply != *'\"success\": false'* ]]";
  return ipv4_check_function() + "; " + ipv6_check_function() + "; " + kIpv4Given + " && " +
         kIpv6Given + " && " + agent_body("QUORBIT_PUBLIC_ADDRESS") + " && { a_reply=$(" +
         agent_patch(credentials, zone_id, a_record_id) + "); if " + a_done + "; then " + aaaa +
         "; else printf '%s' \"$a_reply\"; fi; }";
}

}  // namespace cloudflare
