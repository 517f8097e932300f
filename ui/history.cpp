// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/history.h"

#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>

#include "platform/defaults.h"
#include "platform/localized.h"
#include "platform/module_symbol.h"
#include "settings/records.h"
#include "ui/chart/address_chart.h"
#include "ui/localize_widgets.h"
#include "ui_History.h"
#include "update/history.h"
#include "update/run_record.h"

namespace {

using Kind = HistoryEvent::Kind;

// Where the record column goes when there are several records. With one it is not there
// at all, rather than hidden: a screen reader still reads a hidden column.
constexpr int kRecordColumn = 1;

// What the person calls each record: its hostname, with provider and family where two
// records keep the same hostname.
QHash<QString, QString> record_names(const QList<Record>& records) {
  QHash<QString, int> uses;
  for (const Record& record : records) ++uses[record.hostname];
  QHash<QString, QString> names;
  for (const Record& record : records) {
    QString name = record.hostname.isEmpty() ? Quorbit::tr("(no hostname)") : record.hostname;
    if (uses[record.hostname] > 1)
      name += QStringLiteral(" (%1, %2)").arg(record.provider, family_title(record.family));
    names.insert(record.id, name);
  }
  return names;
}

QString when(const QDateTime& time) { return time.toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

QString event_text(const HistoryEvent& event) {
  QString text;
  switch (event.kind) {
    case Kind::Accepted:
      text = Quorbit::tr("Address accepted");
      break;
    case Kind::Changed:
      text = Quorbit::tr("Address changed from %1").arg(event.previous);
      break;
    case Kind::Recovered:
      text = Quorbit::tr("Working again");
      break;
    case Kind::Refused:
      text = Quorbit::tr("Refused, the agent stopped");
      break;
    case Kind::Waiting:
      text = Quorbit::tr("Waiting, as the provider asked");
      break;
    case Kind::Failing:
      text = Quorbit::tr("No address or no answer, runs in a row");
      break;
  }
  if (event.from_window) text += ' ' + Quorbit::tr("(update from the window)");
  return text;
}

bool is_trouble(Kind kind) {
  return kind == Kind::Refused || kind == Kind::Waiting || kind == Kind::Failing;
}

// The chart's module: loaded on first use, kept for the life of the app.
MakeAddressChart chart_maker() {
  static const MakeAddressChart maker = [] {
    return reinterpret_cast<MakeAddressChart>(
        module_symbol(QStringLiteral("quorbit_address_chart"), kMakeAddressChartSymbol));
  }();
  return maker;
}

}  // namespace

History::History(QObject* parent)
    : QObject(parent), view_(new QMainWindow), profile_(HostProfile::current()) {
  Ui::History interface;
  interface.setupUi(static_cast<QMainWindow*>(view_.data()));
  view_->setAttribute(Qt::WA_DeleteOnClose);
  summary_text = interface.summary_text;
  chart_holder = interface.chart_holder;
  history_table = interface.history_table;
  record_choice = interface.record_choice;
  record_label = interface.record_label;
  for (int column = 0; column < history_table->columnCount(); ++column)
    if (QTableWidgetItem* header = history_table->horizontalHeaderItem(column))
      header->setText(localized_in("History", header->text()));
  history_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  history_table->horizontalHeader()->setStretchLastSection(true);
  connect(interface.close_bt, &QPushButton::clicked, view_, &QWidget::close);
  connect(record_choice, &QComboBox::currentIndexChanged, this, &History::show_events);
  localize_widgets(view_, "History");
  view_->installEventFilter(this);
  reload();
}

History::~History() { delete view_; }

bool History::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::Show) reload();
  return QObject::eventFilter(watched, event);
}

void History::reload() {
  fill_record_choice();
  show_events();
}

