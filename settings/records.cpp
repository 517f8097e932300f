// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/records.h"

#include <QStringList>

#include "platform/defaults.h"
#include "platform/localized.h"
#include "settings/interface_identifier.h"
#include "settings/settings_store.h"

namespace {

// The others: "Records/<id>/<key>", the ids in order in one text, and the next id.
const QString kOrder = QStringLiteral("Records/Order");
const QString kNextId = QStringLiteral("Records/NextId");
const QString kPrefixWord = QStringLiteral("prefix");

bool overlap(AddressFamily a, AddressFamily b) {
  return a == b || a == AddressFamily::Both || b == AddressFamily::Both;
}

}  // namespace

QString record_key(const QString& record_id, const QString& key) {
  return record_id.isEmpty() ? key : "Records/" + record_id + '/' + key;
}

QString password_item(const QString& record_id) {
  return record_id.isEmpty() ? keys::password : keys::password + '-' + record_id;
}

QString family_title(AddressFamily family) {
  switch (family) {
    case AddressFamily::IPv6:
      return QStringLiteral("IPv6");
    case AddressFamily::Both:
      return QStringLiteral("IPv4 + IPv6");
    case AddressFamily::IPv4:
      break;
  }
  return QStringLiteral("IPv4");
}

AddressFamily family_of_title(const QString& title) {
  if (title == QLatin1String("IPv6")) return AddressFamily::IPv6;
  if (title == QLatin1String("IPv4 + IPv6")) return AddressFamily::Both;
  return AddressFamily::IPv4;
}

QString record_problem(const Record& record) {
  const Provider* provider = find_provider(record.provider);
  if (!provider) return Quorbit::tr("Choose the record's provider.");
  const QString& hostname = record.hostname;
  if (hostname.isEmpty()) return Quorbit::tr("The hostname is empty.");
  // No domain name begins with a hyphen (RFC 952, RFC 1123 section 2.1), and a word that
  // does is read as an option by the tools that later get the name; blanks and control
  // characters are in no name either (RFC 1035 section 2.3.1).
  bool blank = false;
  for (QChar c : hostname) blank = blank || c.isSpace() || c.category() == QChar::Other_Control;
  if (hostname.startsWith('-') || blank || hostname.size() > 253)
    return Quorbit::tr(
        "The hostname is not a hostname: enter the full name without blanks, for example "
        "home.example.org.");
  if (record.family != AddressFamily::IPv4 && !provider->keeps(AddressFamily::IPv6))
    return Quorbit::tr(
        "The addresses: this provider documents no way to update an IPv6 (AAAA) record.");
  if (record.family != AddressFamily::IPv4 &&
      record.ipv6_source == Ipv6Source::PrefixAndIdentifier &&
      !is_interface_identifier(record.interface_identifier))
    return Quorbit::tr(
        "The interface identifier is not one: enter the device's part of the address in "
        "IPv6 notation, for example ::1234 or ::a:b:c:d.");
  return QString();
}

QString duplicate_problem(const QList<Record>& records, const Record& record) {
  // A record without a name keeps nothing yet: new records start so, side by side.
  if (record.hostname.isEmpty()) return QString();
  for (const Record& other : records) {
    if (other.id == record.id) continue;
    // DNS names compare without regard to case (RFC 4343).
    if (other.provider == record.provider &&
        other.hostname.compare(record.hostname, Qt::CaseInsensitive) == 0 &&
        overlap(other.family, record.family))
      return Quorbit::tr(
                 "Another record already keeps %1 at %2 for the same addresses; change that "
                 "record instead.")
          .arg(record.hostname, record.provider);
  }
  return QString();
}

QStringList RecordsStore::other_ids() const {
  QStringList ids;
  for (const QString& id : defaults_.string(kOrder).value_or(QString()).split(',')) {
    bool number = false;
    // Ids become file and item names: only what the store itself wrote counts.
    if (id.toUInt(&number) >= 2 && number && id == QString::number(id.toUInt())) ids << id;
  }
  ids.removeDuplicates();
  return ids;
}

