// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The dyndns2 protocol's reply words, which Dyn, No-IP, Google, Strato, Hurricane Electric
// and ChangeIP answer /nic/update with.
#pragma once

#include "providers/reply_rows.h"

namespace reply_rows {

inline constexpr const char* kNoIpResponses = "https://www.noip.com/integrate/response";
// Google Domains' Dynamic DNS API: the dyndns2 codes plus "badrequest" and
// "conflict A"/"conflict AAAA".
inline constexpr const char* kGoogleDynamicDns =
    "https://support.google.com/domains/answer/6147083";

// Every code is fatal but the provider's own trouble: "911" means "retry the update no
// sooner than 30 minutes" (No-IP), "dnserr" is Dyn's DNS error.
inline constexpr auto kDynDns2 = then_every_providers_success(std::to_array<ReplyWord>({
    {"badauth", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP("Quorbit", "The provider refused the login or password. Please check them."),
     kDynReturnCodes},
    {"nohost", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The hostname does not exist in this account. Please check the hostname."),
     kDynReturnCodes},
    // "!yours", the hostname exists under another account; "!active", the hostname is not
    // active.
    {"!yours", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The hostname belongs to another account. Please check the hostname "
                       "and the login."),
     kDynReturnCodes},
    {"!active", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP("Quorbit",
                       "The hostname is not active with the provider. Please activate it on "
                       "the provider's website."),
     kDynReturnCodes},
    {"notfqdn", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The hostname is not a full domain name. Please enter the whole name, such as "
         "home.example.org."),
     kDynReturnCodes},
    {"badagent", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The provider does not accept requests from this program. Please report this to the "
         "makers of Quorbit."),
     kDynReturnCodes},
    {"abuse", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The provider has blocked updates for this host. Please unblock it on the provider's "
         "website before you update again."),
     kDynReturnCodes},
    {"!donator", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The update asked for a feature this account does not include. Please check the "
         "account with the provider."),
     kDynReturnCodes},
    {"numhost", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The provider refused the number of hosts in the update. Please enter a single "
         "hostname."),
     kDynReturnCodes},
    {"badsys", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The provider does not accept this kind of update. Please check the account with the "
         "provider."),
     kDynReturnCodes},
    {"badrequest", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "The provider could not read the update. Please check the hostname and the other "
         "values."),
     kGoogleDynamicDns},
    {"conflict", ReplyKind::Refusal,
     QT_TRANSLATE_NOOP(
         "Quorbit",
         "Another record of the hostname conflicts with the update. Please check the hostname's "
         "records with the provider."),
     kGoogleDynamicDns},
    {"911", ReplyKind::RetryLater, kProviderTrouble, kNoIpResponses},
    {"dnserr", ReplyKind::RetryLater, kProviderTrouble, kDynReturnCodes},
}));

}  // namespace reply_rows
