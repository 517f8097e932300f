// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/localized.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {
const char* const kContext = "Quorbit";
QTranslator* translator = nullptr;

// A text that counts ("%n address change(s)") has its English forms in a table of their
// own, below every other: the user's language answers first, and English answers for any
// language that has no table. Every process of the app gets it with its application
// object, whatever language it later installs or removes.
void install_english_plurals() {
  auto* plurals = new QTranslator(QCoreApplication::instance());
  if (plurals->load(QStringLiteral(":/i18n/quorbit_en.qm")))
    QCoreApplication::installTranslator(plurals);
  else
    delete plurals;
}
}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install_english_plurals)

QString localized(const char* english) { return QCoreApplication::translate(kContext, english); }

QString localized(const QString& english) { return localized(english.toUtf8().constData()); }

QString localized_in(const char* form, const QString& english) {
  return QCoreApplication::translate(form, english.toUtf8().constData());
}

bool install_translations(const QLocale& locale) {
  remove_translations();
  auto* loaded = new QTranslator(QCoreApplication::instance());
  // The English table is in place already (see above); it is no language of its own.
  if (!loaded->load(locale, "quorbit", "_", ":/i18n") ||
      loaded->language().startsWith(QLatin1String("en"))) {
    delete loaded;
    return false;
  }
  QCoreApplication::installTranslator(loaded);
  translator = loaded;
  return true;
}

void remove_translations() {
  if (!translator) return;
  QCoreApplication::removeTranslator(translator);
  delete translator;
  translator = nullptr;
}
