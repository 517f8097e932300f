#include "update/reply_table.h"

std::span<const ReplyWord> reply_words(const QString&) { return {}; }

ReplyJudgement judge_reply(const QString&, const QString& reply) {
  ReplyJudgement judgement;
  judgement.verdict =
      reply.isEmpty() ? ReplyJudgement::Verdict::NoAnswer : ReplyJudgement::Verdict::Neither;
  return judgement;
}
