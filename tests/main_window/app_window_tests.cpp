// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The app's windows as a whole: the menu's keys from every window, and windows that the
// accessibility bus announces as windows.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include "app/app_delegate.h"
#include "platform/defaults.h"
#include "platform/secure_store.h"
#include "probe/status_probes.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"

namespace {

// The top-level window with that object name that is on screen, if any.
QWidget* shown_window(const QString& name) {
  // The visibility check matters because topLevelWidgets() also lists hidden windows, so a closed
  // window whose object still exists would otherwise count as open.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->objectName() == name && window->isVisible()) return window;
  // Null doubles as "not on screen", which lets the tests poll this function as a condition while
  // a window opens or closes.
  return nullptr;
}

// Opens all three windows the way the menu does.
QMainWindow* open_all(AppDelegate& delegate) {
  delegate.start(new ViewController(std::make_unique<ScriptedRunner>()));
  QMainWindow* main_window = delegate.view_controller()->view();
  // The actions are found by object name and triggered directly, so no shortcut is involved in
  // reaching the starting state of the key tests.
  main_window->findChild<QAction*>("tools_action")->trigger();
  main_window->findChild<QAction*>("about_action")->trigger();
  return main_window;
}

// The main window is returned as passed in, even when it is closed; the other names go through
// shown_window() and give null unless that window is visible.
QWidget* window_named(const QString& name, QMainWindow* main_window) {
  return name == QLatin1String("MainWindow") ? main_window : shown_window(name);
}

// Returns a bool rather than using QVERIFY, which would only return from this helper and let the
// calling test go on.
bool press_in(QWidget* window, const QKeySequence& keys) {
  window->activateWindow();
  // Shortcuts are matched against the active window, so keys sent before activation could go
  // unanswered; on a timeout nothing is pressed.
  if (!QTest::qWaitForWindowActive(window)) return false;
  QTest::keySequence(window, keys);
  return true;
}

}  // namespace

// Drives the three windows through a real AppDelegate. Every test builds its own delegate and
// calls open_all(), so a row starts with all windows shown and then closes what it does not want.
// The store and the setting made in initTestCase() are shared by all rows.
class AppWindowTests : public QObject {
  Q_OBJECT
 public:
  // QTEST_MAIN calls this before it creates the QApplication, so the isolation is in place before
  // any application code runs.
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase() {
    set_secure_store(&store_);
    Defaults::standard().set_boolean(keys::supress, true);
  }

  void keys_open_windows_data();
  void keys_open_windows();
  void quit_key_data();
  void quit_key();
  void windows_are_windows_data();
  void windows_are_windows();

 private:
  // A member rather than a local, so that it outlives the delegates the tests create on their
  // stacks.
  MemorySecureStore store_;
};

void AppWindowTests::keys_open_windows_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<bool>("main_closed");
  QTest::addColumn<QKeySequence>("keys");
  QTest::addColumn<QString>("opens");
  const QKeySequence tools(QStringLiteral("Ctrl+T"));
  const QKeySequence about(QStringLiteral("F1"));

  QTest::newRow("Tools from the main window") << "MainWindow" << false << tools << "Tools";
  QTest::newRow("Tools from About") << "About" << false << tools << "Tools";
  QTest::newRow("About from the main window") << "MainWindow" << false << about << "About";
  QTest::newRow("About from Tools") << "Tools" << false << about << "About";
  // With the main window closed, the key has to work from a window that can no longer lean on it.
  QTest::newRow("About from Tools, main window closed") << "Tools" << true << about << "About";
  QTest::newRow("Tools from About, main window closed") << "About" << true << tools << "Tools";
}

// Takes "Tools from About, main window closed" as follows: the main window closes, Tools closes,
// Ctrl+T goes to About, and Tools must be visible again.
void AppWindowTests::keys_open_windows() {
  QFETCH(QString, from);
  QFETCH(bool, main_closed);
  QFETCH(QKeySequence, keys);
  QFETCH(QString, opens);
  AppDelegate delegate;
  QMainWindow* main_window = open_all(delegate);
  if (main_closed) main_window->close();
  QWidget* source = window_named(from, main_window);
  QVERIFY(source);
  QWidget* target = shown_window(opens);
  QVERIFY(target);
  target->close();
  // The target must be seen gone first; otherwise the last check could pass on the window
  // open_all() had shown.
  QTRY_VERIFY(!shown_window(opens));

  QVERIFY(press_in(source, keys));
  QTRY_VERIFY(shown_window(opens));
}

void AppWindowTests::quit_key_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<bool>("others_closed");  // only `from` is left open
  QTest::addColumn<QKeySequence>("keys");
  const QKeySequence quit(QStringLiteral("Ctrl+Q"));
  QTest::newRow("main window") << "MainWindow" << false << quit;
  QTest::newRow("Tools") << "Tools" << false << quit;
  QTest::newRow("About") << "About" << false << quit;
  QTest::newRow("Tools, the last window") << "Tools" << true << quit;
  QTest::newRow("About, the last window") << "About" << true << quit;
  // Closing the last window quits as well, from the keyboard too.
  QTest::newRow("Escape in About, the last window")
      << "About" << true << QKeySequence(Qt::Key_Escape);
}

void AppWindowTests::quit_key() {
  QFETCH(QString, from);
  QFETCH(bool, others_closed);
  QFETCH(QKeySequence, keys);
  AppDelegate delegate;
  QMainWindow* main_window = open_all(delegate);
  QWidget* source = window_named(from, main_window);
  QVERIFY(source);
  // For "About" this closes the main window and Tools before the loop starts, leaving About as the
  // last window. The lookups rely on open_all() having just shown all three.
  if (others_closed)
    for (const QString other : {"MainWindow", "Tools", "About"})
      if (other != from) window_named(other, main_window)->close();

  // Quitting ends the main loop; only a loop that runs can be ended.
  bool pressed = false;
  // Fires once exec() is running. The reference to the local is sound because exec() returns
  // before the function ends.
  QTimer::singleShot(0, [&] { pressed = press_in(source, keys); });
  // If the key does not quit, this ends the loop with code 1, so the comparison below fails
  // instead of the test hanging.
  QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
  QCOMPARE(QApplication::exec(), 0);
  // Rules out a loop that ended with 0 without the key having been sent.
  QVERIFY(pressed);
}

void AppWindowTests::windows_are_windows_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("title");
  QTest::newRow("main window") << "MainWindow"
                               << "Quorbit";
  QTest::newRow("Tools") << "Tools"
                         << "Network Tools";
  QTest::newRow("About") << "About"
                         << "About Quorbit";
}

void AppWindowTests::windows_are_windows() {
  QFETCH(QString, name);
  QFETCH(QString, title);
  AppDelegate delegate;
  // open_all() runs as an argument, so the windows are already shown when window_named() looks for
  // one.
  QWidget* window = window_named(name, open_all(delegate));
  QVERIFY(window);
  QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(window);
  QVERIFY(interface);
  // A parentless plain widget is a "filler" to screen readers; a window is announced
  // by its role and title.
  const QAccessible::Role role = interface->role();
  // Either role passes, and a failure prints the role's number.
  QVERIFY2(role == QAccessible::Window || role == QAccessible::Dialog,
           qPrintable(QString::number(role)));
  QCOMPARE(interface->text(QAccessible::Name), title);
}

QTEST_MAIN(AppWindowTests)
#include "app_window_tests.moc"
