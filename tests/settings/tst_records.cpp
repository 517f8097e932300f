// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The records in the preferences: an earlier version's single record read as the first,
// the others beside it, and what the store refuses.
#include <QDir>
#include <QFile>
#include <QTest>

#include "hostile_values.h"
#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/secure_store.h"
#include "settings/interface_identifier.h"
#include "settings/records.h"
#include "settings/settings_store.h"
#include "test_env.h"

// Drives RecordsStore over the INI file that Defaults::standard() uses inside an isolated home,
// then checks record_problem() and address_with_identifier() on plain values. initTestCase()
// writes that file with one record, and the store cases work on it through the same shared
// Defaults object. Qt Test runs the private slots in the order they are declared, and the first
// case needs the file exactly as it was seeded. Later store cases start with
// forget_other_records(), which leaves only the first record, so each of them must also leave that
// record as it found it.
Q_DECLARE_METATYPE(AddressFamily)
Q_DECLARE_METATYPE(Ipv6Source)
Q_DECLARE_METATYPE(Record)

namespace {

// The preferences as the version with one record wrote them (QSettings' INI file).
const QByteArray kSingleRecordFile =
    "[General]\n"
    "AddressFamily=IPv4 + IPv6\n"
    "Company=DuckDNS\n"
    "Hostname=home.example\n"
    "Interval=60\n"
    "Login=me\n"
    "Optional=\n";

// Reads without text mode, so the comparison sees the bytes as stored. A file that cannot be
// opened gives an empty array, which then fails the comparison with the seeded contents.
QByteArray file_bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fields not set here keep the defaults of Record. The id stays empty, because the store assigns
// it in add().
Record record_at(const char* provider, const QString& hostname,
                 AddressFamily family = AddressFamily::IPv4) {
  Record record;
  record.provider = QString::fromLatin1(provider);
  record.hostname = hostname;
  record.family = family;
  return record;
}

}  // namespace

// A slot named with _data fills a table, and the slot of the same name without it then runs once
// for every row. State left in the store by one row is therefore still there for the next, unless
// the body clears it.
class RecordsTest : public QObject {
  Q_OBJECT

 public:
  // Qt Test calls initMain() before it creates the application object, so the isolation is in
  // place before a test can ask for Defaults::standard().
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase();
  void single_record_file_is_the_first_record();
  void other_records_have_their_own_keys_item_and_files();
  void removed_id_is_never_given_again();
  void duplicates_are_refused_data();
  void duplicates_are_refused();
  void problems_name_the_field_data();
  void problems_name_the_field();
  void hostile_values_are_kept_as_typed_data();
  void hostile_values_are_kept_as_typed();
  void address_with_identifier_data();
  void address_with_identifier();

 private:
  // Kept out of the slots section, since Qt Test would otherwise run it as a test of its own.
  void forget_other_records();
  QString settings_file_;
};

void RecordsTest::initTestCase() {
  // Written before the store is first used, so it reads the file as the app would find it.
  settings_file_ = test_env::home() + "/.config/velmora/Quorbit.conf";
  QVERIFY(test_env::write_file(settings_file_, kSingleRecordFile));
  // Ties the seeded path to the one the store really uses. Without this, the byte comparisons
  // could look at a file the store never touches.
  QCOMPARE(Defaults::standard().file_name(), settings_file_);
}

// Skips the record with the empty id, because remove() refuses it. A failing QVERIFY here records
// the failure but returns only from this helper, so the calling test still goes on.
void RecordsTest::forget_other_records() {
  RecordsStore store(Defaults::standard());
  for (const Record& record : store.list())
    if (!record.id.isEmpty()) QVERIFY(store.remove(record.id));
}

