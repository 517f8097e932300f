// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// What the window tells the user about an update: the failure alert's informative text
// and the form's notice for a provider. English keys; the caller translates.
#pragma once

#include <QString>

#include "providers/reply_table.h"

// Looks up one English key; `localized` from platform/localized.h fits.
using Translate = QString (*)(const char* english);
// Leaves the English text as it is.
QString english(const char* text);

// The failure alert's informative text for a judgement of the provider's reply; empty
// for Success (no alert). Each sentence is one English key, translated on its own, with
// the provider, its host or the reply word filled in afterwards:
// - Refusal: "<provider> answered "<word>"." and what the word means and what to do;
// - RetryLater: the same, then "Please try again in 30 minutes.";
// - NoAnswer: why, from curl's exit status (see no_answer_text), or "No answer came from
//   <provider's host>." (no request was made, the host answered nothing);
// - Neither: "There was something wrong by submitting your credentials. Please check
//   and try again.", as ever.
// Every failure adds the provider's failure note, when its spec has one.
QString failure_text(const QString& provider, const ReplyJudgement& judgement,
                     Translate in_language = english, int curl_exit = 0);

// Why no answer came from `host`, told from curl's exit status: the name did not resolve,
// the connection was refused or timed out, or it could not be secured (then nothing was
// sent). Any other status (0 included) gives the plain "No answer came from <host>."
// None of them blames the credentials: they never reached the provider.
QString no_answer_text(const QString& host, int curl_exit, Translate in_language = english);

// The note the form shows while the provider is chosen (an English key; its spec's), or ""
// when there is nothing to say.
const char* provider_notice(const QString& provider);