void History::fill_record_choice() {
  const QList<Record> records = RecordsStore(Defaults::standard()).list();
  const QVariant chosen = record_choice->currentData();
  names_ = record_names(records);
  const QSignalBlocker quiet(record_choice);
  record_choice->clear();
  record_choice->addItem(Quorbit::tr("All records"));
  for (const Record& record : records) record_choice->addItem(names_.value(record.id), record.id);
  // With one record there is nothing to choose, and the lines of records removed before
  // are no longer anyone's to read.
  const bool several = records.size() > 1;
  const int index = several ? record_choice->findData(chosen) : 1;
  record_choice->setCurrentIndex(std::max(index, 0));
  record_label->setVisible(several);
  record_choice->setVisible(several);
  if (several == several_) return;
  several_ = several;
  if (several) {
    history_table->insertColumn(kRecordColumn);
    history_table->setHorizontalHeaderItem(
        kRecordColumn, new QTableWidgetItem(localized_in("History", QStringLiteral("Record"))));
  } else {
    history_table->removeColumn(kRecordColumn);
  }
}

void History::show_events() {
  const QVariant chosen = record_choice->currentData();
  const bool one_record = chosen.isValid();
  const HostProfile profile = one_record ? profile_.for_record(chosen.toString()) : profile_;
  const QList<HistoryEvent> events =
      one_record ? read_history(profile) : read_all_history(profile_);
  // Newest first: what a person looks for is what happened last.
  history_table->setRowCount(int(events.size()));
  for (qsizetype i = 0; i < events.size(); ++i) {
    const HistoryEvent& event = events[events.size() - 1 - i];
    const QString record = names_.contains(event.record) ? names_.value(event.record)
                                                         : Quorbit::tr("(removed record)");
    QStringList cells = {when(event.time), event_text(event), event.address, event.reply};
    if (several_) cells.insert(kRecordColumn, record);
    for (int column = 0; column < cells.size(); ++column)
      history_table->setItem(int(i), column, new QTableWidgetItem(cells[column]));
  }

  int changes = 0;
  for (const HistoryEvent& event : events)
    if (event.kind == Kind::Changed) ++changes;
  // The chosen record's run record; with all shown, the first record's: one agent run
  // serves every record.
  const std::optional<AgentState> state = read_agent_state(profile);
  QString summary = events.isEmpty()
                        ? Quorbit::tr("Nothing has happened yet.")
                        : Quorbit::tr("Since %1: %n address change(s).", nullptr, changes)
                              .arg(when(events.first().time));
  if (state && !state->from_window)
    summary += ' ' + Quorbit::tr("The agent last ran on %1.").arg(when(state->time));
  summary_text->setText(summary);

  delete chart_.data();
  delete choose_text.data();
  if (!one_record) {
    // Records of both families, or behind a prefix of their own, hold different addresses
    // at once: one line through all of them would draw changes that never happened.
    choose_text =
        new QLabel(Quorbit::tr("Choose a record to see its address over time."), chart_holder);
    choose_text->setAlignment(Qt::AlignCenter);
    chart_holder->layout()->addWidget(choose_text);
    show_chart(choose_text->text());
    return;
  }

  // What the chart shows, in words, for those who cannot see it.
  QStringList held;
  for (const HistoryEvent& event : events)
    if (!event.address.isEmpty() && (event.kind == Kind::Accepted || event.kind == Kind::Changed))
      held << Quorbit::tr("%1 from %2").arg(event.address, when(event.time));
  show_chart(held.isEmpty() ? Quorbit::tr("No address recorded yet.")
                            : held.join(QStringLiteral("; ")));

  if (!chart_holder || events.isEmpty()) return;
  const MakeAddressChart make = chart_maker();
  if (!make) return;
  QList<AddressChartPoint> points;
  for (const HistoryEvent& event : events)
    points << AddressChartPoint{event.time, is_trouble(event.kind) ? QString() : event.address,
                                is_trouble(event.kind)};
  chart_ = make(points, state ? state->time : events.last().time, chart_holder);
  chart_holder->layout()->addWidget(chart_);
  show_chart(chart_holder->accessibleDescription());
}

void History::show_chart(const QString& description) {
  if (!chart_holder) return;
  chart_holder->setAccessibleName(Quorbit::tr("Address over time"));
  chart_holder->setAccessibleDescription(description);
  if (chart_) {
    chart_->setAccessibleName(chart_holder->accessibleName());
    chart_->setAccessibleDescription(description);
  }
}
