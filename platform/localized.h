// User-visible text: the English text is the key into the translation table.
#pragma once

#include <QLocale>
#include <QString>

// The text in the user's language, or the English text when there is no entry.
QString localized(const char* english);
QString localized(const QString& english);

// Loads the app's table for the locale; false when there is none (English).
bool install_translations(const QLocale& locale);
void remove_translations();
