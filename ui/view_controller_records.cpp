// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The list of records and its buttons: which record the form shows, adding and removing
// records, and the update of every enabled record.

#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QScrollBar>

#include "agent/record_files.h"
#include "agent/record_status.h"
#include "platform/defaults.h"
#include "platform/localized.h"
#include "platform/secure_store.h"
#include "settings/password_writer.h"
#include "settings/records.h"
#include "settings/settings_store.h"
#include "ui/action_gate.h"
#include "ui/alerts.h"
#include "ui/busy_cursor.h"
#include "ui/record_binder.h"
#include "ui/records_model.h"
#include "ui/status_texts.h"
#include "ui/view_controller.h"
#include "update/record_update.h"
#include "update/run_lock.h"

namespace {

// The list shows this many rows at least and at most; more scroll.
constexpr int kFewestRows = 3;
constexpr int kMostRows = 6;
constexpr int kWidestOpening = 860;
constexpr int kCellMargins = 12;

}  // namespace

QString ViewController::selected_record() const { return binder_->record_id(); }

void ViewController::refresh_records() {
  records_model_->set_statuses(
      record_statuses(profile_, RecordsStore(Defaults::standard()).list()));
  show_selection();
  fit_records_view();
  busy_changed(ActionGate::shared().busy());
}

// The list's selection follows the record the form shows.
void ViewController::show_selection() {
  QTreeView* view = outlets_.records_view;
  if (!view) return;
  const int row = records_model_->row_of(binder_->record_id());
  if (row < 0) return;
  const QModelIndex index = records_model_->index(row, 0);
  if (view->currentIndex().row() == row && view->selectionModel()->isRowSelected(row)) return;
  showing_selection_ = true;
  view->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  showing_selection_ = false;
}

// As tall as its rows, between a few and several; the window fits around it.
void ViewController::fit_records_view() {
  QTreeView* view = outlets_.records_view;
  if (!view) return;
  const int rows = std::clamp(records_model_->rowCount(), kFewestRows, kMostRows);
  const int row_height = records_model_->rowCount() > 0 ? view->sizeHintForRow(0) : 0;
  // Room for the horizontal scroll bar too, which comes and goes with the window's width.
  const int height = view->header()->sizeHint().height() +
                     rows * std::max(row_height, view->fontMetrics().height() + 4) +
                     view->horizontalScrollBar()->sizeHint().height() + 2 * view->frameWidth();
  if (view->height() == height && view->minimumHeight() == height) return;
  view->setFixedHeight(height);
  grow_to_fit();
}

// The window opens wide enough for the list's columns, up to a width that still leaves the
// form readable on a small screen; past that the names are cut short or the list scrolls.
void ViewController::widen_for_records() {
  QTreeView* view = outlets_.records_view;
  if (!view) return;
  int columns = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
  for (int column = 0; column < records_model_->columnCount(); ++column) {
    // A cell's text, its margins, and the light's square in the state column.
    int widest = view->header()->sectionSizeHint(column);
    for (int row = 0; row < records_model_->rowCount(); ++row)
      widest = std::max(widest, view->fontMetrics().horizontalAdvance(
                                    records_model_->index(row, column).data().toString()) +
                                    kCellMargins + (column == RecordsModel::State ? 20 : 0));
    columns += widest;
  }
  const int wanted = std::min(view_->width() - view->width() + columns, kWidestOpening);
  if (wanted > view_->width()) view_->resize(wanted, view_->height());
}

bool ViewController::leave_record() {
  if (const QString refusal = binder_->store_refused(); !refusal.isEmpty()) {
    run_alert(failure_alert(refusal));
    return false;
  }
  if (password_changed_)
    password_writer_->write(outlets_.password_field->text(), binder_->record_id());
  return true;
}

bool ViewController::select_record(const QString& id) {
  if (id == binder_->record_id()) return true;
  if (!RecordsStore(Defaults::standard()).find(id)) return false;
  if (!leave_record()) return false;
  show_record(id);
  show_selection();
  return true;
}

void ViewController::show_record(const QString& id) {
  binder_->select(id);
  show_provider_placeholder();
  reset_layout();
  const QString company = record_value(keys::company).value_or(QString());
  layout_for_company(company);
  show_provider_note(company);
  show_address_families(company);
  if (outlets_.status_text) outlets_.status_text->clear();
  show_record_light();
  // The password is the record's own, read from its own item.
  password_changed_ = false;
  outlets_.password_field->clear();
  outlets_.password_field->setPlaceholderText(Quorbit::tr("Reading from the secret store…"));
  password_state_ = PasswordState::Reading;
  read_stored_password();
}

// The record light, until a check or an update says more: the state the agent's files give
// the record, the same the list and `quorbit --status` show.
void ViewController::show_record_light() {
  const int row = records_model_->row_of(binder_->record_id());
  if (row < 0) return;
  const RecordStatus& status = records_model_->statuses()[row];
  std::optional<Light> light;
  if (status.current)
    light = Light::Green;
  else if (status.verdict != QLatin1String("not updated yet") &&
           status.verdict != QLatin1String("switched off"))
    light = Light::Red;
  const QString held =
      records_model_->data(records_model_->index(row, RecordsModel::AddressHeld)).toString();
  QString description = record_title(status.record) + ": " + verdict_words(status.verdict);
  if (held != QStringLiteral("–")) description += " (" + held + ')';
  show_light(outlets_.status_dot, light, description);
}

