// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/password_writer.h"

#include <qcoro/qcorosignal.h>
#include <QPointer>
#include <utility>

#include "platform/secure_store.h"
#include "settings/records.h"
#include "settings/settings_store.h"

void PasswordWriter::write(QString text, QString record_id) {
  forget(record_id);
  waiting_.append({std::move(record_id), std::move(text)});
  if (!writing_) write_in_turn();
}

void PasswordWriter::forget(const QString& record_id) {
  waiting_.removeIf([&](const Waiting& each) { return each.record_id == record_id; });
}

// Started without being awaited: the writer may be gone when the store answers.
QCoro::Task<> PasswordWriter::write_in_turn() {
  const QPointer<PasswordWriter> alive(this);
  writing_ = true;
  while (!waiting_.isEmpty()) {
    const Waiting next = waiting_.takeFirst();
    // An if, not a conditional expression around the co_await (GCC 12, see record_update).
    bool stored = false;
    if (next.record_id.isEmpty())
      stored = co_await write_password(secure_store(), next.text);
    else
      stored = co_await secure_store().write(password_item(next.record_id), next.text);
    if (!alive) co_return;
    emit ended(next.record_id, next.text, stored);
    if (!alive) co_return;
  }
  writing_ = false;
  emit idle();
}

QCoro::Task<> PasswordWriter::settled() {
  if (writing_) co_await qCoro(this, &PasswordWriter::idle);
}
