// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "update/update_messages.h"

#include "providers/provider.h"

namespace {

constexpr const char* kCredentials = QT_TRANSLATE_NOOP(
    "Quorbit",
    "There was something wrong by submitting your credentials. Please check and try again.");

// The host a request for the provider goes to, its update URL's or its API's.
QString host_of(const QString& provider) {
  const Provider* spec = find_provider(provider);
  return spec ? QString::fromLatin1(spec->host) : QString();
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

// curl's exit statuses (https://curl.se/docs/manpage.html#EXIT, also
// https://everything.curl.dev/cmdline/exitcode): 6 the host name could not be resolved,
// 7 the connection failed, 28 the time limit passed. The others listed below end the TLS
// handshake before any request goes out: 35 the handshake failed; 60 the peer's certificate
// could not be verified against the known CAs (51 in curl before 7.62); 53, 54 and 66 the
// crypto engine; 58 the local certificate; 59 the cipher; 64 the required TLS level;
// 77 reading the CA certificates; 82 the CRL file; 83 the issuer check; 90 the pinned
// public key; 91 the certificate status; 98 a client certificate was required.
QString no_answer_text(const QString& host, int curl_exit, Translate in_language) {
  switch (curl_exit) {
    case 6:
      return in_language(
                 QT_TRANSLATE_NOOP(
                     "Quorbit",
                     "The name %1 could not be resolved, so nothing was sent. Please check the "
                     "connection to the internet and its name server (DNS) settings."))
          .arg(host);
    case 7:
      return in_language(
                 QT_TRANSLATE_NOOP(
                     "Quorbit",
                     "%1 refused the connection, so nothing was sent. Please try again later."))
          .arg(host);
    case 28:
      return in_language(
                 QT_TRANSLATE_NOOP(
                     "Quorbit",
                     "%1 did not answer in time. Please check the connection to the internet and "
                     "try again."))
          .arg(host);
    case 35:
    case 51:
    case 53:
    case 54:
    case 58:
    case 59:
    case 60:
    case 64:
    case 66:
    case 77:
    case 82:
    case 83:
    case 90:
    case 91:
    case 98:
      return in_language(
                 QT_TRANSLATE_NOOP(
                     "Quorbit",
                     "The connection to %1 could not be secured (its certificate is not trusted or "
                     "not made out for that name), so nothing was sent. Please check the "
                     "computer's date and time, and whether the network puts a login page or a "
                     "proxy in between."))
          .arg(host);
    default:
      return in_language(
                 QT_TRANSLATE_NOOP(
                     "Quorbit",
                     "No answer came from %1. Please check the connection to the internet and try "
                     "again."))
          .arg(host);
  }
}

QString failure_text(const QString& provider, const ReplyJudgement& judgement,
                     Translate in_language, int curl_exit) {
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
      text = host.isEmpty() ? in_language(QT_TRANSLATE_NOOP(
                                  "Quorbit", "No update was sent: no provider is chosen."))
                            : no_answer_text(host, curl_exit, in_language);
      break;
    }
    case Verdict::Neither:
      text = in_language(kCredentials);
      break;
  }
  const Provider* spec = find_provider(provider);
  if (spec && spec->failure_note) text += ' ' + in_language(spec->failure_note);
  return text;
}

const char* provider_notice(const QString& provider) {
  const Provider* spec = find_provider(provider);
  return spec && spec->form.note ? spec->form.note : "";
}
