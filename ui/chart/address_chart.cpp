// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/chart/address_chart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QStringList>
#include <algorithm>

namespace {

constexpr int kTimeTicks = 4;

// The time axis's labels must differ from one another and say no more than they need:
// dates while they lie a day or more apart, else times of day, with the date in front when
// the span crosses midnight. The span is at least a minute per step (see below), so
// minutes always tell the labels apart.
QString time_format(const QDateTime& first, const QDateTime& last) {
  const qint64 step = first.msecsTo(last) / (kTimeTicks - 1);
  if (step >= qint64(24) * 60 * 60 * 1000) return QStringLiteral("yyyy-MM-dd");
  if (first.date() == last.date()) return QStringLiteral("HH:mm");
  return QStringLiteral("MM-dd HH:mm");
}

}  // namespace

extern "C" Q_DECL_EXPORT QWidget* quorbit_make_address_chart(const QList<AddressChartPoint>& points,
                                                             const QDateTime& until,
                                                             QWidget* parent) {
  QStringList addresses;
  for (const AddressChartPoint& point : points)
    if (!point.address.isEmpty() && !addresses.contains(point.address)) addresses << point.address;

  auto* chart = new QChart;
  chart->legend()->hide();
  chart->setMargins(QMargins(4, 4, 4, 4));
  auto* held = new QLineSeries;
  auto* trouble = new QScatterSeries;
  trouble->setMarkerSize(9);

  // A step line: each address holds until the next one takes over.
  qreal row = -1;
  QDateTime first;
  for (const AddressChartPoint& point : points) {
    const qreal at = qreal(point.time.toMSecsSinceEpoch());
    if (!first.isValid()) first = point.time;
    if (!point.address.isEmpty()) {
      const qreal next = addresses.indexOf(point.address);
      if (row >= 0 && next != row) held->append(at, row);
      row = next;
      held->append(at, row);
    }
    if (point.trouble) trouble->append(at, row >= 0 ? row : 0);
  }
  const QDateTime last = until.isValid() && until > first ? until : first.addSecs(60);
  if (row >= 0) held->append(qreal(last.toMSecsSinceEpoch()), row);

  chart->addSeries(held);
  chart->addSeries(trouble);
  auto* time_axis = new QDateTimeAxis;
  const QDateTime start = first.isValid() ? first : last.addDays(-1);
  // A minute per step at the least: a single event, or a few within seconds, still get
  // labels of their own.
  const QDateTime end = std::max(last, start.addSecs(60 * (kTimeTicks - 1)));
  time_axis->setFormat(time_format(start, end));
  time_axis->setTickCount(kTimeTicks);
  time_axis->setRange(start, end);
  auto* address_axis = new QCategoryAxis;
  address_axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  for (qsizetype i = 0; i < addresses.size(); ++i) address_axis->append(addresses[i], qreal(i));
  address_axis->setRange(-0.5, qMax<qreal>(0.5, qreal(addresses.size()) - 0.5));
  chart->addAxis(time_axis, Qt::AlignBottom);
  chart->addAxis(address_axis, Qt::AlignLeft);
  for (QAbstractSeries* series :
       {static_cast<QAbstractSeries*>(held), static_cast<QAbstractSeries*>(trouble)}) {
    series->attachAxis(time_axis);
    series->attachAxis(address_axis);
  }

  auto* view = new QChartView(chart, parent);
  view->setRenderHint(QPainter::Antialiasing);
  view->setObjectName(QStringLiteral("address_chart"));
  return view;
}
