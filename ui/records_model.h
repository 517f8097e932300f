// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The main window's list of records: name, provider, addresses, the record's light in words
// and colour, the address the provider holds and when it last took a new one. The light is
// the verdict `quorbit --status` prints for the record, in the window's language.
#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "agent/record_status.h"

class RecordsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { Name, Provider, Addresses, State, AddressHeld, LastChange, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  // Replaces every row; a row keeps its place when its record does.
  void set_statuses(QList<RecordStatus> statuses);
  const QList<RecordStatus>& statuses() const { return statuses_; }
  // The row of the record with this id; -1 when none has it.
  int row_of(const QString& id) const;
  QString id_at(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  QList<RecordStatus> statuses_;
};

// The verdict of record_status.h in the window's language ("current": "aktuell").
QString verdict_words(const QString& verdict);
// The colour of its light: green for current, red for a fault the person must mend, amber
// for a wait, grey for a record that is not kept (yet).
QColor verdict_colour(const QString& verdict);
// The name a record goes by in the list and in messages: its hostname, or "New record".
QString record_title(const Record& record);
