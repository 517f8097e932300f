// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/alerts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "platform/localized.h"
#include "ui/named_image.h"

namespace {

AlertPresenter* installed_presenter = nullptr;

AlertResponse run_message_box(const Alert& alert) {
  QMessageBox box(
      alert.style == Alert::Style::Warning ? QMessageBox::Warning : QMessageBox::Information,
      QApplication::applicationDisplayName(), alert.message, QMessageBox::NoButton,
      QApplication::activeWindow());
  box.setInformativeText(alert.informative);
  const QIcon icon = named_image(alert.icon_name);
  if (!icon.isNull()) box.setIconPixmap(icon.pixmap(64, 64));
  QList<QPushButton*> buttons;
  for (const QString& title : alert.buttons)
    buttons << box.addButton(title,
                             buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::ActionRole);
  if (!buttons.isEmpty()) {
    box.setDefaultButton(buttons.first());
    box.setEscapeButton(buttons.first());
  }
  if (alert.shows_suppression)
    box.setCheckBox(new QCheckBox(Quorbit::tr("Do not show this message again")));
  box.exec();
  AlertResponse response;
  const int clicked = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
  response.button = clicked < 0 ? 0 : clicked;
  response.suppressed = box.checkBox() && box.checkBox()->isChecked();
  return response;
}

}  // namespace

AlertResponse run_alert(const Alert& alert) {
  if (installed_presenter) return installed_presenter->present(alert);
  return run_message_box(alert);
}

void set_alert_presenter(AlertPresenter* presenter) { installed_presenter = presenter; }

Alert failure_alert(const QString& informative) {
  Alert alert;
  alert.style = Alert::Style::Warning;
  alert.message = Quorbit::tr("Uh Oh! An error has occured.");
  alert.informative = informative;
  alert.icon_name = QStringLiteral("AppLogo");
  alert.buttons = {Quorbit::tr("I understand")};
  return alert;
}
