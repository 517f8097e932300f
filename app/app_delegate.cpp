// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/app_delegate.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <utility>

#if QT_CONFIG(xcb) && __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#endif

#include "app/about.h"
#include "app/app_mover.h"
#include "platform/defaults.h"
#include "platform/secure_store.h"
#include "platform/termination_signals.h"
#include "settings/settings_store.h"
#include "ui/action_gate.h"
#include "ui/history.h"
#include "ui/tools.h"
#include "ui/view_controller.h"

namespace {

// A window without the menu bar still answers the menu's keys, so Quit, Tools, History and About
// work from whichever window has the focus, also once the main window is closed. The
// keys are the main window's own, as its interface file gives them.
void add_menu_shortcuts(QWidget* window, AppDelegate& delegate) {
  const QMainWindow* main_window =
      delegate.view_controller() ? delegate.view_controller()->view() : nullptr;
  if (!main_window) return;
  const auto add = [&](const char* name) -> QAction* {
    const auto* menu_action = main_window->findChild<QAction*>(QString::fromLatin1(name));
    if (!menu_action) return nullptr;
    auto* action = new QAction(menu_action->text(), window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(menu_action->shortcuts());
    window->addAction(action);
    return action;
  };
  if (QAction* action = add("quit_action"))
    QObject::connect(action, &QAction::triggered, &delegate, &AppDelegate::quit,
                     Qt::QueuedConnection);
  if (QAction* action = add("tools_action"))
    QObject::connect(action, &QAction::triggered, &delegate, &AppDelegate::show_tools);
  if (QAction* action = add("history_action"))
    QObject::connect(action, &QAction::triggered, &delegate, &AppDelegate::show_history);
  if (QAction* action = add("about_action"))
    QObject::connect(action, &QAction::triggered, &delegate, &AppDelegate::show_about);
}

// Brings a window to the front, creating its controller the first time.
template <typename Controller>
void present(QPointer<Controller>& controller, AppDelegate& delegate) {
  if (!controller || !controller->view()) {
    delete controller.data();
    controller = new Controller();
    // The controller lives as long as its top-level window.
    QObject::connect(controller->view(), &QObject::destroyed, controller.data(),
                     &QObject::deleteLater);
    add_menu_shortcuts(controller->view(), delegate);
  }
  QWidget* window = controller->view();
  window->show();
  window->raise();
  window->activateWindow();
}

// Sends whatever the app has drawn to the display server and waits until the server has
// taken it. Qt's X connection writes its requests only when its buffer fills or the event
// loop goes idle, so work started in the meantime (a helper process, the first commands)
// would come before the frame a person sees.
void send_frame_to_screen() {
#if QT_CONFIG(xcb) && __has_include(<xcb/xcb.h>)
  const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr)
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
#endif
}

// Calls `then` once: when the window has been painted while exposed and that frame is on
// the screen, or after `latest` if the window is not shown by then (on another workspace,
// say). A paint alone is not enough: the widgets may be painted into the back buffer before
// the window is exposed, and the frame then reaches the screen only with the expose.
class AfterFirstFrame : public QObject {
 public:
  AfterFirstFrame(QWidget* window, std::chrono::milliseconds latest, std::function<void()> then,
                  QObject* parent)
      : QObject(parent), window_(window), handle_(window->windowHandle()), then_(std::move(then)) {
    window->installEventFilter(this);
    if (handle_) handle_->installEventFilter(this);
    QTimer::singleShot(latest, this, &AfterFirstFrame::fire);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Paint) painted_ = true;
    if ((event->type() == QEvent::Paint || event->type() == QEvent::Expose) && painted_ &&
        handle_ && handle_->isExposed() && !scheduled_) {
      scheduled_ = true;
      // The expose's own paint and flush finish in this turn; the next one finds them done.
      QTimer::singleShot(0, this, [this] {
        send_frame_to_screen();
        fire();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void fire() {
    if (!then_) return;
    if (window_) window_->removeEventFilter(this);
    if (handle_) handle_->removeEventFilter(this);
    const std::function<void()> then = std::exchange(then_, {});
    deleteLater();
    then();
  }

  QPointer<QWidget> window_;
  QPointer<QWindow> handle_;
  std::function<void()> then_;
  bool painted_ = false;
  bool scheduled_ = false;
};

}  // namespace

AppDelegate::AppDelegate(QObject* parent, MoverMaker make_mover)
    : QObject(parent), make_mover_(std::move(make_mover)) {
  if (!make_mover_)
    make_mover_ = [](std::function<void()> end) { return std::make_unique<AppMover>(end); };
  QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
  connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
  connect(&ActionGate::shared(), &ActionGate::busy_changed, this, [this](bool busy) {
    if (!busy && quit_pending_)
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
  });
  connect(new TerminationSignals(this), &TerminationSignals::quit_requested, this,
          &AppDelegate::quit);
}

void AppDelegate::quit() {
  // An alert waiting for a person would hold the quit for as long as nobody answers, and
  // a logout waits for no one: it goes as if dismissed with its escape button.
  if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  ActionGate& gate = ActionGate::shared();
  if (gate.busy()) {
    quit_pending_ = true;
    gate.stop();
    return;
  }
  QCoreApplication::quit();
}

void AppDelegate::end_for_moved_copy() {
  moved_away_ = true;
  quit();
}

AppDelegate::~AppDelegate() {
  mover_.reset();
  delete tools_.data();
  delete about_.data();
  delete history_.data();
  delete view_controller_;
}

void AppDelegate::start(ViewController* controller) {
  view_controller_ = controller ? controller : new ViewController();
  QMainWindow* window = view_controller_->view();
  window->setAttribute(Qt::WA_QuitOnClose);
  if (auto* action = window->findChild<QAction*>("about_action"))
    connect(action, &QAction::triggered, this, &AppDelegate::show_about);
  if (auto* action = window->findChild<QAction*>("tools_action"))
    connect(action, &QAction::triggered, this, &AppDelegate::show_tools);
  if (auto* action = window->findChild<QAction*>("history_action"))
    connect(action, &QAction::triggered, this, &AppDelegate::show_history);
  if (auto* action = window->findChild<QAction*>("quit_action"))
    connect(action, &QAction::triggered, this, &AppDelegate::quit, Qt::QueuedConnection);
  // The window shows at once in its stored state; what needs the network or the secret
  // store runs once it is on screen. Started any sooner, the secret store's libraries, the
  // bus connection and the first commands would come before the first frame, delaying it
  // and adding their memory to the window's.
  view_controller_->viewDidLoad();
  window->show();
  new AfterFirstFrame(
      window, std::chrono::seconds(1), [this] { applicationDidFinishLaunching(); }, this);
}

void AppDelegate::applicationDidFinishLaunching() {
  if (view_controller_) view_controller_->viewDidAppear();
  // After a move the moved copy runs, and this one ends for it.
  mover_ = make_mover_([this] { end_for_moved_copy(); });
  mover_->move_to_applications();
}

void AppDelegate::applicationWillTerminate() {
  // The password field may still hold an edit that never lost focus.
  if (view_controller_) view_controller_->save_password();
  // A secret-store read still waiting (an unlock prompt nobody answered) ends here rather
  // than staying suspended, with the helper process it waits for, past the event loop.
  secure_store().end_waits();
  // The tools window's hostname is kept for as long as the app runs; after a move it runs
  // on in the moved copy, whose tools window still shows it.
  if (!moved_away_) Defaults::standard().remove(keys::hostname_tools);
}

void AppDelegate::show_tools() { present(tools_, *this); }

void AppDelegate::show_about() { present(about_, *this); }

void AppDelegate::show_history() { present(history_, *this); }
