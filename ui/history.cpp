// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/history.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>

#include "platform/localized.h"
#include "platform/module_symbol.h"
#include "ui/chart/address_chart.h"
#include "ui/localize_widgets.h"
#include "ui_History.h"
#include "update/history.h"
#include "update/run_record.h"

namespace {

using Kind = HistoryEvent::Kind;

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
  for (int column = 0; column < history_table->columnCount(); ++column)
    if (QTableWidgetItem* header = history_table->horizontalHeaderItem(column))
      header->setText(localized_in("History", header->text()));
  history_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  history_table->horizontalHeader()->setStretchLastSection(true);
  connect(interface.close_bt, &QPushButton::clicked, view_, &QWidget::close);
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
  const QList<HistoryEvent> events = read_history(profile_);
  // Newest first: what a person looks for is what happened last.
  history_table->setRowCount(int(events.size()));
  for (qsizetype i = 0; i < events.size(); ++i) {
    const HistoryEvent& event = events[events.size() - 1 - i];
    const QStringList cells = {when(event.time), event_text(event), event.address, event.reply};
    for (int column = 0; column < cells.size(); ++column)
      history_table->setItem(int(i), column, new QTableWidgetItem(cells[column]));
  }

  int changes = 0;
  for (const HistoryEvent& event : events)
    if (event.kind == Kind::Changed) ++changes;
  const std::optional<AgentState> state = read_agent_state(profile_);
  QString summary = events.isEmpty()
                        ? Quorbit::tr("Nothing has happened yet.")
                        : Quorbit::tr("Since %1: %n address change(s).", nullptr, changes)
                              .arg(when(events.first().time));
  if (state && !state->from_window)
    summary += ' ' + Quorbit::tr("The agent last ran on %1.").arg(when(state->time));
  summary_text->setText(summary);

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
  delete chart_.data();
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
