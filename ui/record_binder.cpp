// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/record_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include "platform/defaults.h"
#include "settings/settings_store.h"

namespace {

const QString kStable = QStringLiteral("stable");
const QString kPrefix = QStringLiteral("prefix");

QString key_of(const QWidget* widget) { return widget->property("recordKey").toString(); }

QVariant value_of(const Record& record, const QString& key) {
  if (key == keys::company) return record.provider;
  if (key == keys::hostname) return record.hostname;
  if (key == keys::login) return record.username;
  if (key == keys::optional) return record.value;
  if (key == keys::address_family) return family_title(record.family);
  if (key == keys::enabled) return record.enabled;
  if (key == keys::ipv6_source)
    return record.ipv6_source == Ipv6Source::PrefixAndIdentifier ? kPrefix : kStable;
  if (key == keys::interface_identifier) return record.interface_identifier;
  return {};
}

void set_value(Record& record, const QString& key, const QVariant& value) {
  const QString text = value.toString();
  if (key == keys::company) record.provider = text;
  if (key == keys::hostname) record.hostname = text;
  if (key == keys::login) record.username = text;
  if (key == keys::optional) record.value = text;
  if (key == keys::address_family) record.family = family_of_title(text);
  if (key == keys::enabled) record.enabled = value.toBool();
  if (key == keys::ipv6_source)
    record.ipv6_source =
        text == kPrefix ? Ipv6Source::PrefixAndIdentifier : Ipv6Source::StableAddress;
  if (key == keys::interface_identifier) record.interface_identifier = text;
}

// What a pop-up item stands for: its data where it has some, else its title.
QString item_value(const QComboBox* selector, int index) {
  const QVariant data = selector->itemData(index);
  return data.isValid() ? data.toString() : selector->itemText(index);
}

}  // namespace

RecordBinder::RecordBinder(QWidget* root, Defaults& defaults, QObject* parent)
    : QObject(parent), defaults_(defaults) {
  for (QWidget* widget : root->findChildren<QWidget*>()) {
    const QString key = key_of(widget);
    if (key.isEmpty()) continue;
    if (auto* field = qobject_cast<QLineEdit*>(widget)) {
      connect(field, &QLineEdit::textEdited, this,
              [this, key](const QString& text) { edit(key, text); });
    } else if (auto* selector = qobject_cast<QComboBox*>(widget)) {
      connect(selector, &QComboBox::activated, this,
              [this, key, selector](int index) { edit(key, item_value(selector, index)); });
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
      connect(check, &QCheckBox::clicked, this, [this, key](bool on) { edit(key, on); });
    } else {
      continue;
    }
    widgets_ << widget;
  }
  // A value changed elsewhere (another window, the launch's first values) shows at once,
  // unless the form holds a refused edit of it.
  connect(&defaults_, &Defaults::changed, this, [this](const QString& changed) {
    for (QWidget* widget : std::as_const(widgets_)) {
      const QString key = key_of(widget);
      if (changed == record_key(id_, key) && !refused_.contains(key)) show(widget);
    }
  });
  select(QString());
}

void RecordBinder::select(const QString& id) {
  id_ = id;
  refused_.clear();
  if (!refusal_.isEmpty()) {
    refusal_.clear();
    emit refusal_changed(refusal_);
  }
  for (QWidget* widget : std::as_const(widgets_)) show(widget);
}

Record RecordBinder::shown() const {
  Record record = RecordsStore(defaults_).find(id_).value_or(Record{});
  record.id = id_;
  for (auto each = refused_.constBegin(); each != refused_.constEnd(); ++each)
    set_value(record, each.key(), each.value());
  return record;
}

void RecordBinder::show(QWidget* widget) const {
  const QVariant value =
      value_of(RecordsStore(defaults_).find(id_).value_or(Record{}), key_of(widget));
  if (auto* field = qobject_cast<QLineEdit*>(widget)) {
    // Leaves the cursor alone while the person's own edit is being stored.
    if (field->text() != value.toString()) field->setText(value.toString());
  } else if (auto* selector = qobject_cast<QComboBox*>(widget)) {
    int shown = -1;
    for (int index = 0; index < selector->count() && shown < 0; ++index)
      if (item_value(selector, index) == value.toString()) shown = index;
    selector->setCurrentIndex(shown);
  } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
    check->setChecked(value.toBool());
  }
}

void RecordBinder::edit(const QString& key, const QVariant& value) {
  Record record = shown();
  set_value(record, key, value);
  refused_.insert(key, value);
  store(record);
}

QString RecordBinder::store_refused() {
  if (!refused_.isEmpty()) store(shown());
  return refusal_;
}

void RecordBinder::store(Record record) {
  const RecordsStore::Change change = RecordsStore(defaults_).update(record);
  const QString refusal = change.refusal;
  if (change.record) refused_.clear();
  if (refusal != refusal_) {
    refusal_ = refusal;
    emit refusal_changed(refusal_);
  }
  if (change.record) emit stored(*change.record);
}
