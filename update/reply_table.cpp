// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "update/reply_table.h"

#include <array>
#include <optional>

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
    // https://help.dyn.com/return-codes/ : "!yours", the hostname exists under another
    // account; "!active", the hostname is not active (both fatal like every other error).
    {"!yours", K::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The hostname belongs to another account. Please check the hostname "
                       "and the login.")},
    {"!active", K::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The hostname is not active with the provider. Please activate it on "
                       "the provider's website.")},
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

// ChangeIP answers with a status number and words, "200 Successful Update" when done;
// https://www.changeip.com/accounts/knowledgebase.php?action=displayarticle&id=47 :
// "200: successful", "402: Premium DNS required", "422: The hostname supplied is
// incorrect"; 401 is the refusal of the login (HTTP's "Unauthorized"). It speaks the dyndns2
// words as well, so those follow its own.
constexpr auto kChangeIp = [] {
  constexpr std::array<ReplyWord, 4> own{{
      {"401", K::Refusal,
       QT_TRANSLATE_NOOP("Quorbit",
                         "The provider refused the login or password. Please check them.")},
      {"402", K::Refusal,
       QT_TRANSLATE_NOOP("Quorbit",
                         "This domain needs the provider's Premium DNS service. Please check "
                         "the account with the provider.")},
      {"422", K::Refusal,
       QT_TRANSLATE_NOOP("Quorbit",
                         "The hostname is not right for this provider. Please enter your "
                         "domain or a set as the hostname.")},
      {"200 Successful Update", K::Success, ""},
  }};
  std::array<ReplyWord, own.size() + kDynDns2.size()> words{};
  std::size_t at = 0;
  for (const ReplyWord& word : own) words[at++] = word;
  for (const ReplyWord& word : kDynDns2) words[at++] = word;
  return words;
}();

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
// "TOOSOON" when updates come faster than the provider allows. Its replies also come
// spelled with underscores ("NO_ERROR", "NO_AUTH", "TOO_FREQ", ...), and an update that
// changes nothing is answered "no update required"; both spellings mean the same.
constexpr const char* kEasyDnsCredentials = QT_TRANSLATE_NOOP(
    "Quorbit", "The provider refused the username or password. Please check them.");
constexpr const char* kEasyDnsService = QT_TRANSLATE_NOOP(
    "Quorbit",
    "Dynamic DNS is not switched on for this domain. Please switch it on with the provider.");
constexpr const char* kEasyDnsInput = QT_TRANSLATE_NOOP(
    "Quorbit", "The provider refused a value of the update. Please check the hostname.");
constexpr const char* kEasyDnsTooSoon =
    QT_TRANSLATE_NOOP("Quorbit", "The provider received updates too quickly.");
constexpr auto kEasyDns = then_every_providers_success(std::to_array<ReplyWord>({
    {"NOACCESS", K::Refusal, kEasyDnsCredentials},
    {"NO_ACCESS", K::Refusal, kEasyDnsCredentials},
    {"NOAUTH", K::Refusal, kEasyDnsCredentials},
    {"NO_AUTH", K::Refusal, kEasyDnsCredentials},
    {"NOSERVICE", K::Refusal, kEasyDnsService},
    {"NO_SERVICE", K::Refusal, kEasyDnsService},
    {"ILLEGAL INPUT", K::Refusal, kEasyDnsInput},
    {"ILLEGAL_INPUT", K::Refusal, kEasyDnsInput},
    {"TOOSOON", K::RetryLater, kEasyDnsTooSoon},
    {"TOO_SOON", K::RetryLater, kEasyDnsTooSoon},
    {"TOOFREQ", K::RetryLater, kEasyDnsTooSoon},
    {"TOO_FREQ", K::RetryLater, kEasyDnsTooSoon},
    {"NOERROR", K::Success, ""},
    {"NO_ERROR", K::Success, ""},
    {"no update required", K::Success, ""},
}));

// https://freedns.afraid.org/dynamic/ (its /nic/update answers in the same words):
// "Updated 1 host(s) ..." on success, "ERROR: ..." otherwise, and
// "ERROR: Address 1.2.3.4 has not changed." when the record already holds the address,
// which therefore comes before "ERROR", as does "No IP change detected" (no change needed).
constexpr auto kFreeDns = then_every_providers_success(std::to_array<ReplyWord>({
    {"has not changed", K::Success, ""},
    {"No IP change detected", K::Success, ""},
    {"ERROR", K::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "FreeDNS refused the update. Please check the username, the password and the "
         "hostname.")},
}));

// https://developers.cloudflare.com/api/ : every reply is a JSON object whose "success"
// tells the outcome; the lines print the HTTP status after it, which decides first.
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

// https://developers.cloudflare.com/fundamentals/api/reference/limits/ : past the rate limit
// "all API calls for the next five minutes will be blocked, receiving a HTTP 429 response".
// 5xx (https://developers.cloudflare.com/support/troubleshooting/http-status-codes/, an HTML
// page from the edge as often as JSON) is trouble on CloudFlare's side. 401 and 403 refuse
// the credentials, or a token without the permission, whatever the body says.
constexpr const char* kCloudFlareCredentials =
    QT_TRANSLATE_NOOP("Quorbit",
                      "CloudFlare refused the credentials. Please check the e-mail address and "
                      "the API key (token).");
constexpr std::array<ReplyStatus, 4> kCloudFlareStatuses{{
    {401, 401, K::Refusal, kCloudFlareCredentials},
    {403, 403, K::Refusal, kCloudFlareCredentials},
    {429, 429, K::RetryLater,
     QT_TRANSLATE_NOOP("Quorbit", "CloudFlare received too many requests.")},
    {500, 599, K::RetryLater, kProviderTrouble},
}};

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
  if (size < 3 || (size > 3 && !text[size - 4].isSpace())) return std::nullopt;
  int status = 0;
  for (qsizetype i = size - 3; i < size; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    status = status * 10 + (text[i].unicode() - '0');
  }
  return status;
}

}  // namespace

std::span<const ReplyWord> reply_words(const QString& provider) {
  if (provider == "Dyn" || provider == "NoIp" || provider == "Google" || provider == "Strato" ||
      provider == "Hurricane Electric")
    return kDynDns2;
  if (provider == "ChangeIP") return kChangeIp;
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

std::span<const ReplyStatus> reply_statuses(const QString& provider) {
  if (provider == "CloudFlare") return kCloudFlareStatuses;
  return {};
}

ReplyJudgement judge_reply(const QString& provider, const QString& reply) {
  ReplyJudgement judgement;
  const QString text = reply.trimmed();
  if (text.isEmpty()) return judgement;  // NoAnswer
  const std::span<const ReplyStatus> statuses = reply_statuses(provider);
  if (!statuses.empty()) {
    if (const std::optional<int> status = trailing_status(text)) {
      if (*status == 0 && text.size() == 3) return judgement;  // NoAnswer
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
  for (const Verdict verdict : kWeight)
    for (qsizetype i = 0; i < judgements.size(); ++i)
      if (judgements[i].verdict == verdict) return i;
  return judgements.isEmpty() ? -1 : 0;
}
