// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The history window as a person reads it: the labels under the chart tell its times apart
// whatever the span, the summary counts in words that agree with the number, and with
// several records each line names its record and one record can be read alone.
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <algorithm>

#include "platform/defaults.h"
#include "platform/host_profile.h"
#include "platform/localized.h"
#include "settings/records.h"
#include "test_env.h"
#include "ui/history.h"
#include "update/history.h"

namespace {

// 2027-01-15 08:00 UTC.
constexpr qint64 kStart = 1800000000;

// The history file: the first address accepted at each time, then changes to new ones.
QByteArray history_at(const QList<qint64>& times) {
  QByteArray text;
  QByteArray previous;
  for (qsizetype i = 0; i < times.size(); ++i) {
    const QByteArray address = "198.51.100." + QByteArray::number(i + 1);
    text += QByteArray::number(times[i]) +
            (previous.isEmpty() ? "\tagent\taccepted\t" : "\tagent\tchanged\t") + address + '\t' +
            previous + "\tgood " + address + '\n';
    previous = address;
  }
  return text;
}

// The labels of the chart's time axis as drawn, left to right.
QStringList time_labels(const QWidget* window) {
  const auto* chart = window->findChild<QGraphicsView*>("address_chart");
  if (!chart || !chart->scene()) return {"<no chart>"};
  static const QRegularExpression kTime(
      QRegularExpression::anchoredPattern(R"(\d{4}-\d\d-\d\d|(\d\d-\d\d )?\d\d:\d\d)"));
  QList<const QGraphicsTextItem*> labels;
  for (const QGraphicsItem* item : chart->scene()->items()) {
    const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
    if (text && text->isVisible() && kTime.match(text->toPlainText()).hasMatch()) labels << text;
  }
  std::sort(labels.begin(), labels.end(),
            [](const auto* a, const auto* b) { return a->scenePos().x() < b->scenePos().x(); });
  QStringList texts;
  for (const QGraphicsTextItem* label : labels) texts << label->toPlainText();
  return texts;
}

// The table, newest first, every column but the provider's reply.
QList<QStringList> table_rows(const QWidget* window) {
  const auto* table = window->findChild<QTableWidget*>("history_table");
  if (!table) return {{"<no table>"}};
  QList<QStringList> rows;
  for (int row = 0; row < table->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column + 1 < table->columnCount(); ++column)
      cells << table->item(row, column)->text();
    rows << cells;
  }
  return rows;
}

QStringList column_names(const QWidget* window) {
  const auto* table = window->findChild<QTableWidget*>("history_table");
  QStringList names;
  for (int column = 0; table && column < table->columnCount(); ++column)
    names << table->horizontalHeaderItem(column)->text();
  return names;
}

QStringList choices(const QComboBox* choice) {
  QStringList texts;
  for (int i = 0; i < choice->count(); ++i) texts << choice->itemText(i);
  return texts;
}

}  // namespace

class HistoryWindowTests : public QObject {
  Q_OBJECT
 public:
  static void initMain() {
    qputenv("TZ", "UTC");
    test_env::isolate();
  }

 private slots:
  void init();
  void cleanup() { remove_translations(); }
  void time_axis_tells_its_times_apart_data();
  void time_axis_tells_its_times_apart();
  void summary_counts_in_words_that_agree_data();
  void summary_counts_in_words_that_agree();
  void several_records_are_named_and_read_alone();

 private:
  HostProfile profile_ = HostProfile::current();
};

void HistoryWindowTests::init() {
  for (const QString& path : {history_path(profile_), profile_.agent_state_path()})
    QFile::remove(path);
  for (const char* key : {"Records", "Hostname", "Company", "AddressFamily"})
    Defaults::standard().remove(QString::fromLatin1(key));
}

// Four labels under the chart, from the first event to the last: times of day over hours,
// with the date over a night, dates over weeks; never the same label twice.
void HistoryWindowTests::time_axis_tells_its_times_apart_data() {
  QTest::addColumn<QList<qint64>>("times");
  QTest::addColumn<QStringList>("labels");
  const qint64 hour = 3600;
  const qint64 day = 24 * hour;
  QTest::newRow("two hours") << QList<qint64>{kStart, kStart + 2 * hour}
                             << QStringList{"08:00", "08:40", "09:20", "10:00"};
  QTest::newRow("one event") << QList<qint64>{kStart}
                             << QStringList{"08:00", "08:01", "08:02", "08:03"};
  QTest::newRow("over the night") << QList<qint64>{kStart + 12 * hour, kStart + 15 * hour,
                                                   kStart + 21 * hour}
                                  << QStringList{"01-15 20:00", "01-15 23:00", "01-16 02:00",
                                                 "01-16 05:00"};
  QTest::newRow("three months") << QList<qint64>{kStart, kStart + 40 * day, kStart + 90 * day}
                                << QStringList{"2027-01-15", "2027-02-14", "2027-03-16",
                                               "2027-04-15"};
}

void HistoryWindowTests::time_axis_tells_its_times_apart() {
  QFETCH(QList<qint64>, times);
  QFETCH(QStringList, labels);
  QVERIFY(test_env::write_file(history_path(profile_), history_at(times)));
  History history;
  history.view()->show();
  QVERIFY(QTest::qWaitForWindowExposed(history.view()));
  QTRY_COMPARE(time_labels(history.view()), labels);
}

