#include "alert_recorder.h"

AlertRecorder::AlertRecorder() { set_alert_presenter(this); }

AlertRecorder::~AlertRecorder() { set_alert_presenter(nullptr); }

AlertResponse AlertRecorder::present(const AlertSpec& spec) {
  shown << spec;
  return answers.isEmpty() ? AlertResponse{} : answers.takeFirst();
}
