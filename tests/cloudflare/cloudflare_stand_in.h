// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// A stand-in for Cloudflare's v4 API on the local HTTPS provider: zones, A and AAAA
// records, the credentials it accepts, and the requests it saw (decoded).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "local_provider.h"

struct ApiRecord {
  QString zone_id;
  QString id;
  QString name;
  QString content;
  bool proxied = false;
  QString type = QStringLiteral("A");
};

class CloudflareStandIn {
 public:
  // Accepted credentials: a token, or an e-mail with its global key.
  QString token;
  QString email;
  QString global_key;

  QList<QPair<QString, QString>> zones;  // name, id
  // A zone's status by its id; "active" when not named here.
  QHash<QString, QString> zone_status;
  // The body a PATCH is answered with (HTTP 200) in place of Cloudflare's own, as sent.
  QByteArray patch_body;
  QList<ApiRecord> records;
  // The token may read but not edit DNS.
  bool refuse_patch = false;
  // A PATCH of a record of this type is refused as invalid content ("" for none).
  QString refuse_patch_of;
  // Cloudflare's edge answers every request with a plain error page of this status.
  int outage = 0;
  // Leaves a PATCH unanswered until the test calls answer_held_patch().
  bool hold_patch = false;

  // Each request as "METHOD /path?query" with the query decoded, a PATCH followed by its body.
  QStringList seen;

  std::optional<LocalProvider::Response> answer(const LocalProvider::Request& request);
  // Answers a held PATCH with what it would have answered at once.
  bool answer_held_patch(LocalProvider& provider);
  bool holding_patch() const { return held_.has_value(); }

 private:
  std::optional<LocalProvider::Response> held_;
};
