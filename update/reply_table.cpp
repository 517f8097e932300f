#include "update/reply_table.h"

#include <array>

namespace {

using K = ReplyKind;

// Meanings shared by several providers (English translation keys).
constexpr const char* kProviderTrouble =
    QT_TRANSLATE_NOOP("Quorbit", "The provider has a problem on its side.");

// The five words Quorbit has always counted as success, for every provider; each list
// ends with them.
constexpr std::array<ReplyWord, 5> kEveryProvidersSuccess{{
    {"good", K::Success, ""},
    {"nochg", K::Success, ""},
    {"not changed", K::Success, ""},
    {"Updated", K::Success, ""},
    {"OK", K::Success, ""},
}};

template <std::size_t N>
constexpr std::array<ReplyWord, N + 5> then_every_providers_success(
    const std::array<ReplyWord, N>& own) {
  std::array<ReplyWord, N + 5> words{};
  std::size_t at = 0;
  for (const ReplyWord& word : own) words[at++] = word;
  for (const ReplyWord& word : kEveryProvidersSuccess) words[at++] = word;
  return words;
}

// The dyndns2 protocol's return codes: Dyn (https://help.dyn.com/return-codes/), No-IP
// (https://www.noip.com/integrate/response), Google Domains' Dynamic DNS API (the same
// codes plus "badrequest" and "conflict A"/"conflict AAAA"), and the providers that speak
// the same protocol at /nic/update: Strato, Hurricane Electric and ChangeIP. No-IP: "911"
// means "retry the update no sooner than 30 minutes".
constexpr auto kDynDns2 = then_every_providers_success(std::to_array<ReplyWord>({
    {"badauth", K::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The provider refused the login or password. Please check them.")},
    {"nohost", K::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The hostname does not exist in this account. Please check the hostname.")},
    {"notfqdn", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The hostname is not a full domain name. Please enter the whole name, such as "
         "home.example.org.")},
    {"badagent", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The provider does not accept requests from this program. Please report this to the "
         "makers of Quorbit.")},
    {"abuse", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The provider has blocked updates for this host. Please unblock it on the provider's "
         "website before you update again.")},
    {"!donator", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The update asked for a feature this account does not include. Please check the "
         "account with the provider.")},
    {"numhost", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The provider refused the number of hosts in the update. Please enter a single "
         "hostname.")},
    {"badsys", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The provider does not accept this kind of update. Please check the account with the "
         "provider.")},
    {"badrequest", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The provider could not read the update. Please check the hostname and the other "
         "values.")},
    {"conflict", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "Another record of the hostname conflicts with the update. Please check the hostname's "
         "records with the provider.")},
    {"911", K::RetryLater, kProviderTrouble},
    {"dnserr", K::RetryLater, kProviderTrouble},
}));

// https://www.duckdns.org/spec.jsp: "A normal good response is OK, a normal bad response
// is KO".
constexpr auto kDuckDns = then_every_providers_success(std::to_array<ReplyWord>({
    {"KO", K::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "DuckDNS refused the update. Please check the domain and the token.")},
}));

