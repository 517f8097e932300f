#include "ui/action_gate.h"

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
  emit gate_.busy_changed(true);
}

ActionGate::Hold::~Hold() {
  gate_.holder_ = nullptr;
  gate_.runner_ = nullptr;
  gate_.stopping_ = false;
  emit gate_.busy_changed(false);
}

void ActionGate::stop() {
  if (!runner_) return;
  stopping_ = true;
  runner_->stop();
}
