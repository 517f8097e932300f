// SPDX-FileCopyrightText: 2026 Velmora
//
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/action_gate.h"

#include <QEvent>

#include "exec/command_runner.h"

ActionGate& ActionGate::shared() {
  static ActionGate gate;
  return gate;
}

ActionGate::Hold::Hold(ActionGate& gate, QObject* holder, CommandRunner& runner) : gate_(gate) {
  Q_ASSERT(!gate_.holder_);
  gate_.holder_ = holder;
  gate_.runner_ = &runner;
  gate_.stopping_ = false;
  // A stop belongs to the action it ended; this one starts with its runs allowed.
  runner.allow_runs();
  emit gate_.busy_changed(true);
}

ActionGate::Hold::~Hold() {
  if (gate_.runner_) gate_.runner_->allow_runs();
  gate_.holder_ = nullptr;
  gate_.runner_ = nullptr;
  gate_.stopping_ = false;
  emit gate_.busy_changed(false);
}

void ActionGate::runner_gone(CommandRunner& runner) {
  if (runner_ != &runner) return;
  stop();
  runner_ = nullptr;
}

void ActionGate::stop() {
  if (!runner_) return;
  stopping_ = true;
  runner_->stop();
  emit stopped();
}

DeferredClose::DeferredClose(QWidget* window, QObject* holder)
    : QObject(holder), window_(window), holder_(holder) {
  window->installEventFilter(this);
  connect(&ActionGate::shared(), &ActionGate::busy_changed, this, [this](bool busy) {
    if (busy || !pending_) return;
    pending_ = false;
    if (window_) QMetaObject::invokeMethod(window_, &QWidget::close, Qt::QueuedConnection);
  });
}

bool DeferredClose::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close &&
      ActionGate::shared().holder() == holder_) {
    pending_ = true;
    ActionGate::shared().stop();
    event->ignore();
    return true;
  }
  return QObject::eventFilter(watched, event);
}