void ViewController::show_record_note(const QString& refusal) {
  if (!outlets_.record_note) return;
  outlets_.record_note->setText(refusal);
  outlets_.record_note->setVisible(!refusal.isEmpty());
  grow_to_fit();
}

void ViewController::add_record(QObject*) {
  if (ActionGate::shared().busy() || !leave_record()) return;
  Record record;
  record.provider = placeholder_for(QLocale());
  const RecordsStore::Change added = RecordsStore(Defaults::standard()).add(record);
  if (!added.record) {
    run_alert(failure_alert(added.refusal));
    return;
  }
  show_record(added.record->id);
  refresh_records();
  if (outlets_.records_view) outlets_.records_view->scrollTo(outlets_.records_view->currentIndex());
  outlets_.company_selector->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> ViewController::remove_record(QObject*) {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy() || records_model_->rowCount() < 2) co_return;
  const QString id = binder_->record_id();
  // The first record keeps the preferences, the secret item and the agent script that
  // Quorbit always had; another record moved into them would be sent under names the person
  // never gave it, a step at a time, each of which can fail.
  if (id.isEmpty()) {
    run_alert(failure_alert(
        Quorbit::tr("The first record cannot be removed while there are others. Switch it "
                    "off or empty its fields instead, or remove the other records first.")));
    co_return;
  }
  const QString title = record_title(binder_->shown());
  Alert ask;
  ask.message = Quorbit::tr("Remove the record %1?").arg(title);
  ask.informative = Quorbit::tr(
      "Its settings, its password in the secret store and the background agent's "
      "files for it are removed.");
  ask.buttons = {Quorbit::tr("Cancel"), Quorbit::tr("Remove")};
  if (run_alert(ask).button != 1) co_return;

  const ActionGate::Hold hold(gate, this, *runner_);
  QStringList stayed;
  {
    const BusyCursor cursor;
    // A run of the agent under way may still write the record's files: it ends first.
    std::unique_ptr<RunLock> run_lock = co_await take_run_lock(
        Quorbit::tr("The background agent's lock file %1 could not be opened, so the record "
                    "was not removed: the agent may be updating at this moment."));
    if (gate.stopping() || !run_lock) co_return;
    const int row = records_model_->row_of(id);
    if (!RecordsStore(Defaults::standard()).remove(id)) co_return;
    // The record next in the list takes its place in the form; nothing of the removed one
    // is stored any more, its typed password least of all.
    password_changed_ = false;
    password_writer_->forget(id);
    const QList<Record> records = RecordsStore(Defaults::standard()).list();
    show_record(records[std::min<qsizetype>(row, records.size() - 1)].id);
    refresh_records();
    co_await password_writer_->settled();
    if (gate.stopping()) co_return;
    if (!co_await secure_store().remove(password_item(id)))
      stayed << Quorbit::tr("Its password could not be removed from the secret store.");
    if (gate.stopping()) co_return;
    if (!remove_record_files(profile_, id))
      stayed << Quorbit::tr("The background agent's files for it could not all be removed.");
  }
  if (gate.stopping()) co_return;
  if (!stayed.isEmpty())
    run_alert(
        failure_alert(Quorbit::tr("The record %1 was removed, but not all of it.").arg(title) +
                      "\n\n" + stayed.join('\n')));
}

QCoro::Task<> ViewController::update_all(QObject*) {
  ActionGate& gate = ActionGate::shared();
  if (gate.busy() || !leave_record()) co_return;
  const ActionGate::Hold hold(gate, this, *runner_);
  QList<RecordOutcome> outcomes;
  {
    const BusyCursor cursor;
    // Each record's password comes from the secret store: the one just typed goes there
    // first.
    co_await password_writer_->settled();
    if (gate.stopping()) co_return;
    std::unique_ptr<RunLock> run_lock = co_await take_run_lock(
        Quorbit::tr("The background agent's lock file %1 could not be opened, so nothing was "
                    "sent: the agent may be updating at this moment."));
    if (gate.stopping() || !run_lock) co_return;
    outcomes =
        co_await update_enabled_records(*runner_, profile_, Defaults::standard(), secure_store(),
                                        RecordsStore(Defaults::standard()).list(), find_ipv6_);
  }
  if (gate.stopping()) co_return;
  refresh_records();
  QStringList said;
  for (const RecordOutcome& each : outcomes) {
    const UpdateOutcome& outcome = each.outcome;
    if (each.record.id == binder_->record_id() && !outcome.form_refused)
      show_update_result(outcome, form_of(each.record, QString()), each.record.provider);
    QStringList texts;
    if (outcome.alert) texts << outcome.alert_text;
    texts << outcome.not_saved;
    if (!texts.isEmpty()) said << record_title(each.record) + ": " + texts.join(' ');
  }
  if (outcomes.isEmpty()) said << Quorbit::tr("No record is switched on, so nothing was sent.");
  if (!said.isEmpty()) run_alert(failure_alert(said.join(QStringLiteral("\n\n"))));
}