Record RecordsStore::read(const QString& id) const {
  const auto text = [&](const QString& key) {
    return defaults_.string(record_key(id, key)).value_or(QString());
  };
  Record record;
  record.id = id;
  record.provider = text(keys::company);
  record.hostname = text(keys::hostname);
  record.username = text(keys::login);
  record.value = text(keys::optional);
  record.family = family_of_title(text(keys::address_family));
  record.ipv6_source = text(keys::ipv6_source) == kPrefixWord ? Ipv6Source::PrefixAndIdentifier
                                                              : Ipv6Source::StableAddress;
  record.interface_identifier = text(keys::interface_identifier);
  record.enabled = !defaults_.contains(record_key(id, keys::enabled)) ||
                   defaults_.boolean(record_key(id, keys::enabled));
  return record;
}

void RecordsStore::write(const Record& record) {
  const auto set = [&](const QString& key, const QString& value) {
    // Untouched keys stay as they are, so the first record of an earlier version's file
    // gains no key by being read and written back unchanged.
    if (defaults_.string(record_key(record.id, key)).value_or(QString()) != value)
      defaults_.set_string(record_key(record.id, key), value);
  };
  set(keys::company, record.provider);
  set(keys::hostname, record.hostname);
  set(keys::login, record.username);
  set(keys::optional, record.value);
  const auto set_if_not_default = [&](const QString& key, const QString& value, bool is_default) {
    if (is_default && !defaults_.contains(record_key(record.id, key))) return;
    set(key, value);
  };
  // Versions before IPv6 wrote no address family: absent, it reads as IPv4.
  set_if_not_default(keys::address_family, family_title(record.family),
                     record.family == AddressFamily::IPv4);
  const bool prefix = record.ipv6_source == Ipv6Source::PrefixAndIdentifier;
  set_if_not_default(keys::ipv6_source, prefix ? kPrefixWord : QStringLiteral("stable"), !prefix);
  set_if_not_default(keys::interface_identifier, record.interface_identifier,
                     record.interface_identifier.isEmpty());
  if (!record.enabled || defaults_.contains(record_key(record.id, keys::enabled)))
    defaults_.set_boolean(record_key(record.id, keys::enabled), record.enabled);
}

QList<Record> RecordsStore::list() const {
  QList<Record> records{read(QString())};
  for (const QString& id : other_ids()) records << read(id);
  return records;
}

std::optional<Record> RecordsStore::find(const QString& id) const {
  if (!id.isEmpty() && !other_ids().contains(id)) return std::nullopt;
  return read(id);
}

RecordsStore::Change RecordsStore::add(Record record) {
  const QStringList ids = other_ids();
  unsigned next = std::max(2u, defaults_.string(kNextId).value_or(QString()).toUInt());
  for (const QString& id : ids) next = std::max(next, id.toUInt() + 1);
  record.id = QString::number(next);
  if (QString problem = duplicate_problem(list(), record); !problem.isEmpty())
    return {std::nullopt, problem};
  write(record);
  defaults_.set_string(kNextId, QString::number(next + 1));
  defaults_.set_string(kOrder, (QStringList(ids) << record.id).join(','));
  return {record, QString()};
}

RecordsStore::Change RecordsStore::update(const Record& record) {
  if (!find(record.id)) return {std::nullopt, Quorbit::tr("This record was removed meanwhile.")};
  if (QString problem = duplicate_problem(list(), record); !problem.isEmpty())
    return {std::nullopt, problem};
  write(record);
  return {record, QString()};
}

bool RecordsStore::remove(const QString& id) {
  QStringList ids = other_ids();
  if (id.isEmpty() || !ids.removeOne(id)) return false;
  defaults_.set_string(kOrder, ids.join(','));
  for (const QString& key :
       {keys::company, keys::hostname, keys::login, keys::optional, keys::address_family,
        keys::ipv6_source, keys::interface_identifier, keys::enabled})
    defaults_.remove(record_key(id, key));
  return true;
}
