#pragma once

// Runs the calling thread's Qt events until |done| holds, within a bound
// of |limitMs| of waiting for other threads or processes; whether it held.

#include <string>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include "gtest/gtest.h"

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

// A value as a failed wait shows it, a text in UTF-8.
inline std::string waitedValue(const QString& value) {
  return '"' + value.toStdString() + '"';
}
template <typename T>
std::string waitedValue(const T& value) {
  return testing::PrintToString(value);
}

// waitFor until |actual()| equals |expected|, for ASSERT_TRUE/EXPECT_TRUE:
// a failure shows the value last seen beside the one waited for.
template <typename F, typename T>
testing::AssertionResult waitForEqual(F actual,
                                      const T& expected,
                                      int limitMs = 5000) {
  if (waitFor([&] { return actual() == expected; }, limitMs))
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "after " << limitMs << " ms still " << waitedValue(actual())
         << ", waited for " << waitedValue(expected);
}
