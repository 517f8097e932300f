// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

// One action at a time across every window of the app. An action holds the gate while it
// runs; input meant to start another action meanwhile is dropped, never queued.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

class CommandRunner;

class ActionGate : public QObject {
  Q_OBJECT
 public:
  static ActionGate& shared();

  bool busy() const { return holder_ != nullptr; }
  // True from a stop() until the action has ended: the action then ends quietly, without
  // further commands or alerts.
  bool stopping() const { return stopping_; }
  // The window controller whose action holds the gate, or null.
  QObject* holder() const { return holder_; }

  // Held for the life of an action, from its first line. The runner is the one whose
  // command a stop() ends; from a stop() until the hold ends, every run the action still
  // asks of it returns Stopped at once.
  class Hold {
   public:
    Hold(ActionGate& gate, QObject* holder, CommandRunner& runner);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    ActionGate& gate_;
  };

  // A runner's owner goes while its action may still wind up: the action is stopped and
  // its end no longer reaches the runner.
  void runner_gone(CommandRunner& runner);

  // Ends the running command at once, and with it the action: no later command of the
  // action starts, also none that would follow an alert still on screen.
  void stop();

 signals:
  void busy_changed(bool busy);
  // A stop() was asked for: an action waiting for something other than a command ends too.
  void stopped();

 private:
  QObject* holder_ = nullptr;
  CommandRunner* runner_ = nullptr;
  bool stopping_ = false;
};

// Puts off closing a window while its controller's action runs: the command is stopped at
// once, and the window closes when the action has wound up, so no action judges half an
// answer and no controller goes while its action still needs it.
class DeferredClose : public QObject {
 public:
  DeferredClose(QWidget* window, QObject* holder);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> window_;
  QObject* holder_;
  bool pending_ = false;
};