void RecordsTest::single_record_file_is_the_first_record() {
  RecordsStore store(Defaults::standard());
  const QList<Record> records = store.list();
  QCOMPARE(records.size(), 1);
  const Record& first = records.first();
  // The empty id marks the first record. Names built from it get no suffix: "" gives the item
  // "Password", while "2" gives "Password-2".
  QCOMPARE(first.id, QString());
  // The keys in the file differ from the field names: Company fills provider, Login fills username
  // and Optional fills value.
  QCOMPARE(first.provider, QStringLiteral("DuckDNS"));
  QCOMPARE(first.hostname, QStringLiteral("home.example"));
  QCOMPARE(first.username, QStringLiteral("me"));
  QCOMPARE(first.value, QString());
  QCOMPARE(first.family, AddressFamily::Both);
  // The seeded file has no key for the IPv6 source or for the enabled state, so these two checks
  // fix what a missing key means.
  QCOMPARE(first.ipv6_source, Ipv6Source::StableAddress);
  QVERIFY(first.enabled);
  // Its secret item and files are the ones that version used.
  QCOMPARE(password_item(first.id), QStringLiteral("Password"));
  const HostProfile profile = HostProfile::current().for_record(first.id);
  QCOMPARE(profile.agent_script_path(), test_env::home() + "/.local/state/quorbit/quorbit");
  QCOMPARE(profile.agent_state_path(), test_env::home() + "/.local/state/quorbit/quorbit-state");
  MemorySecureStore secrets;
  // This call names no record, yet the secret must turn up under the item name made from the empty
  // id. The in-memory store keeps the check independent of a keyring.
  QVERIFY(QCoro::waitFor(write_password(secrets, QStringLiteral("t0ken"))));
  QCOMPARE(QCoro::waitFor(secrets.read(password_item(first.id))).text, QStringLiteral("t0ken"));

  // Stored back unchanged, the file stays byte for byte what that version wrote.
  QVERIFY(store.update(first).record);
  // Fields whose keys were missing must not be written out as defaults, or the bytes would differ.
  // The Interval line, which belongs to no field checked here, has to survive as well.
  QCOMPARE(file_bytes(settings_file_), kSingleRecordFile);
  // A change lands in the keys that version reads.
  Record changed = first;
  changed.hostname = QStringLiteral("other.example");
  QVERIFY(store.update(changed).record);
  QCOMPARE(Defaults::standard().string(QStringLiteral("Hostname")),
           std::optional<QString>(QStringLiteral("other.example")));
  // Puts the old hostname back, which the byte comparison at the end relies on.
  QVERIFY(store.update(first).record);

  // A version before IPv6 wrote no address family; the record is IPv4, and keeps no new key.
  Defaults::standard().remove(QStringLiteral("AddressFamily"));
  const Record ipv4_only = store.list().first();
  QCOMPARE(ipv4_only.family, AddressFamily::IPv4);
  QVERIFY(store.update(ipv4_only).record);
  QVERIFY(!Defaults::standard().contains(QStringLiteral("AddressFamily")));
  // Restores the seeded family. Later cases count on the first record covering both address
  // families, for example the "first record" row of the duplicates.
  Defaults::standard().set_string(QStringLiteral("AddressFamily"), QStringLiteral("IPv4 + IPv6"));
  QCOMPARE(file_bytes(settings_file_), kSingleRecordFile);
}

void RecordsTest::other_records_have_their_own_keys_item_and_files() {
  forget_other_records();
  RecordsStore store(Defaults::standard());
  Record second = record_at("Dyn", QStringLiteral("second.example"));
  second.username = QStringLiteral("dyn.user");
  second.enabled = false;
  // add() returns either the stored record, with its new id, or the text of the refusal. The local
  // copy keeps its empty id, which is why it is filled in before the comparison further down.
  const RecordsStore::Change added = store.add(second);
  QVERIFY2(added.record, qPrintable(added.refusal));
  const QString id = added.record->id;
  // Holds only while this is the first case that adds a record. Ids are not reused, so a case
  // adding one earlier would push this number up.
  QCOMPARE(id, QStringLiteral("2"));
  QCOMPARE(Defaults::standard().string(QStringLiteral("Records/2/Hostname")),
           std::optional<QString>(QStringLiteral("second.example")));
  // The first record's keys are not touched.
  QCOMPARE(Defaults::standard().string(QStringLiteral("Hostname")),
           std::optional<QString>(QStringLiteral("home.example")));
  QCOMPARE(password_item(id), QStringLiteral("Password-2"));
  const HostProfile profile = HostProfile::current().for_record(id);
  QCOMPARE(profile.agent_script_path(), test_env::home() + "/.local/state/quorbit/quorbit-2");
  QCOMPARE(profile.agent_state_path(), test_env::home() + "/.local/state/quorbit/quorbit-state-2");
  // One lock for all records.
  QCOMPARE(profile.agent_state_lock_path(),
           test_env::home() + "/.local/state/quorbit/quorbit-state.lock");

  const QList<Record> records = store.list();
  QCOMPARE(records.size(), 2);
  second.id = id;
  QCOMPARE(records[1], second);
  QVERIFY(!records[1].enabled);

  Record changed = second;
  changed.family = AddressFamily::IPv6;
  changed.ipv6_source = Ipv6Source::PrefixAndIdentifier;
  changed.interface_identifier = QStringLiteral("::a:b:c:d");
  QVERIFY(store.update(changed).record);
  QCOMPARE(store.find(id), std::optional<Record>(changed));

  QVERIFY(!store.remove(QString()));  // the first record can only be emptied
  QVERIFY(store.remove(id));
  QCOMPARE(store.list().size(), 1);
  QVERIFY(!store.find(id));
  QVERIFY(!Defaults::standard().contains(QStringLiteral("Records/2/Hostname")));
  // Updating a record that was removed must fail and not create it anew.
  QVERIFY(!store.update(changed).record);
}

