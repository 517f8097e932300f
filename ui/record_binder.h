// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Ties the form's widgets that name a record value (property "recordKey": "Company",
// "Hostname", "Enabled", ...) to the record selected in the list, both ways, through the
// records store: every edit is checked against the other records before it is stored.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include "settings/records.h"

class Defaults;
class QWidget;

class RecordBinder : public QObject {
  Q_OBJECT
 public:
  // Line edits store on textEdited, combo boxes the chosen item's data (its title when it
  // has none) on activated, check boxes on clicked. Shows the first record.
  RecordBinder(QWidget* root, Defaults& defaults, QObject* parent = nullptr);

  const QString& record_id() const { return id_; }
  // Shows the record's values; from now on edits go to it. Edits still refused for the
  // record shown before are dropped: call store_refused() first.
  void select(const QString& id);
  // The stored record with the edits still refused on top: what the form shows.
  Record shown() const;
  // Why the form's last edit could not be stored; "" when every edit was.
  const QString& refusal() const { return refusal_; }
  // Tries the refused edits once more (another record may have changed meanwhile); returns
  // refusal().
  QString store_refused();

 signals:
  // An edit was stored; the record as it is now.
  void stored(const Record& record);
  // An edit was refused and stays in the form only; the reason, or "" once stored after all.
  void refusal_changed(const QString& refusal);

 private:
  void show(QWidget* widget) const;
  void edit(const QString& key, const QVariant& value);
  void store(Record record);

  Defaults& defaults_;
  QList<QWidget*> widgets_;
  QString id_;
  // Edits the store refused (a duplicate), by key; applied over the stored record.
  QHash<QString, QVariant> refused_;
  QString refusal_;
};
