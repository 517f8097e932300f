// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// Owns the main window for the life of the app, runs the launch-time move offer and
// tidies up on a normal quit (not when a moved copy takes over).
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class About;
class AppMover;
class History;
class Tools;
class ViewController;

class AppDelegate : public QObject {
  Q_OBJECT
 public:
  // Makes the launch's move offer, given what ends this copy for the moved one.
  using MoverMaker = std::function<std::unique_ptr<AppMover>(std::function<void()> end)>;

  // Without a maker the offer is made for the running bundle; tests hand in their own.
  explicit AppDelegate(QObject* parent = nullptr, MoverMaker make_mover = {});
  ~AppDelegate() override;

  // Loads and shows the main window, then runs the launch hook once its first frame is drawn.
  // Tests hand in a controller over a scripted runner; it becomes the delegate's.
  void start(ViewController* controller = nullptr);
  ViewController* view_controller() const { return view_controller_; }

  // The app quits when its last window closes; the tools and About windows count.
  static bool applicationShouldTerminateAfterLastWindowClosed() { return true; }
  void applicationDidFinishLaunching();
  void applicationWillTerminate();

  void show_tools();
  void show_about();
  void show_history();
  // Quits the normal way. A command that runs is ended first, and the app quits once its
  // action has wound up, so no child outlives it.
  void quit();
  // Ends this copy once the moved copy runs: quits as quit() does, but without the clean-up
  // of a normal quit, which would remove what the moved copy goes on using.
  void end_for_moved_copy();

 private:
  ViewController* view_controller_ = nullptr;
  QPointer<Tools> tools_;
  QPointer<About> about_;
  QPointer<History> history_;
  bool quit_pending_ = false;
  // The app runs on in a moved copy.
  bool moved_away_ = false;
  MoverMaker make_mover_;
  std::unique_ptr<AppMover> mover_;
};
