// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The password's writes to the secret store, one at a time, so that the store keeps the
// text asked for last however slowly it answers.
#pragma once

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>

// A store answers each write in its own time (a helper process, a bus call, an unlock
// prompt), so two writes under way together may land in either order. Here a text asked
// for while a write runs waits for that write to end, and takes the place of any text
// still waiting for the same record, which is then never written. Each record's password
// has its own item (password_item()).
class PasswordWriter : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Returns at once; the text is written as soon as the writes before it have ended.
  void write(QString text, QString record_id = QString());
  // Drops a text still waiting for the record (it is being removed); a write under way
  // still ends.
  void forget(const QString& record_id);
  // Resumes once no write runs and none waits.
  QCoro::Task<> settled();

 signals:
  // One write has ended; `stored` is false when the store refused it or could not be
  // reached.
  void ended(const QString& record_id, const QString& text, bool stored);
  void idle();

 private:
  struct Waiting {
    QString record_id;
    QString text;
  };
  QCoro::Task<> write_in_turn();

  QList<Waiting> waiting_;
  bool writing_ = false;
};
