// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/settings_binder.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include "platform/defaults.h"

namespace {

// Keeps line edits and combo boxes in step with stored settings. A line edit or combo box with a
// settingsKey first shows the stored value, then follows the changed signal for its key, and last
// gets a connection that stores the user's input. The two show_value overloads let the one bind
// template serve both widget kinds.
void show_value(QLineEdit* field, const Defaults& defaults, const QString& key) {
  const QString value = defaults.string(key).value_or(QString());
  // Leaves the cursor alone while the user's own edit is being stored.
  if (field->text() != value) field->setText(value);
}

void show_value(QComboBox* selector, const Defaults& defaults, const QString& key) {
  const std::optional<QString> value = defaults.string(key);
  // No stored value, or one that matches no item, gives index -1, which clears the selection.
  selector->setCurrentIndex(value ? selector->findText(*value, Qt::MatchExactly) : -1);
}

template <typename Widget>
void bind(Widget* widget, Defaults& defaults, const QString& key) {
  show_value(widget, defaults, key);
  QPointer<Widget> guarded(widget);
  QObject::connect(&defaults, &Defaults::changed, widget,
                   [guarded, &defaults, key](const QString& changed) {
                     if (guarded && changed == key) show_value(guarded.data(), defaults, key);
                   });
}

}  // namespace

void bind_settings(QWidget* root, Defaults& defaults) {
  for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
    const QString key = field->property("settingsKey").toString();
    if (key.isEmpty()) continue;
    bind(field, defaults, key);
    // textEdited is not emitted by setText, so showing a stored value does not store it again. The
    // lambda refers to defaults, which must outlive the field.
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [&defaults, key](const QString& text) { defaults.set_string(key, text); });
  }
  for (QComboBox* selector : root->findChildren<QComboBox*>()) {
    const QString key = selector->property("settingsKey").toString();
    if (key.isEmpty()) continue;
    bind(selector, defaults, key);
    QObject::connect(selector, &QComboBox::activated, selector,
                     [&defaults, key, selector](int index) {
                       defaults.set_string(key, selector->itemText(index));
                     });
  }
}