// https://support.dnsmadeeasy.com/support/solutions/articles/47001122450-dynamic-dns:
// "success", or an error code; "error-record-ip-same" means the record already holds the
// address. The account codes come before "error-auth", which they begin with.
// "error-system" is the provider's own failure: it is waited out like dyndns2's "911"
// instead of stopping updates as a refusal would.
constexpr auto kDnsMadeEasy = then_every_providers_success(std::to_array<ReplyWord>({
    {"error-record-ip-same", K::Success, ""},
    {"error-auth-suspend", K::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The provider has suspended this account. Please contact the provider.")},
    {"error-auth-voided", K::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The provider has closed this account. Please contact the provider.")},
    {"error-auth", K::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The provider refused the username or password. Please check them.")},
    {"error-record-invalid", K::Refusal,
     QT_TRANSLATE_NOOP("Quorbit", "No record has this Dynamic DNS ID. Please check the ID.")},
    {"error-record-auth", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "This account may not change the record with this Dynamic DNS ID. Please check the ID "
         "and the username.")},
    {"error-system", K::RetryLater, kProviderTrouble},
    {"success", K::Success, ""},
}));

// http://support.easydns.com/tutorials/dynamicUpdateSpecs.php: "NOERROR" on success,
// "TOOSOON" when updates come faster than the provider allows.
constexpr auto kEasyDns = then_every_providers_success(std::to_array<ReplyWord>({
    {"NOACCESS", K::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The provider refused the username or password. Please check them.")},
    {"NOSERVICE", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "Dynamic DNS is not switched on for this domain. Please switch it on with the provider.")},
    {"ILLEGAL INPUT", K::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The provider refused a value of the update. Please check the hostname.")},
    {"TOOSOON", K::RetryLater,
     QT_TRANSLATE_NOOP("Quorbit", "The provider received updates too quickly.")},
    {"NOERROR", K::Success, ""},
}));

// https://freedns.afraid.org/dynamic/ (its /nic/update answers in the same words):
// "Updated 1 host(s) ..." on success, "ERROR: ..." otherwise, and
// "ERROR: Address 1.2.3.4 has not changed." when the record already holds the address,
// which therefore comes before "ERROR".
constexpr auto kFreeDns = then_every_providers_success(std::to_array<ReplyWord>({
    {"has not changed", K::Success, ""},
    {"ERROR", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "FreeDNS refused the update. Please check the username, the password and the "
         "hostname.")},
}));

// https://developers.cloudflare.com/api/ : every reply is a JSON object whose "success"
// tells the outcome. The window parses it; the agent's runner matches these words.
constexpr std::array<ReplyWord, 4> kCloudFlare{{
    {"\"success\":false", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "CloudFlare refused the request. Please check the e-mail address, the API key (token) "
         "and the root domain.")},
    {"\"success\": false", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "CloudFlare refused the request. Please check the e-mail address, the API key (token) "
         "and the root domain.")},
    {"\"success\":true", K::Success, ""},
    {"\"success\": true", K::Success, ""},
}};

bool is_word_character(QChar c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

ReplyJudgement judgement_for(const ReplyWord& word) {
  ReplyJudgement judgement;
  switch (word.kind) {
    case K::Success:
      judgement.verdict = ReplyJudgement::Verdict::Success;
      break;
    case K::Refusal:
      judgement.verdict = ReplyJudgement::Verdict::Refusal;
      break;
    case K::RetryLater:
      judgement.verdict = ReplyJudgement::Verdict::RetryLater;
      break;
  }
  judgement.word = QString::fromUtf8(word.word);
  judgement.meaning = QString::fromUtf8(word.meaning);
  return judgement;
}

}  // namespace

std::span<const ReplyWord> reply_words(const QString& provider) {
  if (provider == "Dyn" || provider == "NoIp" || provider == "Google" || provider == "Strato" ||
      provider == "Hurricane Electric" || provider == "ChangeIP")
    return kDynDns2;
  if (provider == "DuckDNS") return kDuckDns;
  if (provider == "DNSMadeEasy") return kDnsMadeEasy;
  if (provider == "EasyDNS") return kEasyDns;
  if (provider == "FreeDNS") return kFreeDns;
  if (provider == "CloudFlare") return kCloudFlare;
  return {};
}

bool holds_whole_word(const QString& text, const QString& word) {
  if (word.isEmpty()) return false;
  for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
    const qsizetype end = at + word.size();
    const bool starts = at == 0 || !is_word_character(text[at - 1]);
    const bool ends = end == text.size() || !is_word_character(text[end]);
    if (starts && ends) return true;
  }
  return false;
}

ReplyJudgement judge_reply(const QString& provider, const QString& reply) {
  ReplyJudgement judgement;
  if (reply.trimmed().isEmpty()) return judgement;  // NoAnswer
  const std::span<const ReplyWord> words = reply_words(provider);
  for (const ReplyWord& word : words)
    if (holds_whole_word(reply, QString::fromUtf8(word.word))) return judgement_for(word);
  judgement.verdict = ReplyJudgement::Verdict::Neither;
  return judgement;
}
