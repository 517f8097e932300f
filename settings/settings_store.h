// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The settings keys, their first-run values and the password kept in the secure store.
#pragma once

#include <qcoro/qcorotask.h>
#include <QLocale>
#include <QString>

class Defaults;
class SecureStore;

namespace keys {
inline const QString company = QStringLiteral("Company");
inline const QString hostname = QStringLiteral("Hostname");
inline const QString login = QStringLiteral("Login");
inline const QString password = QStringLiteral("Password");
inline const QString optional = QStringLiteral("Optional");
inline const QString interval = QStringLiteral("Interval");
// "IPv4", "IPv6" or "IPv4 + IPv6"; missing or anything else means IPv4.
inline const QString address_family = QStringLiteral("AddressFamily");
inline const QString hostname_tools = QStringLiteral("HostnameTools");
inline const QString supress = QStringLiteral("Supress");
}  // namespace keys

// "Bitte wählen" when the locale's language is German, else "Please select".
QString placeholder_for(const QLocale& locale);

// Writes the first-run value of each form key that is absent; present values stay.
void seed_settings(Defaults& defaults, const QLocale& locale);

struct PasswordRead {
  QString text;
  // False when the store could not be read (no secret service, a locked store whose prompt
  // was refused, any error but "no such item") and no plain copy stood in: the empty text
  // is then no answer, and must not be sent or stored as the password.
  bool known = true;
  // The store keeps its items locked and could not be unlocked (the unlock prompt was
  // refused): the password may well be stored, it just could not be read.
  bool locked = false;
};

// The password from the secure store. A password still kept in the plain preferences
// moves into the secure store; the plain copy goes only once the move succeeded, or when
// the secure store already holds the item. "" when there is none; a plain copy is
// returned and kept when the store cannot be reached. Both stores must outlive the read.
QCoro::Task<PasswordRead> read_password(Defaults& defaults, SecureStore& store);

// False when the secure store refused the password, so the caller can tell the user.
QCoro::Task<bool> write_password(SecureStore& store, QString text);
