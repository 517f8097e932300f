// What each provider's reply words mean: the one list both the window's update and the
// background agent judge replies by.
#pragma once

#include <QString>
#include <span>

enum class ReplyKind {
  Success,     // the provider holds the address now (or already did)
  Refusal,     // the provider refused; repeating the same request is abuse
  RetryLater,  // the provider has trouble of its own; wait at least 30 minutes
};

struct ReplyWord {
  const char* word;  // matched as a whole word, case as the provider writes it
  ReplyKind kind;
  const char* meaning;  // plain words for the alert (an English translation key); may be empty
};

struct ReplyJudgement {
  enum class Verdict { Success, Refusal, RetryLater, Neither, NoAnswer };
  Verdict verdict = Verdict::NoAnswer;
  QString word;     // the reply word that decided, empty for Neither and NoAnswer
  QString meaning;  // the word's meaning (untranslated key), empty when it has none
};

// The words of one provider, in the order they are tested; empty for an unknown provider.
std::span<const ReplyWord> reply_words(const QString& provider);

// An empty reply is NoAnswer: nothing came back from the provider's host.
ReplyJudgement judge_reply(const QString& provider, const QString& reply);
