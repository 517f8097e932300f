// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The history window: every event of the address history as a table (time, event,
// address, the provider's reply) and a chart of the address over time.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/host_profile.h"

class QLabel;
class QTableWidget;

class History : public QObject {
  Q_OBJECT
 public:
  explicit History(QObject* parent = nullptr);
  ~History() override;
  QWidget* view() const { return view_; }

  // Reads the history file again; the window does so each time it is shown.
  void reload();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show_chart(const QString& description);

  QPointer<QWidget> view_;
  QPointer<QLabel> summary_text;
  QPointer<QWidget> chart_holder;
  QPointer<QTableWidget> history_table;
  QPointer<QWidget> chart_;
  HostProfile profile_;
};
