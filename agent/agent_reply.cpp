// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "agent/agent_reply.h"

#include <QStringList>

#include "providers/provider.h"

namespace {

using Verdict = ReplyJudgement::Verdict;

Verdict verdict_of(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Success:
      return Verdict::Success;
    case ReplyKind::Refusal:
      return Verdict::Refusal;
    case ReplyKind::RetryLater:
      return Verdict::RetryLater;
  }
  return Verdict::Neither;
}

}  // namespace

const char* verdict_word(Verdict verdict) {
  switch (verdict) {
    case Verdict::Success:
      return "success";
    case Verdict::Refusal:
      return "refusal";
    case Verdict::RetryLater:
      return "retry-later";
    case Verdict::Neither:
      return "neither";
    case Verdict::NoAnswer:
      break;
  }
  return "no-answer";
}

ReplyJudgement judge_agent_reply(const QString& provider, const QString& reply) {
  // A blank reply goes to judge_reply even for an unknown provider, so the search below sees only
  // replies with text.
  if (!reply_words(provider).empty() || reply.trimmed().isEmpty())
    return judge_reply(provider, reply);
  QStringList seen;
  for (const Provider& row : providers()) {
    for (const ReplyWord& word : row.reply_words) {
      const QString spelled = QString::fromUtf8(word.word);
      if (seen.contains(spelled)) continue;
      seen << spelled;
      // The first word found ends the search, so table order also decides between two different
      // words in one reply.
      if (holds_whole_word(reply, spelled))
        return {verdict_of(word.kind), spelled, QString::fromUtf8(word.meaning)};
    }
  }
  return {Verdict::Neither, {}, {}};
}

QString blanked(QString text, QChar keep) {
  for (QChar& c : text)
    if ((c.unicode() < 0x20 || c.unicode() == 0x7f) && c != keep) c = ' ';
  return text;
}

// Strips only the space character; tabs and line feeds at the ends go only if blanked() made them
// spaces first.
QString trimmed_blanks(const QString& text) {
  qsizetype from = 0;
  qsizetype to = text.size();
  while (from < to && text[from] == ' ') ++from;
  while (to > from && text[to - 1] == ' ') --to;
  return text.mid(from, to - from);
}

QString cut(const QString& text, qsizetype count) {
  if (text.size() <= count) return text;
  // Sizes count UTF-16 units: with count 300 and a high surrogate at index 299, its low half would
  // fall outside, so 299 units are kept.
  if (text[count - 1].isHighSurrogate()) --count;
  return text.left(count);
}

// The quotes come on top of the cut: at most 302 units.
QString quoted_reply(const QString& reply) { return '"' + cut(reply, 300) + '"'; }
