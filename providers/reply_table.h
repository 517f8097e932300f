// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// How a reply is judged by its provider's reply rows (providers/reply_rows.h): the one
// judgement both the window's update and the background agent use.
#pragma once

#include <QList>
#include <QString>
#include <span>

#include "providers/reply_rows.h"

struct ReplyJudgement {
  enum class Verdict { Success, Refusal, RetryLater, Neither, NoAnswer };
  Verdict verdict = Verdict::NoAnswer;
  QString word;     // the reply word that decided, empty for Neither and NoAnswer
  QString meaning;  // the word's meaning (untranslated key), empty when it has none
};

// The words of one provider (its spec's), in the order they are tested: the first word found in the
// reply decides, whatever else the reply holds. Each list puts the replies that mean
// success although they hold a refusal word first (FreeDNS's "ERROR: Address 1.2.3.4 has
// not changed."), then the refusals and the provider's troubles, then the successes, last
// the five words every provider's reply counts as success by ("good", "nochg",
// "not changed", "Updated", "OK"); a reply holding both a refusal and a success word is a
// refusal. Empty for an unknown provider.
std::span<const ReplyWord> reply_words(const QString& provider);
// Empty for the providers whose lines print no status.
std::span<const ReplyStatus> reply_statuses(const QString& provider);

// An empty reply (or one of white space only) is NoAnswer: nothing came back from the
// provider's host. For a provider with statuses, a reply that ends in white space (or
// nothing) and three digits carries that status: "000" alone is NoAnswer (curl got no
// answer), a status in the provider's list decides (the digits are the deciding word),
// any other goes on to the words, which are looked for in the whole reply. A reply without
// any of the provider's words is Neither; an unknown provider has no words, so any reply
// of it is Neither.
ReplyJudgement judge_reply(const QString& provider, const QString& reply);

// For an update that sends one request per record, each reply judged on its own: which of
// the judgements is the update's. It succeeded only when every request did; otherwise the
// judgement that weighs most decides, a refusal before the provider's trouble, before a
// reply without any of the words, before no answer; among equals the earlier request's.
// 0 when all succeeded (or there is only one); -1 for none.
qsizetype deciding_judgement(const QList<ReplyJudgement>& judgements);

// Whether `word` occurs in `text` as a whole word, as ReplyWord says.
bool holds_whole_word(const QString& text, const QString& word);
