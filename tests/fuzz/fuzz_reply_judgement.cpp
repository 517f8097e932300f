// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The reply judgement, against a plain reading of its own documented rules: a provider
// (first field), a word to look for (second field) and a reply (the rest, where byte 036
// parts the replies of one request per record).
#include <QList>
#include <QString>
#include <algorithm>
#include <array>
#include <optional>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "providers/reply_table.h"

namespace {

using Verdict = ReplyJudgement::Verdict;

// The order is part of the input format: the first field is reduced modulo the array's size, 12,
// so adding, removing or moving a name changes which provider a saved input tests.
constexpr std::array<const char*, 12> kProviders = {
    "Dyn",         "NoIp",    "Google",  "Strato",  "Hurricane Electric", "ChangeIP",
    "DNSMadeEasy", "DuckDNS", "EasyDNS", "FreeDNS", "CloudFlare",         "Unknown"};

// ASCII only, so an accented letter ends a word: "good" stands whole in "goodé" but not in
// "good_1".
bool word_character(QChar c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Every place the word could start, tried one by one.
bool whole_word_at_some_place(const QString& text, const QString& word) {
  // Without this, an empty word would match at the first boundary, for instance at 0 in an empty
  // text.
  if (word.isEmpty()) return false;
  for (qsizetype at = 0; at + word.size() <= text.size(); ++at) {
    if (QStringView(text).mid(at, word.size()) != word) continue;
    const qsizetype end = at + word.size();
    // A hit inside a longer word does not end the search: "nohost" in "xnohost nohost" fails at 1
    // and is found at 8.
    if ((at == 0 || !word_character(text[at - 1])) &&
        (end == text.size() || !word_character(text[end])))
      return true;
  }
  return false;
}

Verdict verdict_of(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Success:
      return Verdict::Success;
    case ReplyKind::Refusal:
      return Verdict::Refusal;
    case ReplyKind::RetryLater:
      return Verdict::RetryLater;
  }
  fuzz_failed("a reply kind outside the enum", __FILE__, __LINE__);
}

// reply_table.h, judge_reply, step by step.
ReplyJudgement expected_judgement(const QString& provider, const QString& reply) {
  ReplyJudgement judgement;
  const QString text = reply.trimmed();
  if (text.isEmpty()) return judgement;
  const auto statuses = reply_statuses(provider);
  const qsizetype n = text.size();
  // The length is tested first, since end() - 3 would point before the start of a shorter text.
  const bool three_digits = n >= 3 && std::all_of(text.end() - 3, text.end(),
                                                  [](QChar c) { return c >= '0' && c <= '9'; });
  // The digits must stand alone at the end: "HTTP 200" gives a status, "1200" and "v200" do not
  // and go on to the words.
  if (!statuses.empty() && three_digits && (n == 3 || text[n - 4].isSpace())) {
    // Only a reply that is nothing but "000" stops here with the default judgement; "x 000" is
    // still looked up in the ranges.
    if (text == QLatin1String("000")) return judgement;
    const int status = text.right(3).toInt();
    for (const ReplyStatus& entry : statuses) {
      // Both ends are inclusive and the first matching entry wins. A status in no range falls
      // through to the words below.
      if (status < entry.from || status > entry.to) continue;
      judgement.verdict = verdict_of(entry.kind);
      judgement.word = text.right(3);
      judgement.meaning = QString::fromUtf8(entry.meaning);
      return judgement;
    }
  }
  // Table order decides, not the position in the reply: the first listed word found anywhere wins.
  for (const ReplyWord& word : reply_words(provider)) {
    if (!whole_word_at_some_place(reply, QString::fromUtf8(word.word))) continue;
    judgement.verdict = verdict_of(word.kind);
    judgement.word = QString::fromUtf8(word.word);
    judgement.meaning = QString::fromUtf8(word.meaning);
    return judgement;
  }
  judgement.verdict = Verdict::Neither;
  return judgement;
}

// Ranks verdicts for a request with several replies: the heaviest decides, so Success at 0 decides
// only when every reply succeeded.
int weight(Verdict verdict) {
  switch (verdict) {
    case Verdict::Refusal:
      return 4;
    case Verdict::RetryLater:
      return 3;
    case Verdict::Neither:
      return 2;
    case Verdict::NoAnswer:
      return 1;
    case Verdict::Success:
      return 0;
  }
  fuzz_failed("a verdict outside the enum", __FILE__, __LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const QString provider = QString::fromLatin1(kProviders[input.choice() % kProviders.size()]);
  const QString probe = input.text();
  const QString whole = QString::fromUtf8(input.rest());

  FUZZ_CHECK_EQUAL(holds_whole_word(whole, probe), whole_word_at_some_place(whole, probe));

  // Empty parts are kept and an empty text still gives one empty reply, so the list of judgements
  // is never empty and a deciding index must exist.
  const QStringList replies = whole.split(QChar(0x1e));
  QList<ReplyJudgement> judgements;
  for (const QString& reply : replies) {
    const ReplyJudgement judged = judge_reply(provider, reply);
    const ReplyJudgement expected = expected_judgement(provider, reply);
    FUZZ_CHECK_EQUAL(int(judged.verdict), int(expected.verdict));
    FUZZ_CHECK_EQUAL(judged.word, expected.word);
    FUZZ_CHECK_EQUAL(judged.meaning, expected.meaning);
    // A word decides only where it stands whole in the reply, or as the status digits.
    if (!judged.word.isEmpty())
      FUZZ_CHECK(holds_whole_word(reply, judged.word) || reply.trimmed().endsWith(judged.word));
    judgements << judged;
  }

  const qsizetype deciding = deciding_judgement(judgements);
  // Must come before the indexing below, which needs a valid position.
  FUZZ_CHECK(deciding >= 0 && deciding < judgements.size());
  int heaviest = 0;
  for (const ReplyJudgement& judgement : judgements)
    heaviest = std::max(heaviest, weight(judgement.verdict));
  FUZZ_CHECK_EQUAL(weight(judgements[deciding].verdict), heaviest);
  // Among equals the earliest must be chosen: Neither, Refusal, Refusal weigh 2, 4, 4 and give
  // index 1. With all at 0 nothing can be lighter, so that case is excused here and pinned to
  // index 0 below.
  for (qsizetype i = 0; i < deciding; ++i)
    FUZZ_CHECK(weight(judgements[i].verdict) < heaviest || heaviest == 0);
  if (heaviest == 0) FUZZ_CHECK_EQUAL(deciding, qsizetype(0));
  return 0;
}
