// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/about.h"

#include <QDialog>
#include <QEvent>
#include <QLocale>
#include <QPushButton>

#include "build_config.h"
#include "platform/bundle.h"
#include "platform/localized.h"
#include "ui/localize_widgets.h"
#include "ui/named_image.h"
#include "ui_About.h"

About::About(QObject* parent)
    : About(Bundle::main().short_version(), &QDate::currentDate, parent) {}

About::About(std::optional<QString> app_version, std::function<QDate()> today, QObject* parent)
    : QObject(parent),
      view_(new QDialog),
      appVersion_(std::move(app_version)),
      today_(std::move(today)) {
  // The form only points to widgets that the dialog owns, so it may end with the constructor.
  Ui::About form;
  form.setupUi(static_cast<QDialog*>(view_.data()));
  localize_widgets(view_, "About");
  view_->setAttribute(Qt::WA_DeleteOnClose);
  outlets_ = {form.copyright, form.version};

  const QIcon logo = named_image(QStringLiteral("AppLogo"));
  if (!logo.isNull()) form.app_logo->setPixmap(logo.pixmap(QSize(96, 96)));
  connect(form.close_button, &QPushButton::clicked, this, [this] { cancel(); });
  view_->installEventFilter(this);
}

// The dialog has no parent to delete it; once closed and deleted, view_ is null and this does
// nothing.
About::~About() { delete view_; }

bool About::eventFilter(QObject* watched, QEvent* event) {
  // The filter runs before the dialog handles the event, so the labels are set first; the event is
  // then passed on.
  if (watched == view_ && event->type() == QEvent::Show) viewDidAppear();
  return QObject::eventFilter(watched, event);
}

void About::viewDidAppear() {
  // The year in the user's own locale, so its digits are the ones the user reads.
  const QString year = QLocale().toString(today_(), QStringLiteral("yyyy"));
  outlets_.copyright->setText(QStringLiteral("© ") + year + ' ' + QStringLiteral(QUORBIT_AUTHOR));
  // Without a version the label names no number rather than ending in a space.
  if (appVersion_ && !appVersion_->isEmpty())
    outlets_.version->setText(Quorbit::tr("Version ") + *appVersion_);
  else
    outlets_.version->setText(Quorbit::tr("Version"));
}

void About::cancel(QObject*) {
  if (view_) view_->close();
}
