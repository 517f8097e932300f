#include "app/about.h"

About::About(QObject* parent) : QObject(parent), view_(new QWidget) {
  view_->setAttribute(Qt::WA_DeleteOnClose);
}

About::~About() { delete view_; }
