// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/localized.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {
const char* const kContext = "Quorbit";
QTranslator* translator = nullptr;
}  // namespace

QString localized(const char* english) { return QCoreApplication::translate(kContext, english); }

QString localized(const QString& english) { return localized(english.toUtf8().constData()); }

QString localized_in(const char* form, const QString& english) {
  return QCoreApplication::translate(form, english.toUtf8().constData());
}

bool install_translations(const QLocale& locale) {
  remove_translations();
  auto* loaded = new QTranslator(QCoreApplication::instance());
  if (!loaded->load(locale, "quorbit", "_", ":/i18n")) {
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
