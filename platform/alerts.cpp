#include "platform/alerts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>

#include "platform/localized.h"
#include "platform/named_image.h"

namespace {

AlertPresenter* installed_presenter = nullptr;

AlertResponse run_message_box(const AlertSpec& spec) {
  QMessageBox box(
      spec.style == AlertSpec::Style::Warning ? QMessageBox::Warning : QMessageBox::Information,
      QApplication::applicationDisplayName(), spec.message, QMessageBox::NoButton,
      QApplication::activeWindow());
  box.setInformativeText(spec.informative);
  const QIcon icon = named_image(spec.icon_name);
  if (!icon.isNull()) box.setIconPixmap(icon.pixmap(64, 64));
  QList<QPushButton*> buttons;
  for (const QString& title : spec.buttons)
    buttons << box.addButton(title,
                             buttons.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::ActionRole);
  if (!buttons.isEmpty()) {
    box.setDefaultButton(buttons.first());
    box.setEscapeButton(buttons.first());
  }
  if (spec.shows_suppression)
    box.setCheckBox(new QCheckBox(localized("Do not show this message again")));
  box.exec();
  AlertResponse response;
  const int clicked = buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton()));
  response.button = clicked < 0 ? 0 : clicked;
  response.suppressed = box.checkBox() && box.checkBox()->isChecked();
  return response;
}

}  // namespace

AlertResponse run_alert(const AlertSpec& spec) {
  if (installed_presenter) return installed_presenter->present(spec);
  return run_message_box(spec);
}

void set_alert_presenter(AlertPresenter* presenter) { installed_presenter = presenter; }

AlertSpec failure_alert(const QString& informative) {
  AlertSpec spec;
  spec.style = AlertSpec::Style::Warning;
  spec.message = localized("Uh Oh! An error has occured.");
  spec.informative = informative;
  spec.icon_name = QStringLiteral("AppLogo");
  spec.buttons = {localized("I understand")};
  return spec;
}
