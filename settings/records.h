// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The person's records: each a name kept at a provider, with its own credentials and
// address families. The first record lives in the keys the single record always had, so a
// settings file of an earlier version reads as a list of one; the others live in a group.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "providers/provider.h"

class Defaults;

// Where a record's AAAA address comes from.
enum class Ipv6Source {
  StableAddress,        // this machine's stable global address
  PrefixAndIdentifier,  // this machine's prefix and the identifier of a device behind it
};

struct Record {
  // "" for the first record; digits for the others, made by the store and never reused, so
  // that a record's files and secret item are never those of a record removed before it.
  QString id;
  QString provider;  // a provider identifier, as the form's pop-up stores it
  QString hostname;
  QString username;
  QString value;  // the provider's optional field
  AddressFamily family = AddressFamily::IPv4;
  Ipv6Source ipv6_source = Ipv6Source::StableAddress;
  QString interface_identifier;  // "::1234"; used with PrefixAndIdentifier
  bool enabled = true;

  bool operator==(const Record&) const = default;
};

// A record's values beside the single record's keys (settings_store.h). Earlier versions
// never wrote these: absent, they read as what those did (enabled, the stable address).
namespace keys {
inline const QString enabled = QStringLiteral("Enabled");
inline const QString ipv6_source = QStringLiteral("IPv6Source");
inline const QString interface_identifier = QStringLiteral("IPv6InterfaceIdentifier");
}  // namespace keys

// The preference key of one of a record's values: the key itself for the first record,
// "Records/<id>/<key>" for the others.
QString record_key(const QString& record_id, const QString& key);

// The secret-store item of the record's password: "Password" for the first record (the
// item earlier versions wrote), "Password-<id>" for the others.
QString password_item(const QString& record_id);

// What the address-family pop-up stores for each family ("IPv4", "IPv6", "IPv4 + IPv6"),
// and back; anything else reads as IPv4, as it always did.
QString family_title(AddressFamily family);
AddressFamily family_of_title(const QString& title);

// Why the record cannot be sent as it is, naming the field ("The hostname is empty."); ""
// when every field can go into a request. The password is not among them: it lives in the
// secret store and is checked when it is read.
QString record_problem(const Record& record);

// Why the record may not sit beside the others: one of them keeps the same provider,
// hostname and address record (A or AAAA; "IPv4 + IPv6" keeps both). "" when none does.
// A record is not compared with itself (same id).
QString duplicate_problem(const QList<Record>& records, const Record& record);

// The records in the preferences. Every change is checked against the others first.
class RecordsStore {
 public:
  explicit RecordsStore(Defaults& defaults) : defaults_(defaults) {}

  // The first record always, then the others in the order they were added.
  QList<Record> list() const;
  std::optional<Record> find(const QString& id) const;

  struct Change {
    std::optional<Record> record;  // as stored, with its id; nullopt when refused
    QString refusal;               // why nothing was stored
  };
  // A new record after the others, with a new id. Refused when it repeats one.
  Change add(Record record);
  // Replaces the record of the same id. Refused when it would repeat another, or no record
  // has the id.
  Change update(const Record& record);
  // Takes a record other than the first out of the list; false for the first record (it can
  // be emptied, not removed) or an id no record has. Its password item and agent script are
  // the caller's to remove.
  bool remove(const QString& id);

 private:
  Record read(const QString& id) const;
  void write(const Record& record);
  QStringList other_ids() const;

  Defaults& defaults_;
};
