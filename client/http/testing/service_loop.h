#pragma once

// Runs the Qt event loop of a benchmark against the fake REST service
// until a condition holds, a minute at most, reading the service's request
// lines as they come: unread, they fill its pipe and it stops answering.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "src/nyxengine/testing/rest_service_fixture.h"

template <typename Done>
void runServiceLoopUntil(rtcimp::testing::RestServiceFixture* service, Done done) {
  QTimer limit;
  limit.setSingleShot(true);
  limit.start(60000);
  while (!done() && limit.isActive()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (service->HasRequest(0)) {
    }
  }
}
