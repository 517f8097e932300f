#include "update/update_messages.h"

#include "settings/provider_catalogue.h"

namespace {

// Google Domains' dynamic DNS stopped on 22 January 2024; records stay at their last
// address (https://cloud.google.com/domains/docs/deprecations/feature-deprecations).
constexpr const char* kGoogleEnded = QT_TRANSLATE_NOOP(
    "Quorbit",
    "Google Domains ended dynamic DNS on 22 January 2024: its records keep their last "
    "address and updates for Google fail. Please move the hostname to another provider.");

constexpr const char* kCredentials = QT_TRANSLATE_NOOP(
    "Quorbit",
    "There was something wrong by submitting your credentials. Please check and try again.");

// The host a request for the provider goes to; CloudFlare's requests go to its API.
QString host_of(const QString& provider) {
  if (provider == "CloudFlare") return QStringLiteral("api.cloudflare.com");
  const Provider* row = find_provider(provider);
  return row && row->update_host ? QString::fromLatin1(row->update_host) : QString();
}

QString answered(const QString& provider, const ReplyJudgement& judgement, Translate in_language) {
  QString text = in_language(QT_TRANSLATE_NOOP("Quorbit", "%1 answered \"%2\"."))
                     .arg(provider, judgement.word);
  if (!judgement.meaning.isEmpty())
    text += ' ' + in_language(judgement.meaning.toUtf8().constData());
  return text;
}

}  // namespace

QString english(const char* text) { return QString::fromUtf8(text); }

QString failure_text(const QString& provider, const ReplyJudgement& judgement,
                     Translate in_language) {
  using Verdict = ReplyJudgement::Verdict;
  QString text;
  switch (judgement.verdict) {
    case Verdict::Success:
      return {};
    case Verdict::Refusal:
      text = answered(provider, judgement, in_language);
      break;
    case Verdict::RetryLater:
      text = answered(provider, judgement, in_language) + ' ' +
             in_language(QT_TRANSLATE_NOOP("Quorbit", "Please try again in 30 minutes."));
      break;
    case Verdict::NoAnswer: {
      const QString host = host_of(provider);
      text =
          host.isEmpty()
              ? in_language(
                    QT_TRANSLATE_NOOP("Quorbit", "No update was sent: no provider is chosen."))
              : in_language(QT_TRANSLATE_NOOP("Quorbit",
                                              "No answer came from %1. Please check the connection "
                                              "to the internet and try again."))
                    .arg(host);
      break;
    }
    case Verdict::Neither:
      text = in_language(kCredentials);
      break;
  }
  if (provider == "Google") text += ' ' + in_language(kGoogleEnded);
  return text;
}

const char* provider_notice(const QString& provider) {
  if (provider == "Google")
    return QT_TRANSLATE_NOOP(
        "Quorbit",
        "Google Domains ended dynamic DNS on 22 January 2024. Updates for Google will "
        "fail; please move the hostname to another provider.");
  return "";
}
