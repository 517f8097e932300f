// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/localize_widgets.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QWidget>

#include "platform/localized.h"

void localize_widgets(QWidget* root, const char* form) {
  const auto localized = [form](const QString& english) { return localized_in(form, english); };
  if (!root->windowTitle().isEmpty()) root->setWindowTitle(localized(root->windowTitle()));
  // An action shared by several widgets must be translated once only.
  QList<QWidget*> widgets{root};
  widgets += root->findChildren<QWidget*>();
  QSet<QAction*> done;
  for (QWidget* widget : widgets) {
    if (!widget->accessibleName().isEmpty())
      widget->setAccessibleName(localized(widget->accessibleName()));
    if (!widget->toolTip().isEmpty()) widget->setToolTip(localized(widget->toolTip()));
    if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty())
      label->setText(localized(label->text()));
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->text().isEmpty())
      button->setText(localized(button->text()));
    if (auto* field = qobject_cast<QLineEdit*>(widget);
        field && !field->placeholderText().isEmpty())
      field->setPlaceholderText(localized(field->placeholderText()));
    if (auto* menu = qobject_cast<QMenu*>(widget)) menu->setTitle(localized(menu->title()));
    for (QAction* action : widget->actions()) {
      if (done.contains(action)) continue;
      done.insert(action);
      if (!action->text().isEmpty()) action->setText(localized(action->text()));
    }
  }
}
