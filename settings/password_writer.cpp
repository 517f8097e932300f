// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "settings/password_writer.h"

#include <qcoro/qcorosignal.h>
#include <QPointer>
#include <utility>

#include "platform/secure_store.h"
#include "settings/settings_store.h"

void PasswordWriter::write(QString text) {
  waiting_ = std::move(text);
  if (!writing_) write_in_turn();
}

// Started without being awaited: the writer may be gone when the store answers.
QCoro::Task<> PasswordWriter::write_in_turn() {
  const QPointer<PasswordWriter> alive(this);
  writing_ = true;
  while (waiting_) {
    const QString text = *std::exchange(waiting_, std::nullopt);
    const bool stored = co_await write_password(secure_store(), text);
    if (!alive) co_return;
    emit ended(text, stored);
    if (!alive) co_return;
  }
  writing_ = false;
  emit idle();
}

QCoro::Task<> PasswordWriter::settled() {
  if (writing_) co_await qCoro(this, &PasswordWriter::idle);
}
