// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "cloudflare_stand_in.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Answers HTTP requests the way the v4 API would, from zones and records held in memory, so that
// tests can compare what was sent with what the records hold afterwards. answer() logs a request
// first, then lets an outage, a wrong host or wrong credentials end it before it routes by path
// segments; success() and failure() wrap the outcome in one JSON envelope. A PATCH edits the
// stored record in place, and its reply is either returned or parked in held_, where std::nullopt
// tells the caller to wait for answer_held_patch().
LocalProvider::Response json(int status, const QJsonObject& envelope) {
  return {status, QJsonDocument(envelope).toJson(QJsonDocument::Compact), "application/json"};
}

LocalProvider::Response success(const QJsonValue& result) {
  return json(200, {{"success", true},
                    {"errors", QJsonArray()},
                    {"messages", QJsonArray()},
                    {"result", result}});
}

LocalProvider::Response failure(int status, int code, const QString& message) {
  return json(status, {{"success", false},
                       {"errors", QJsonArray{QJsonObject{{"code", code}, {"message", message}}}},
                       {"messages", QJsonArray()},
                       {"result", QJsonValue::Null}});
}

QJsonObject record_json(const ApiRecord& record) {
  return {{"id", record.id},           {"zone_id", record.zone_id},
          {"name", record.name},       {"type", record.type},
          {"content", record.content}, {"proxiable", true},
          {"proxied", record.proxied}, {"ttl", 1}};
}

}  // namespace

std::optional<LocalProvider::Response> CloudflareStandIn::answer(
    const LocalProvider::Request& request) {
  const QUrl url("https://" + QString::fromLatin1(request.host) +
                 QString::fromLatin1(request.target));
  const QUrlQuery query(url);
  QString line = QString::fromLatin1(request.method) + ' ' + url.path();
  if (!url.query().isEmpty()) line += '?' + query.toString(QUrl::FullyDecoded);
  if (!request.body.isEmpty()) line += ' ' + QString::fromUtf8(request.body);
  // Logged ahead of the checks, so refused requests count too: with an outage of 502 the zone
  // lookup still appears in seen.
  seen << line;

  if (outage) return LocalProvider::Response{outage, "<html>Bad gateway</html>", "text/html"};
  if (request.host != "api.cloudflare.com") return failure(404, 7000, "No route for that URI");

  // An empty token or email switches that kind of credential off; without the isEmpty() test a
  // bare "Bearer " would match an unset token.
  const bool token_ok = !token.isEmpty() && request.authorization == "Bearer " + token.toUtf8();
  const bool key_ok = !email.isEmpty() && request.header("x-auth-email") == email.toUtf8() &&
                      request.header("x-auth-key") == global_key.toUtf8();
  if (!token_ok && !key_ok) {
    if (!request.header("x-auth-key").isEmpty())
      return failure(403, 9103, "Unknown X-Auth-Key or X-Auth-Email");
    return failure(403, 9109, "Invalid access token");
  }

  // A record's path splits into six parts, with the zone id at index 3 and the record id at index
  // 5.
  const QStringList path = url.path().split('/', Qt::SkipEmptyParts);  // client v4 zones …
  if (path.size() == 3 && path[2] == "zones" && request.method == "GET") {
    QJsonArray result;
    // A name listed twice yields two results, in the order of zones.
    for (const auto& [name, id] : zones)
      if (name == query.queryItemValue("name"))
        result << QJsonObject{
            {"id", id}, {"name", name}, {"status", zone_status.value(id, "active")}};
    return success(result);
  }
  if (path.size() >= 5 && path[2] == "zones" && path[4] == "dns_records") {
    const QString zone_id = path[3];
    if (path.size() == 5 && request.method == "GET") {
      QJsonArray result;
      for (const ApiRecord& record : records)
        if (record.zone_id == zone_id && query.queryItemValue("type") == record.type &&
            record.name == query.queryItemValue("name"))
          result << record_json(record);
      return success(result);
    }
    if (path.size() == 6 && request.method == "PATCH") {
      std::optional<LocalProvider::Response> response;
      if (refuse_patch) response = failure(403, 10000, "Authentication error");
      for (ApiRecord& record : records) {
        // Once response is set the remaining records are skipped, so refuse_patch blocks the edit
        // and at most one record changes.
        if (response || record.zone_id != zone_id || record.id != path[5]) continue;
        if (record.type == refuse_patch_of) {
          response = failure(400, 9006, "Content for " + record.type + " record is invalid.");
          continue;
        }
        // An edit changes only the fields it names.
        const QJsonObject change = QJsonDocument::fromJson(request.body).object();
        if (change.contains("content")) record.content = change.value("content").toString();
        if (change.contains("proxied")) record.proxied = change.value("proxied").toBool();
        if (change.contains("type")) record.type = change.value("type").toString();
        response = success(record_json(record));
      }
      if (!response) response = failure(404, 81044, "Record does not exist.");
      // Replaces the reply only: a PATCH that was not refused has already edited its record.
      if (!patch_body.isEmpty())
        response = LocalProvider::Response{200, patch_body, "application/json"};
      if (!hold_patch) return response;
      // The edit has taken effect by now and only the reply waits. held_ has room for one reply,
      // so it must be released before another PATCH is held.
      held_ = response;
      return std::nullopt;
    }
  }
  return failure(
      400, 7003,
      "Could not route to " + url.path() + ", perhaps your object identifier is invalid?");
}

bool CloudflareStandIn::answer_held_patch(LocalProvider& provider) {
  if (!held_) return false;
  const bool answered = provider.answer_held(*held_);
  // Cleared whatever the provider reported, so a second call returns false until another PATCH is
  // held.
  held_.reset();
  return answered;
}
