// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/form_widgets.h"

#include <QFormLayout>
#include <QIcon>
#include <QStringList>
#include <algorithm>

#include "platform/localized.h"
#include "providers/provider.h"
#include "ui/named_image.h"

void show_image(QLabel* view, const QString& name, const QSize& size) {
  const QIcon image = named_image(name);
  view->setProperty("imageName", image.isNull() ? QString() : name);
  if (image.isNull()) {
    view->clear();
    return;
  }
  view->setPixmap(image.pixmap(size));
}

namespace {

// Every text a label of the form's first column can show, in the window's language.
QStringList form_label_texts(const QFormLayout* form) {
  QStringList texts;
  for (int row = 0; row < form->rowCount(); ++row)
    if (const QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
      if (const auto* label = qobject_cast<const QLabel*>(item->widget())) texts << label->text();
  for (const Provider& provider : providers()) {
    if (provider.form.login_label) texts << localized(provider.form.login_label);
    texts << (provider.form.password_label_localized
                  ? localized(provider.form.password_label)
                  : QString::fromUtf8(provider.form.password_label));
    texts << localized(provider.form.optional_label);
  }
  return texts;
}

}  // namespace

void hold_label_column(QFormLayout* form) {
  QList<QLabel*> labels;
  for (int row = 0; row < form->rowCount(); ++row)
    if (QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole))
      if (auto* label = qobject_cast<QLabel*>(item->widget())) labels << label;
  if (labels.isEmpty()) return;
  QLabel* probe = labels.first();
  const QString shown = probe->text();
  int widest = 0;
  for (const QString& text : form_label_texts(form)) {
    probe->setText(text);
    widest = std::max(widest, probe->sizeHint().width());
  }
  probe->setText(shown);
  // A label now fills the column, so its text keeps the column's alignment itself.
  for (QLabel* label : labels) {
    label->setMinimumWidth(widest);
    label->setAlignment(form->labelAlignment());
  }
}

void name_after_label(QLineEdit* field, const QLabel* label) {
  if (field && label) field->setAccessibleName(label->text());
}
