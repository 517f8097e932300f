// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The window's password: read from the secret store at launch, the note on why it is not
// known yet, and written back when the user changed it.

#include <qcoro/qcorosignal.h>

#include "platform/defaults.h"
#include "platform/localized.h"
#include "platform/secure_store.h"
#include "settings/password_writer.h"
#include "settings/settings_store.h"
#include "ui/action_gate.h"
#include "ui/alerts.h"
#include "ui/record_binder.h"
#include "ui/view_controller.h"
#include "update/record_update.h"

// Started without being awaited: the window may be gone when the store answers.
QCoro::Task<> ViewController::read_stored_password() {
  const QPointer<ViewController> alive(this);
  const QString id = binder_->record_id();
  const PasswordRead read = co_await read_record_password(Defaults::standard(), secure_store(), id);
  // A read ended by the quit answers nothing worth showing; another record shown meanwhile
  // has a read of its own.
  if (!alive || quitting_ || binder_->record_id() != id) co_return;
  outlets_.password_field->setPlaceholderText(QString());
  // Typing while the store was still answering wins over what it answered.
  if (password_state_ != PasswordState::Reading) co_return;
  if (read.known) {
    outlets_.password_field->setText(read.text);
    password_state_ = PasswordState::Known;
  } else {
    password_state_ = read.locked ? PasswordState::Locked : PasswordState::Unreadable;
  }
  show_password_note();
  emit password_wait_over();
}

QCoro::Task<> ViewController::password_read_ended() {
  if (password_state_ != PasswordState::Reading || ActionGate::shared().stopping()) co_return;
  co_await qCoro(this, &ViewController::password_wait_over);
}

void ViewController::show_password_note() {
  QLabel* note = outlets_.password_note;
  if (!note) return;
  switch (password_state_) {
    case PasswordState::Known:
      note->hide();
      return;
    case PasswordState::Reading:
      note->setText(
          Quorbit::tr("The password is still being read from the system's secret "
                      "store. Unlock it, or type the password."));
      break;
    case PasswordState::Unreadable:
      note->setText(
          Quorbit::tr("The password could not be read from the system's secret store. "
                      "Type it to update; until then nothing is sent and the "
                      "background agent keeps its script."));
      break;
    case PasswordState::Locked:
      note->setText(
          Quorbit::tr("The keyring is locked, so the stored password could not be read. "
                      "Unlock the keyring and start Quorbit again, or type the password to "
                      "update; until then nothing is sent and the background agent keeps its "
                      "script."));
      break;
  }
  note->show();
  grow_to_fit();
}

bool ViewController::password_ready_for_update() {
  if (password_state_ == PasswordState::Known) return true;
  show_password_note();
  return false;
}

void ViewController::password_written(const QString& record_id, const QString& text, bool stored) {
  if (!stored) {
    // A password that silently vanishes at the next start is lost data: say so, once, and
    // never as the app quits, when no one is left to answer.
    if (told_password_unsaved_ || quitting_) return;
    told_password_unsaved_ = true;
    run_alert(failure_alert(
        Quorbit::tr("The password could not be saved in the system's secret store, so it will "
                    "not be kept after Quorbit quits.")));
    return;
  }
  // Typed again while the store was writing: that newer text still needs storing.
  if (record_id == binder_->record_id() && outlets_.password_field->text() == text)
    password_changed_ = false;
}

void ViewController::save_password() {
  quitting_ = true;
  // After any write still under way, which would otherwise land after this one.
  if (password_changed_)
    password_writer_->write(outlets_.password_field->text(), binder_->record_id());
  // Every record's write, not only the shown one's: a password typed for a record left
  // just before the quit is still on its way to the store.
  QCoro::waitFor(password_writer_->settled());
}
