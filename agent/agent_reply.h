// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// How the agent reads what a provider sent back: judged with the window's reply table and
// kept to one line of valid text for the journal, the record and the notices.
#pragma once

#include <QString>

#include "providers/reply_table.h"

// The window's table judges the reply. A record that names no provider the table knows
// (the window has not recorded an update yet) is judged by every provider's words, in the
// table's order, the first listing of a word deciding what it means.
ReplyJudgement judge_agent_reply(const QString& provider, const QString& reply);

// Control characters become blanks: each line's words stay whole, as the window judges
// them, and the one line printed per record stays one line. `keep` survives (the record
// separator between the replies of a line with one request per address record).
QString blanked(QString text, QChar keep = QChar());

// Blanks at both ends go, as the window trims its reply.
QString trimmed_blanks(const QString& text);

// At most `count` characters; never half of a character outside the Basic Multilingual
// Plane, so the text stays valid UTF-8 wherever it goes.
QString cut(const QString& text, qsizetype count);

// The reply in quotes, cut to 300 characters, as the journal line shows it.
QString quoted_reply(const QString& reply);

// The verdict words of the record, as the window writes them.
const char* verdict_word(ReplyJudgement::Verdict verdict);
