// Stand-in table until the providers' full lists land: the dyndns2 words and DuckDNS's.
#include "update/reply_table.h"

#include <array>

namespace {

constexpr std::array kDyndns2 = {
    ReplyWord{"good", ReplyKind::Success, ""},
    ReplyWord{"nochg", ReplyKind::Success, ""},
    ReplyWord{"badauth", ReplyKind::Refusal, "The provider refused the login or password."},
    ReplyWord{"nohost", ReplyKind::Refusal, "The provider does not know this hostname."},
    ReplyWord{"abuse", ReplyKind::Refusal, "The provider has blocked updates for this host."},
    ReplyWord{"911", ReplyKind::RetryLater, "The provider has a problem; try again in 30 minutes."},
    ReplyWord{"dnserr", ReplyKind::RetryLater,
              "The provider has a problem; try again in 30 minutes."},
};

constexpr std::array kDuckDns = {
    ReplyWord{"OK", ReplyKind::Success, ""},
    ReplyWord{"KO", ReplyKind::Refusal, "The provider refused the token or the domain."},
};

bool is_word_character(QChar c) { return c.isLetterOrNumber() || c == '_'; }

bool holds_word(const QString& reply, const QString& word) {
  for (qsizetype at = reply.indexOf(word); at >= 0; at = reply.indexOf(word, at + 1)) {
    const qsizetype end = at + word.size();
    if ((at == 0 || !is_word_character(reply.at(at - 1))) &&
        (end == reply.size() || !is_word_character(reply.at(end))))
      return true;
  }
  return false;
}

}  // namespace

std::span<const ReplyWord> reply_words(const QString& provider) {
  if (provider == "DuckDNS") return kDuckDns;
  for (const char* dyndns2 : {"ChangeIP", "Dyn", "Google", "Hurricane Electric", "NoIp", "Strato"})
    if (provider == dyndns2) return kDyndns2;
  return {};
}

ReplyJudgement judge_reply(const QString& provider, const QString& reply) {
  ReplyJudgement judgement;
  if (reply.isEmpty()) return judgement;
  judgement.verdict = ReplyJudgement::Verdict::Neither;
  for (const ReplyWord& entry : reply_words(provider)) {
    const QString word = QString::fromUtf8(entry.word);
    if (!holds_word(reply, word)) continue;
    switch (entry.kind) {
      case ReplyKind::Success:
        judgement.verdict = ReplyJudgement::Verdict::Success;
        break;
      case ReplyKind::Refusal:
        judgement.verdict = ReplyJudgement::Verdict::Refusal;
        break;
      case ReplyKind::RetryLater:
        judgement.verdict = ReplyJudgement::Verdict::RetryLater;
        break;
    }
    judgement.word = word;
    judgement.meaning = QString::fromUtf8(entry.meaning);
    return judgement;
  }
  return judgement;
}