// After the removal only the first record is listed, so an id worked out from the remaining
// records would come out the same again. A reused id would lead to the secret item and files named
// after the removed record.
void RecordsTest::removed_id_is_never_given_again() {
  forget_other_records();
  RecordsStore store(Defaults::standard());
  const QString first = store.add(record_at("Dyn", QStringLiteral("a.example"))).record->id;
  QVERIFY(store.remove(first));
  const QString next = store.add(record_at("Dyn", QStringLiteral("b.example"))).record->id;
  QVERIFY2(next != first, qPrintable(next));
}

// A record is refused when provider and hostname match, ignoring case in the hostname, and the
// address families overlap. Against a kept IPv4 record, Both shares the IPv4 part and is refused,
// while IPv6 shares nothing and is accepted.
void RecordsTest::duplicates_are_refused_data() {
  QTest::addColumn<QString>("provider");
  QTest::addColumn<QString>("hostname");
  QTest::addColumn<AddressFamily>("family");
  QTest::addColumn<bool>("refused");
  // Beside: Dyn "kept.example" IPv4 and the first record, DuckDNS "home.example" both.
  QTest::newRow("same all") << "Dyn"
                            << "kept.example" << AddressFamily::IPv4 << true;
  QTest::newRow("other case") << "Dyn"
                              << "KEPT.example" << AddressFamily::IPv4 << true;
  QTest::newRow("both holds the A record") << "Dyn"
                                           << "kept.example" << AddressFamily::Both << true;
  QTest::newRow("first record") << "DuckDNS"
                                << "home.example" << AddressFamily::IPv6 << true;
  QTest::newRow("other family") << "Dyn"
                                << "kept.example" << AddressFamily::IPv6 << false;
  QTest::newRow("other provider") << "NoIp"
                                  << "kept.example" << AddressFamily::IPv4 << false;
  QTest::newRow("other name") << "Dyn"
                              << "kept2.example" << AddressFamily::IPv4 << false;
  QTest::newRow("no name yet") << ""
                               << "" << AddressFamily::IPv4 << false;
}

void RecordsTest::duplicates_are_refused() {
  QFETCH(QString, provider);
  QFETCH(QString, hostname);
  QFETCH(AddressFamily, family);
  QFETCH(bool, refused);
  forget_other_records();
  RecordsStore store(Defaults::standard());
  // Added anew for every row, since the cleanup above has just removed the one from the row
  // before.
  QVERIFY(store.add(record_at("Dyn", QStringLiteral("kept.example"))).record);
  Record record;
  record.provider = provider;
  record.hostname = hostname;
  record.family = family;
  const RecordsStore::Change change = store.add(record);
  QCOMPARE(!change.record, refused);
  // The first record and the kept one make two; an accepted record makes three.
  QCOMPARE(store.list().size(), refused ? 2 : 3);
  // Records with no name yet keep nothing, so any number of them may wait side by side.
  if (hostname.isEmpty()) QVERIFY(store.add(record).record);
  // The message repeats the hostname as it was typed in the refused record, so the "other case"
  // row expects "KEPT.example" and not the stored spelling.
  if (refused)
    QCOMPARE(change.refusal, "Another record already keeps " + hostname + " at " + provider +
                                 " for the same addresses; change that record instead.");
  // A record that is changed is not its own duplicate.
  const Record kept = store.list()[1];
  QVERIFY(store.update(kept).record);
}

