// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// User-visible text: the English text is the key into the translation table.
#pragma once

#include <QCoreApplication>
#include <QLocale>
#include <QString>

// The one context of the app's own texts. Write a text where it is used as
// `Quorbit::tr("English text")`, and a text kept in a table as
// `QT_TRANSLATE_NOOP("Quorbit", "English text")`, so that lupdate finds every one of them
// (the `update_translations` build target refreshes the table).
struct Quorbit {
  Q_DECLARE_TR_FUNCTIONS(Quorbit)
};

// A text kept as a key (from a table, a setting or a widget) in the user's language, or
// the English text when there is no entry.
QString localized(const char* english);
QString localized(const QString& english);
// The same for a text of an interface file, which lupdate files under the form's class.
QString localized_in(const char* form, const QString& english);

// Loads the app's table for the locale; false when there is none (English).
bool install_translations(const QLocale& locale);
void remove_translations();
