#include "ui/tools.h"

Tools::Tools(QObject* parent) : QObject(parent), view_(new QWidget) {
  view_->setAttribute(Qt::WA_DeleteOnClose);
}

Tools::~Tools() { delete view_; }