// An empty "named" column means the record has no problem. The variable r carries over from row to
// row, so it is reset to a good record wherever the next row is about another field; otherwise an
// earlier fault could be the one reported.
void RecordsTest::problems_name_the_field_data() {
  QTest::addColumn<Record>("record");
  QTest::addColumn<QString>("named");
  const Record good = record_at("Dyn", QStringLiteral("home.example"));
  QTest::newRow("whole") << good << QString();
  Record r = good;
  r.provider = QStringLiteral("Please select");
  QTest::newRow("no provider") << r << "provider";
  r = good;
  r.hostname.clear();
  QTest::newRow("empty hostname") << r << "hostname";
  // A name with a leading dash can be taken for an option by a program that receives it as an
  // argument.
  r.hostname = QStringLiteral("-oProxyCommand=x");
  QTest::newRow("option hostname") << r << "hostname";
  r.hostname = QStringLiteral("home example");
  QTest::newRow("blank in hostname") << r << "hostname";
  r.hostname = QStringLiteral("home\n.example");
  QTest::newRow("line feed in hostname") << r << "hostname";
  r = good;
  r.provider = QStringLiteral("ChangeIP");
  r.family = AddressFamily::IPv6;
  QTest::newRow("IPv6 at a provider without") << r << "addresses";
  r = record_at("DuckDNS", QStringLiteral("home.example"), AddressFamily::IPv6);
  r.ipv6_source = Ipv6Source::PrefixAndIdentifier;
  r.interface_identifier = QStringLiteral("1234");
  QTest::newRow("identifier without ::") << r << "interface identifier";
  r.interface_identifier.clear();
  QTest::newRow("empty identifier") << r << "interface identifier";
  // The identifier is still empty from the row above. It is no problem now, because an IPv4 record
  // does not use it.
  r.family = AddressFamily::IPv4;
  QTest::newRow("identifier unused for IPv4") << r << QString();
}

void RecordsTest::problems_name_the_field() {
  QFETCH(Record, record);
  QFETCH(QString, named);
  // The field may be named in either of two places: at the start, as in "The hostname", or at the
  // end of a sentence, as in "addresses.".
  const QString problem = record_problem(record);
  if (named.isEmpty())
    QCOMPARE(problem, QString());
  else
    QVERIFY2(problem.startsWith("The " + named) || problem.contains(named + '.'),
             qPrintable(problem));
}

void RecordsTest::hostile_values_are_kept_as_typed_data() {
  QTest::addColumn<QString>("value");
  for (const auto& [name, value] : test_env::hostile_values()) QTest::newRow(name) << value;
}

void RecordsTest::hostile_values_are_kept_as_typed() {
  QFETCH(QString, value);
  forget_other_records();
  RecordsStore store(Defaults::standard());
  // Shares provider and family with the first record, so only the hostname keeps it from being
  // refused as a duplicate.
  Record record = record_at("DuckDNS", value, AddressFamily::Both);
  record.username = value;
  record.value = value;
  record.ipv6_source = Ipv6Source::PrefixAndIdentifier;
  record.interface_identifier = value;
  // add() accepts this record although record_problem() reports a problem with it below: storing a
  // record and judging it are separate steps.
  const RecordsStore::Change added = store.add(record);
  QVERIFY2(added.record, qPrintable(added.refusal));
  record.id = added.record->id;
  // Compares the whole record, so one character changed on the way through the settings would show
  // in whichever field it hit.
  QCOMPARE(store.find(record.id), std::optional<Record>(record));
  // Names of items and files come from the id alone.
  QCOMPARE(password_item(record.id), "Password-" + record.id);
  QCOMPARE(QFileInfo(HostProfile::current().for_record(record.id).agent_script_path()).fileName(),
           "quorbit-" + record.id);
  // None of the hostile values is an interface identifier, and the message says so.
  QVERIFY(!record_problem(record).isEmpty());
  // The first record and the list stay readable.
  QCOMPARE(store.list().first().hostname, QStringLiteral("home.example"));
  QCOMPARE(store.list().size(), 2);
}

