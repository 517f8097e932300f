// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/settings_store.h"

#include "platform/defaults.h"
#include "platform/secure_store.h"

QString placeholder_for(const QLocale& locale) {
  if (QLocale::languageToCode(locale.language()) == QLatin1String("de"))
    return QStringLiteral("Bitte wählen");
  return QStringLiteral("Please select");
}

void seed_settings(Defaults& defaults, const QLocale& locale) {
  const auto seed = [&](const QString& key, const QString& value) {
    if (!defaults.string(key)) defaults.set_string(key, value);
  };
  seed(keys::company, placeholder_for(locale));
  seed(keys::hostname, QString());
  seed(keys::login, QString());
  seed(keys::optional, QString());
  seed(keys::interval, QStringLiteral("60"));
}

QCoro::Task<PasswordRead> read_password(Defaults& defaults, SecureStore& store) {
  const SecureStore::Item item = co_await store.read(keys::password);
  if (item.status == SecureStore::Status::Found) {
    // The secure item wins; a copy still in the clear is stale and must not linger.
    if (defaults.contains(keys::password)) defaults.remove(keys::password);
    co_return PasswordRead{item.text, true};
  }
  const std::optional<QString> plain = defaults.string(keys::password);
  const bool locked = item.status == SecureStore::Status::Locked;
  if (!plain)
    co_return PasswordRead{QString(), item.status == SecureStore::Status::NotFound, locked};
  // Move only when the store has said it holds no item: after a failed read it may well
  // hold a newer password, which the old plain copy must not overwrite.
  if (item.status == SecureStore::Status::NotFound && co_await store.write(keys::password, *plain))
    defaults.remove(keys::password);
  co_return PasswordRead{*plain, true};
}

QCoro::Task<bool> write_password(SecureStore& store, QString text) {
  co_return co_await store.write(keys::password, std::move(text));
}
