// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tst_about.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/about.h"
#include "build_config.h"

namespace {

// Gives the About controller a replaceable clock and checks the label texts its window carries
// once it is shown. The lines are filled in on showing, so the cases call show() before they
// compare them, and a fixed date keeps the results independent of the day of the run. One case
// omits both constructor arguments and compares with the build's version and the real year
// instead. The last case follows ownership from the window to the controller.
std::function<QDate()> fixed(QDate date) {
  return [date] { return date; };
}

}  // namespace

void AboutTest::copyright_data() {
  QTest::addColumn<QDate>("today");
  QTest::addColumn<QString>("line");
  QTest::newRow("2025") << QDate(2025, 6, 1) << QStringLiteral("© 2025 " QUORBIT_AUTHOR);
  QTest::newRow("last day of 1999")
      << QDate(1999, 12, 31) << QStringLiteral("© 1999 " QUORBIT_AUTHOR);
}

void AboutTest::copyright() {
  QFETCH(QDate, today);
  QFETCH(QString, line);
  About about(QStringLiteral("1.2"), fixed(today));
  QCOMPARE(about.outlets().copyright->text(), QStringLiteral("©"));  // the interface file's
  about.view()->show();
  QCOMPARE(about.outlets().copyright->text(), line);
}

void AboutTest::new_year_on_the_next_showing() {
  QDate today(2025, 12, 31);
  About about(QStringLiteral("1.2"), [&today] { return today; });
  about.view()->show();
  QCOMPARE(about.outlets().copyright->text(), QStringLiteral("© 2025 " QUORBIT_AUTHOR));
  about.view()->hide();
  // The clock lambda holds this variable by reference, so the date changes under the same
  // controller. A year kept from construction or from the first showing would still read 2025
  // below.
  today = QDate(2026, 1, 1);
  about.view()->show();
  QCOMPARE(about.outlets().copyright->text(), QStringLiteral("© 2026 " QUORBIT_AUTHOR));
}

void AboutTest::version_data() {
  QTest::addColumn<std::optional<QString>>("short_version");
  QTest::addColumn<QString>("line");
  QTest::newRow("2.0.1") << std::optional<QString>("2.0.1") << QStringLiteral("Version 2.0.1");
  QTest::newRow("none") << std::optional<QString>() << QStringLiteral("Version");
  // An absent and an empty version share one result: the bare word with no trailing space.
  QTest::newRow("empty") << std::optional<QString>("") << QStringLiteral("Version");
}

void AboutTest::version() {
  QFETCH(std::optional<QString>, short_version);
  QFETCH(QString, line);
  About about(short_version, fixed(QDate(2025, 1, 1)));
  // In the rows without a version this tells a label that was rewritten from one that was left
  // alone.
  about.outlets().version->setText(QStringLiteral("left over"));
  about.view()->show();
  QCOMPARE(about.outlets().version->text(), line);
}

void AboutTest::version_of_the_build() {
  About about;
  about.view()->show();
  QCOMPARE(about.outlets().version->text(), QStringLiteral("Version " QUORBIT_VERSION));
  QVERIFY(about.outlets().copyright->text().startsWith(
      QStringLiteral("© ") + QString::number(QDate::currentDate().year())));
}

void AboutTest::names_the_licence() {
  About about(QStringLiteral("1.2"), fixed(QDate(2025, 1, 1)));
  about.view()->show();
  auto* licence = about.view()->findChild<QLabel*>("license");
  QVERIFY(licence);
  QVERIFY(licence->isVisible());
  QCOMPARE(
      licence->text(),
      QStringLiteral("Free software under the GNU GPL, version 3 or later (GPL-3.0-or-later)"));
}

void AboutTest::close_button_closes_the_window() {
  auto* about = new About(QStringLiteral("1.2"), fixed(QDate(2025, 1, 1)));
  QPointer<About> controller(about);
  QPointer<QWidget> window(about->view());
  // The window's destruction schedules the controller's, hence the heap allocation; the QPointers
  // turn null as each object dies.
  QObject::connect(window, &QObject::destroyed, about, &QObject::deleteLater);
  window->show();
  auto* close = window->findChild<QPushButton*>("close_button");
  QVERIFY(close);
  QTest::mouseClick(close, Qt::LeftButton);
  // The window may be deleted during the click or later by the event loop, so gone or hidden both
  // pass here. The QTRY checks then process events until the deferred deletions have run.
  QVERIFY(!window || !window->isVisible());
  QTRY_VERIFY(!window);
  QTRY_VERIFY(!controller);
}
