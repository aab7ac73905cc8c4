#pragma once

// A pop-up time-out that fires only when the test says so, and remembers
// every start.

#include <QList>

#include "mainwindow/widgets/popup_timer.h"

class ManualPopupTimer : public PopupTimer {
 public:
  void start(int ms) override {
    starts << ms;
    active_ = true;
  }
  void stop() override { active_ = false; }
  bool isActive() const override { return active_; }

  // Fires like the real timer: once, then inactive.
  void fire() {
    active_ = false;
    Q_EMIT timeout();
  }

  QList<int> starts;

 private:
  bool active_ = false;
};
