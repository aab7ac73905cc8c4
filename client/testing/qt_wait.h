#pragma once

// Runs the calling thread's Qt events until |done| holds, within a bound
// of |limitMs| of waiting for other threads or processes; whether it held.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

template <typename F>
bool waitFor(F done, int limitMs = 5000, int stepMs = 5) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < limitMs) {
    QEventLoop loop;
    QTimer::singleShot(stepMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return done();
}
