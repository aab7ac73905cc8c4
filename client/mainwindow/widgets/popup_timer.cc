/*
 * Hands PopupTimer's calls to a QTimer it owns as its child and passes that timer's timeout on as
 * its own signal.
 */
#include "mainwindow/widgets/popup_timer.h"

#include <QTimer>

QtPopupTimer::QtPopupTimer(QObject* parent) : PopupTimer(parent), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &PopupTimer::timeout);
}

void QtPopupTimer::start(int ms) {
  timer_->start(ms);
}

void QtPopupTimer::stop() {
  timer_->stop();
}

bool QtPopupTimer::isActive() const {
  return timer_->isActive();
}
