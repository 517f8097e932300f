// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// The application's life: which windows keep it running and what a normal quit tidies.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <optional>

#include "app/app_delegate.h"
#include "platform/defaults.h"
#include "platform/secure_store.h"
#include "probe/status_probes.h"
#include "settings/settings_store.h"
#include "test_env.h"
#include "ui/view_controller.h"

namespace {

// How many lines the runner had been given when the window was first painted.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(const ScriptedRunner& runner) : runner_(runner) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !lines_before) lines_before = runner_.ran.size();
    return QObject::eventFilter(watched, event);
  }
  std::optional<qsizetype> lines_before;

 private:
  const ScriptedRunner& runner_;
};

}  // namespace

class AppDelegateTests : public QObject {
  Q_OBJECT
 public:
  static void initMain() { test_env::isolate(); }

 private slots:
  void initTestCase() { set_secure_store(&store_); }
  void tools_window_keeps_the_app_running();
  void normal_quit_removes_only_the_tools_hostname();
  void history_opens_from_the_window_menu();
  void launch_work_waits_for_the_first_frame();
  void launch_work_runs_for_a_window_never_drawn();

 private:
  MemorySecureStore store_;
};

void AppDelegateTests::tools_window_keeps_the_app_running() {
  Defaults::standard().set_boolean(keys::supress, true);
  AppDelegate delegate;
  delegate.start(new ViewController(std::make_unique<ScriptedRunner>()));
  QMainWindow* main_window = delegate.view_controller()->view();
  QVERIFY(main_window->isVisible());
  main_window->findChild<QAction*>("tools_action")->trigger();
  main_window->findChild<QAction*>("about_action")->trigger();
  const QWidgetList windows = QApplication::topLevelWidgets();
  QWidget* tools = nullptr;
  QWidget* about = nullptr;
  for (QWidget* window : windows) {
    if (window == main_window || !window->isVisible()) continue;
    (tools ? about : tools) = window;
  }
  QVERIFY(tools && about);

  // Quitting on the last window is decided inside the main loop, so the closes run there.
  bool running_after_two_closes = false;
  QTimer::singleShot(0, [&] {
    main_window->close();
    tools->close();
  });
  QTimer::singleShot(50, [&] {
    running_after_two_closes = true;
    about->close();
  });
  QTimer::singleShot(10000, [] { QCoreApplication::exit(1); });
  QCOMPARE(QApplication::exec(), 0);
  QVERIFY(running_after_two_closes);
}

void AppDelegateTests::normal_quit_removes_only_the_tools_hostname() {
  Defaults& defaults = Defaults::standard();
  defaults.set_string(keys::hostname_tools, "example.org");
  defaults.set_string(keys::hostname, "home.example.net");
  defaults.set_boolean(keys::supress, true);
  AppDelegate delegate;
  delegate.applicationWillTerminate();
  QVERIFY(!defaults.contains(keys::hostname_tools));
  QCOMPARE(defaults.string(keys::hostname), QStringLiteral("home.example.net"));
  QVERIFY(defaults.boolean(keys::supress));
}

void AppDelegateTests::history_opens_from_the_window_menu() {
  Defaults::standard().set_boolean(keys::supress, true);
  AppDelegate delegate;
  delegate.start(new ViewController(std::make_unique<ScriptedRunner>()));
  QMainWindow* main_window = delegate.view_controller()->view();
  auto* window_menu = main_window->findChild<QMenu*>("window_menu");
  QVERIFY(window_menu);
  QAction* history_action = nullptr;
  for (QAction* action : window_menu->actions())
    if (action->text() == "History") history_action = action;
  QVERIFY(history_action);
  QCOMPARE(history_action->shortcut(), QKeySequence("Ctrl+Y"));
  history_action->trigger();
  QWidget* history = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window != main_window && window->isVisible()) history = window;
  QVERIFY(history);
  QCOMPARE(history->windowTitle(), QString("History"));
  // Its own key works from the history window too, like the menu's other keys.
  auto* own = history->findChild<QAction*>("history_action");
  QVERIFY(own);
  QCOMPARE(own->shortcut(), QKeySequence("Ctrl+Y"));
  history->close();
  main_window->close();
}

// The secret store, the status checks and the move offer start once the first frame is
// drawn, so that none of them delays it.
void AppDelegateTests::launch_work_waits_for_the_first_frame() {
  Defaults::standard().set_boolean(keys::supress, true);
  auto runner = std::make_unique<ScriptedRunner>();
  const ScriptedRunner& lines = *runner;
  FirstPaint first_paint(lines);
  AppDelegate delegate;
  auto* controller = new ViewController(std::move(runner));
  controller->view()->installEventFilter(&first_paint);
  delegate.start(controller);
  QTRY_VERIFY(!lines.ran.isEmpty());
  QCOMPARE(first_paint.lines_before, std::optional<qsizetype>(0));
  controller->view()->close();
}

// A window that is never drawn (shown on another workspace, say) still gets its launch work.
void AppDelegateTests::launch_work_runs_for_a_window_never_drawn() {
  Defaults::standard().set_boolean(keys::supress, true);
  auto runner = std::make_unique<ScriptedRunner>();
  const ScriptedRunner& lines = *runner;
  AppDelegate delegate;
  auto* controller = new ViewController(std::move(runner));
  delegate.start(controller);
  // Hidden before the event loop could draw it.
  controller->view()->hide();
  QTRY_VERIFY_WITH_TIMEOUT(!lines.ran.isEmpty(), 5000);
}

QTEST_MAIN(AppDelegateTests)
#include "app_delegate_tests.moc"
