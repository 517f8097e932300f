// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// CloudFlare's replies as a request line printed them (the JSON body, a space, the HTTP
// status), read by the window; and the ids it takes from them into a URL path.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "probe/curl_options.h"
#include "providers/cloudflare_api.h"
#include "providers/reply_table.h"

namespace {

// What the agent's runner judges: the same text with its control characters as blanks
// (the runner's cut_reply: tr '[:cntrl:]' ' ').
QString as_the_runner_reads(const QString& printed) {
  QString text = printed;
  for (QChar& c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = ' ';
  return text;
}

bool plain_id(const QString& id) {
  if (id.isEmpty() || id.size() > 64) return false;
  for (const QChar c : id)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const QString id = input.text();
  const QString printed = QString::fromUtf8(input.rest());

  // An id goes into the URL path as it is: only letters and digits, which encode to
  // themselves.
  FUZZ_CHECK_EQUAL(cloudflare::usable_id(id), plain_id(id));
  if (cloudflare::usable_id(id)) FUZZ_CHECK_EQUAL(percent_encoded(id), id);

  const cloudflare::Reply reply = cloudflare::read_reply(printed);
  if (reply.success) FUZZ_CHECK(reply.readable);
  if (!reply.readable) {
    FUZZ_CHECK(!reply.success && reply.result == QJsonValue() && reply.messages.isEmpty());
    return 0;
  }
  // A readable reply is a JSON object whose "success" is what was read.
  const qsizetype space = printed.lastIndexOf(' ');
  FUZZ_CHECK(space >= 0);
  const QJsonDocument document = QJsonDocument::fromJson(printed.left(space).toUtf8());
  FUZZ_CHECK(document.isObject());
  if (reply.success) FUZZ_CHECK(document.object().value("success") == QJsonValue(true));
  FUZZ_CHECK_EQUAL(int(reply.result.type()), int(document.object().value("result").type()));
  for (const QString& message : reply.messages) FUZZ_CHECK(!message.isEmpty());
  FUZZ_CHECK(reply.messages.size() <= document.object().value("errors").toArray().size());

  // The window counts an update done only when the agent, judging the same text with
  // the same table, would too: else one of them repeats what the other stopped, or stops
  // what the other counts done.
  const bool window_done = reply.success && reply.http_status >= 200 && reply.http_status <= 299;
  if (window_done) {
    const ReplyJudgement agent = judge_reply("CloudFlare", as_the_runner_reads(printed));
    FUZZ_CHECK_EQUAL(int(agent.verdict), int(ReplyJudgement::Verdict::Success));
  }
  return 0;
}
