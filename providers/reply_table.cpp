// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "providers/reply_table.h"

#include <array>
#include <optional>

#include "providers/provider.h"

namespace {

using K = ReplyKind;

// Only ASCII letters count, so an accented letter next to a word ends it just as a space would.
bool is_word_character(QChar c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

ReplyJudgement::Verdict verdict_of(ReplyKind kind) {
  switch (kind) {
    case K::Success:
      return ReplyJudgement::Verdict::Success;
    case K::Refusal:
      return ReplyJudgement::Verdict::Refusal;
    case K::RetryLater:
      return ReplyJudgement::Verdict::RetryLater;
  }
  return ReplyJudgement::Verdict::Neither;
}

ReplyJudgement judgement_for(ReplyKind kind, const QString& word, const char* meaning) {
  ReplyJudgement judgement;
  judgement.verdict = verdict_of(kind);
  judgement.word = word;
  judgement.meaning = QString::fromUtf8(meaning);
  return judgement;
}

// The three digits that end a reply after white space (or alone), as a number.
std::optional<int> trailing_status(const QString& text) {
  const qsizetype size = text.size();
  // The size is tested first because a fourth character from the end exists only in longer texts.
  // "good 200" passes; "1200" does not, since another digit runs into the last three.
  if (size < 3 || (size > 3 && !text[size - 4].isSpace())) return std::nullopt;
  int status = 0;
  for (qsizetype i = size - 3; i < size; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    // "403" builds up as 4, 40, 403.
    status = status * 10 + (text[i].unicode() - '0');
  }
  return status;
}

}  // namespace

std::span<const ReplyWord> reply_words(const QString& provider) {
  const Provider* spec = find_provider(provider);
  return spec ? spec->reply_words : std::span<const ReplyWord>();
}

bool holds_whole_word(const QString& text, const QString& word) {
  // An empty word would be found at position 0 of a text and could match without saying anything
  // about the reply.
  if (word.isEmpty()) return false;
  // The search resumes one character after a rejected occurrence: in "TOKEN OK" the one at 1 fails
  // on the T before it, the one at 6 passes.
  for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
    const qsizetype end = at + word.size();
    const bool starts = at == 0 || !is_word_character(text[at - 1]);
    const bool ends = end == text.size() || !is_word_character(text[end]);
    if (starts && ends) return true;
  }
  return false;
}

std::span<const ReplyStatus> reply_statuses(const QString& provider) {
  const Provider* spec = find_provider(provider);
  return spec ? spec->reply_statuses : std::span<const ReplyStatus>();
}

ReplyJudgement judge_reply(const QString& provider, const QString& reply) {
  ReplyJudgement judgement;
  const QString text = reply.trimmed();
  if (text.isEmpty()) return judgement;  // NoAnswer
  const std::span<const ReplyStatus> statuses = reply_statuses(provider);
  if (!statuses.empty()) {
    if (const std::optional<int> status = trailing_status(text)) {
      // The size test keeps this to a bare "000"; the same digits after a body are still held
      // against the ranges and then the words.
      if (*status == 0 && text.size() == 3) return judgement;  // NoAnswer
      // Ranges include both ends, and where two overlap the earlier entry decides.
      for (const ReplyStatus& entry : statuses)
        if (*status >= entry.from && *status <= entry.to)
          return judgement_for(entry.kind, text.right(3), entry.meaning);
    }
  }
  for (const ReplyWord& word : reply_words(provider)) {
    const QString spelled = QString::fromUtf8(word.word);
    if (holds_whole_word(reply, spelled)) return judgement_for(word.kind, spelled, word.meaning);
  }
  judgement.verdict = ReplyJudgement::Verdict::Neither;
  return judgement;
}

qsizetype deciding_judgement(const QList<ReplyJudgement>& judgements) {
  using Verdict = ReplyJudgement::Verdict;
  // Heavier first: a refusal must stop the agent even beside a success, and the provider's
  // trouble must make it wait.
  constexpr std::array<Verdict, 4> kWeight{Verdict::Refusal, Verdict::RetryLater, Verdict::Neither,
                                           Verdict::NoAnswer};
  // One full pass over the list per verdict, so weight beats position: for Success, Neither,
  // Refusal the result is 2, because the pass for Refusal runs before the one for Neither.
  for (const Verdict verdict : kWeight)
    for (qsizetype i = 0; i < judgements.size(); ++i)
      if (judgements[i].verdict == verdict) return i;
  // Success is absent from kWeight, so a list that is not empty gets here only when every
  // judgement in it is a Success.
  return judgements.isEmpty() ? -1 : 0;
}
