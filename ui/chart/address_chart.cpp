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
  time_axis->setFormat(QStringLiteral("yyyy-MM-dd"));
  time_axis->setTickCount(4);
  time_axis->setRange(first.isValid() ? first : last.addDays(-1), last);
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
