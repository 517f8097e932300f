#include "update/reply_table.h"

#include <QRegularExpression>

std::span<const ReplyWord> reply_words(const QString&) { return {}; }

ReplyJudgement judge_reply(const QString&, const QString& reply) {
  ReplyJudgement judgement;
  if (reply.isEmpty()) return judgement;
  for (const char* word : {"good", "nochg", "not changed", "Updated", "OK"}) {
    const QRegularExpression whole("(?<![A-Za-z0-9_])" + QRegularExpression::escape(word) +
                                   "(?![A-Za-z0-9_])");
    if (reply.contains(whole)) {
      judgement.verdict = ReplyJudgement::Verdict::Success;
      judgement.word = QString::fromLatin1(word);
      return judgement;
    }
  }
  judgement.verdict = ReplyJudgement::Verdict::Neither;
  return judgement;
}
