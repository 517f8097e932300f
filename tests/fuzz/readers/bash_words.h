// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Shell words read back as bash reads them, for the quoting Quorbit writes: single quotes,
// a backslash outside quotes, $'...' with C escapes, and double quotes without expansions.
// Anything that would expand (a $ or ` unquoted or in double quotes, a glob character) is
// refused, so a word that reads back here means one literal text to bash.
#pragma once

#include <QList>
#include <QString>
#include <optional>

// The words of `line` up to its end or a metacharacter that ends a command (; & | < > ( )
// and a line feed), which is left at `at`. nullopt for what this reader does not take.
std::optional<QList<QString>> read_bash_words(const QString& line, qsizetype& at);
// The one word at `at`: quote removal only, stopping at an unquoted blank or
// metacharacter. nullopt when there is none or it holds an expansion. With `positional`,
// "$1" and "$2" in double quotes are taken too, and read as the placeholders %1 and %2
// they stand for.
std::optional<QString> read_bash_word(const QString& line, qsizetype& at, bool positional = false);
