// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The password's writes to the secret store, one at a time, so that the store keeps the
// text asked for last however slowly it answers.
#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <optional>

// A store answers each write in its own time (a helper process, a bus call, an unlock
// prompt), so two writes under way together may land in either order. Here a text asked
// for while a write runs waits for that write to end, and takes the place of any text
// still waiting, which is then never written.
class PasswordWriter : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Returns at once; the text is written as soon as the write before it has ended.
  void write(QString text);
  // Resumes once no write runs and none waits.
  QCoro::Task<> settled();

 signals:
  // One write has ended; `stored` is false when the store refused it or could not be
  // reached.
  void ended(const QString& text, bool stored);
  void idle();

 private:
  QCoro::Task<> write_in_turn();

  std::optional<QString> waiting_;
  bool writing_ = false;
};
