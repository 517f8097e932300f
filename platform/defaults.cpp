// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/defaults.h"

#include <QCoreApplication>

Defaults& Defaults::standard() {
  static Defaults* instance = new Defaults();
  return *instance;
}

Defaults::Defaults()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, "velmora", "Quorbit") {}

std::optional<QString> Defaults::string(const QString& key) const {
  const QVariant value = settings_.value(key);
  if (!value.isValid() || value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

void Defaults::set_string(const QString& key, const QString& value) {
  settings_.setValue(key, value);
  settings_.sync();
  emit changed(key);
}

bool Defaults::boolean(const QString& key) const {
  const QVariant value = settings_.value(key);
  return value.isValid() && value.toBool();
}

void Defaults::set_boolean(const QString& key, bool value) {
  settings_.setValue(key, value);
  settings_.sync();
  emit changed(key);
}

void Defaults::remove(const QString& key) {
  settings_.remove(key);
  settings_.sync();
  emit changed(key);
}

bool Defaults::contains(const QString& key) const { return settings_.contains(key); }

QString Defaults::file_name() const { return settings_.fileName(); }
