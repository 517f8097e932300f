// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The history window: every event of the address history as a table (time, record, event,
// address, the provider's reply) and a chart of the address over time. With several records
// it shows all of them or the one chosen; the chart follows one record, as records at
// different families or behind different prefixes hold different addresses.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/host_profile.h"

class QComboBox;
class QLabel;
class QTableWidget;

class History : public QObject {
  Q_OBJECT
 public:
  explicit History(QObject* parent = nullptr);
  ~History() override;
  QWidget* view() const { return view_; }

  // Reads the records and the history file again; the window does so each time it is
  // shown. The record chosen stays chosen while it exists.
  void reload();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void fill_record_choice();
  void show_events();
  void show_chart(const QString& description);

  QPointer<QWidget> view_;
  QPointer<QLabel> summary_text;
  QPointer<QWidget> chart_holder;
  QPointer<QTableWidget> history_table;
  QPointer<QComboBox> record_choice;
  QPointer<QWidget> record_label;
  QPointer<QLabel> choose_text;
  QPointer<QWidget> chart_;
  // Each record's name by its id.
  QHash<QString, QString> names_;
  bool several_ = false;
  HostProfile profile_;
};
