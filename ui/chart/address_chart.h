// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The history window's chart of the address over time. It lives in a module of its own
// that the window loads when it opens, so Qt Charts costs nothing until then.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class QWidget;

struct AddressChartPoint {
  QDateTime time;
  QString address;       // the address held from this time on; empty: only a problem was seen
  bool trouble = false;  // a refusal, a wait or failures in a row
};

// Draws the address as a step line from the first point to `until`, one row per address,
// and the problems as marks on it. The widget belongs to `parent`.
using MakeAddressChart = QWidget* (*)(const QList<AddressChartPoint>& points,
                                      const QDateTime& until, QWidget* parent);
inline constexpr char kMakeAddressChartSymbol[] = "quorbit_make_address_chart";