// The result takes its first "length" bits from the address and the rest from the identifier. The
// identifier has to start with "::", stay clear of the prefix bits and not be zero; otherwise
// there is no result.
void RecordsTest::address_with_identifier_data() {
  QTest::addColumn<QString>("address");
  QTest::addColumn<int>("length");
  QTest::addColumn<QString>("identifier");
  QTest::addColumn<QString>("expected");  // "": none
  QTest::newRow("/64 short") << "2a01:4f8:10:17::10" << 64 << "::1234"
                             << "2a01:4f8:10:17::1234";
  QTest::newRow("/64 four groups") << "2a01:4f8:10:17:aaaa:bbbb:cccc:dddd" << 64 << "::a:b:c:d"
                                   << "2a01:4f8:10:17:a:b:c:d";
  QTest::newRow("upper case in") << "2A01:4F8:10:17::10" << 64 << "::ABCD"
                                 << "2a01:4f8:10:17::abcd";
  // The prefix ends inside the fourth group: 17ff keeps its upper byte 17, and the lower byte
  // comes from the identifier's ff, which gives 17ff again. The address's own final 1 is replaced
  // by 5.
  QTest::newRow("/56 keeps 56 bits") << "2a01:4f8:10:17ff::1" << 56 << "::ff:0:0:0:5"
                                     << "2a01:4f8:10:17ff::5";
  QTest::newRow("/48") << "2001:db8:1:2:3:4:5:6" << 48 << "::2:0:0:0:9"
                       << "2001:db8:1:2::9";
  // The full result is 2001:db8:0:0:1:0:0:1, with two runs of zeros of equal length. The first one
  // is shortened.
  QTest::newRow("zeros in the middle compressed") << "2001:db8::1" << 64 << "::1:0:0:1"
                                                  << "2001:db8::1:0:0:1";
  // Five groups reach into the fourth group of the address, which a /64 prefix already owns.
  QTest::newRow("identifier inside the prefix") << "2001:db8::1" << 64 << "::1:0:0:0:1"
                                                << "";
  QTest::newRow("all zeros") << "2001:db8::1" << 64 << "::"
                             << "";
  QTest::newRow("no leading ::") << "2001:db8::1" << 64 << "1234"
                                 << "";
  QTest::newRow("two gaps") << "2001:db8::1" << 64 << "::1::2"
                            << "";
  QTest::newRow("not hexadecimal") << "2001:db8::1" << 64 << "::12g4"
                                   << "";
  QTest::newRow("five digits") << "2001:db8::1" << 64 << "::12345"
                               << "";
  QTest::newRow("shell") << "2001:db8::1" << 64 << "::1;touch x"
                         << "";
  // This character counts as a digit in Unicode but is not an ASCII hexadecimal digit, so a check
  // based on Unicode digit classes would let it through.
  QTest::newRow("full-width digit") << "2001:db8::1" << 64 << QStringLiteral("::１") << "";
  QTest::newRow("address not IPv6") << "203.0.113.7" << 64 << "::1"
                                    << "";
  // Neither end of the range is usable: length 0 leaves no prefix, and length 128 leaves no bits
  // for the identifier.
  QTest::newRow("length 0") << "2001:db8::1" << 0 << "::1"
                            << "";
  QTest::newRow("length 128") << "2001:db8::1" << 128 << "::1"
                              << "";
}

void RecordsTest::address_with_identifier() {
  QFETCH(QString, address);
  QFETCH(int, length);
  QFETCH(QString, identifier);
  QFETCH(QString, expected);
  // The leading :: picks the free function. Without it the name would resolve to this test method,
  // which takes no arguments.
  const std::optional<QString> made = ::address_with_identifier(address, length, identifier);
  QCOMPARE(made.value_or(QString()), expected);
}

// Creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(RecordsTest)
#include "tst_records.moc"