void HistoryWindowTests::summary_counts_in_words_that_agree_data() {
  QTest::addColumn<bool>("german");
  QTest::addColumn<int>("changes");
  QTest::addColumn<QString>("summary");
  QTest::newRow("English, none") << false << 0 << "Since 2027-01-15 08:00: 0 address changes.";
  QTest::newRow("English, one") << false << 1 << "Since 2027-01-15 08:00: 1 address change.";
  QTest::newRow("English, two") << false << 2 << "Since 2027-01-15 08:00: 2 address changes.";
  QTest::newRow("German, none") << true << 0 << "Seit 2027-01-15 08:00: 0 Adressänderungen.";
  QTest::newRow("German, one") << true << 1 << "Seit 2027-01-15 08:00: 1 Adressänderung.";
  QTest::newRow("German, two") << true << 2 << "Seit 2027-01-15 08:00: 2 Adressänderungen.";
}

// English needs no call: every application object has its plural forms.
void HistoryWindowTests::summary_counts_in_words_that_agree() {
  QFETCH(bool, german);
  QFETCH(int, changes);
  QFETCH(QString, summary);
  if (german) QVERIFY(install_translations(QLocale(QLocale::German)));
  QList<qint64> times;
  for (int i = 0; i <= changes; ++i) times << kStart + i * 60;
  QVERIFY(test_env::write_file(history_path(profile_), history_at(times)));
  History history;
  const auto* text = history.view()->findChild<QLabel*>("summary_text");
  QVERIFY(text);
  QCOMPARE(text->text(), summary);
}

// Two records and a line of one removed before: all of them named, each record alone with
// its chart, the choice kept over a reload; with one record left the choice and the column
// go, and so do the removed record's lines.
void HistoryWindowTests::several_records_are_named_and_read_alone() {
  RecordsStore store(Defaults::standard());
  Record home;
  home.provider = "DuckDNS";
  home.hostname = "home.example.org";
  QVERIFY(store.update(home).record);
  Record other;
  other.provider = "NoIp";
  other.hostname = "nas.example.net";
  other.family = AddressFamily::IPv6;
  const RecordsStore::Change nas = store.add(other);
  QVERIFY(nas.record);
  const QByteArray nas_id = nas.record->id.toUtf8();
  QVERIFY(test_env::write_file(
      history_path(profile_),
      "1800000000\tagent\taccepted\t198.51.100.1\t\tgood 198.51.100.1\n"
      "1800000060\tagent\taccepted\t2001:db8::5\t\tgood 2001:db8::5\t" +
          nas_id +
          "\n"
          "1800000120\tagent\tchanged\t198.51.100.2\t198.51.100.1\tgood 198.51.100.2\n"
          "1800000180\tagent\trefused\t\t\tbadauth\t9999\n"));

  History history;
  QWidget* window = history.view();
  window->show();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  auto* choice = window->findChild<QComboBox*>("record_choice");
  auto* summary = window->findChild<QLabel*>("summary_text");
  QVERIFY(choice && summary);
  QVERIFY(choice->isVisible());
  QCOMPARE(choice->accessibleName(), QString("Record"));
  QCOMPARE(choices(choice), (QStringList{"All records", "home.example.org", "nas.example.net"}));
  QCOMPARE(table_rows(window),
           (QList<QStringList>{
               {"2027-01-15 08:03", "(removed record)", "Refused, the agent stopped", ""},
               {"2027-01-15 08:02", "home.example.org", "Address changed from 198.51.100.1",
                "198.51.100.2"},
               {"2027-01-15 08:01", "nas.example.net", "Address accepted", "2001:db8::5"},
               {"2027-01-15 08:00", "home.example.org", "Address accepted", "198.51.100.1"},
           }));
  QVERIFY(!window->findChild<QGraphicsView*>("address_chart"));
  QCOMPARE(window->findChild<QWidget*>("chart_holder")->accessibleDescription(),
           QString("Choose a record to see its address over time."));

  choice->setCurrentIndex(2);
  QCOMPARE(table_rows(window), (QList<QStringList>{{"2027-01-15 08:01", "nas.example.net",
                                                    "Address accepted", "2001:db8::5"}}));
  QCOMPARE(summary->text(), QString("Since 2027-01-15 08:01: 0 address changes."));
  QTRY_VERIFY(window->findChild<QGraphicsView*>("address_chart"));
  QCOMPARE(window->findChild<QWidget*>("chart_holder")->accessibleDescription(),
           QString("2001:db8::5 from 2027-01-15 08:01"));

  // The first record's id is empty, which must not read as "all records".
  choice->setCurrentIndex(1);
  history.reload();
  QCOMPARE(choice->currentText(), QString("home.example.org"));
  QCOMPARE(table_rows(window).size(), 2);
  QCOMPARE(summary->text(), QString("Since 2027-01-15 08:00: 1 address change."));

  QVERIFY(store.remove(nas.record->id));
  history.reload();
  QVERIFY(!choice->isVisible());
  QCOMPARE(column_names(window), (QStringList{"Time", "Event", "Address", "Provider's reply"}));
  QCOMPARE(table_rows(window),
           (QList<QStringList>{
               {"2027-01-15 08:02", "Address changed from 198.51.100.1", "198.51.100.2"},
               {"2027-01-15 08:00", "Address accepted", "198.51.100.1"},
           }));
}

QTEST_MAIN(HistoryWindowTests)
#include "history_window_tests.moc"
