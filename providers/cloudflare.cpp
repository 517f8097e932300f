// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// CloudFlare: no update URL; its DNS API (providers/cloudflare_api.h) finds the zone and
// the record and PATCHes the record's address.

#include "providers/catalogue_entries.h"

namespace {

using namespace provider_parts;

constexpr const char* kApiReference = "https://developers.cloudflare.com/api/";
constexpr const char* kLimits =
    "https://developers.cloudflare.com/fundamentals/api/reference/limits/";
constexpr const char* kStatusCodes =
    "https://developers.cloudflare.com/support/troubleshooting/http-status-codes/";

// Every reply is a JSON object whose "success" tells the outcome; the lines print the HTTP
// status after it, which decides first.
constexpr const char* kRefused = QT_TRANSLATE_NOOP(
    "Quorbit",
    "CloudFlare refused the request. Please check the e-mail address, the API key (token) "
    "and the root domain.");
constexpr std::array<ReplyWord, 4> kCloudFlare{{
    {"\"success\":false", ReplyKind::Refusal, kRefused, kApiReference},
    {"\"success\": false", ReplyKind::Refusal, kRefused, kApiReference},
    {"\"success\":true", ReplyKind::Success, "", kApiReference},
    {"\"success\": true", ReplyKind::Success, "", kApiReference},
}};

// Past the rate limit "all API calls for the next five minutes will be blocked, receiving
// a HTTP 429 response". 5xx (an HTML page from the edge as often as JSON) is trouble on
// CloudFlare's side. 401 and 403 refuse the credentials, or a token without the permission,
// whatever the body says.
constexpr const char* kCredentials =
    QT_TRANSLATE_NOOP("Quorbit",
                      "CloudFlare refused the credentials. Please check the e-mail address and "
                      "the API key (token).");
constexpr std::array<ReplyStatus, 4> kCloudFlareStatuses{{
    {401, 401, ReplyKind::Refusal, kCredentials, kStatusCodes},
    {403, 403, ReplyKind::Refusal, kCredentials, kStatusCodes},
    {429, 429, ReplyKind::RetryLater,
     QT_TRANSLATE_NOOP("Quorbit", "CloudFlare received too many requests."), kLimits},
    {500, 599, ReplyKind::RetryLater, reply_rows::kProviderTrouble, kStatusCodes},
}};

// Its password field holds one of two kinds of key.
constexpr const char* kHint = QT_TRANSLATE_NOOP(
    "Quorbit",
    "Leave the e-mail address empty to sign in with an API token (permissions Zone Read and "
    "DNS Edit). With the e-mail address filled in, the password field holds the account's "
    "global API key.");

}  // namespace

// The e-mail address goes with a global API key only; empty, the key is an API token. The
// API keeps A and AAAA records alike, one record per PATCH; a token may serve every zone
// of the account.
const Provider& cloudflare_spec() {
  static constexpr Provider kSpec{
      .identifier = "CloudFlare",
      .logo = "cloudflare_logo",
      .host = "api.cloudflare.com",
      .api = Api::Cloudflare,
      .form = {.login_editable = true,
               .login_label = QT_TRANSLATE_NOOP("Quorbit", "E-mail address (global API key only)"),
               .password_label = QT_TRANSLATE_NOOP("Quorbit", "API token or global API key"),
               .password_label_localized = true,
               .optional_editable = true,
               .optional_label = QT_TRANSLATE_NOOP("Quorbit", "Root domain (of the hostname)"),
               .signup_page = nullptr,
               .note = kHint},
      .capabilities = {.ipv4 = true,
                       .ipv6 = true,
                       .several_hostnames = false,
                       .key_per_name = false},
      .requests = no_update_url,
      .reply_words = kCloudFlare,
      .reply_statuses = kCloudFlareStatuses,
  };
  return kSpec;
}
