#pragma once

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/thread.h"

namespace rtc {

// Makes |thread| the calling thread's Thread for a scope. The test program's
// main thread is adopted (a host-loop thread nobody pumps), so work that a
// test posts "to the current thread" must land on a loop the test runs.
class ScopedCurrentThread {
 public:
  explicit ScopedCurrentThread(Thread* thread)
      : previous_(ThreadManager::Instance()->CurrentThread()) {
    ThreadManager::Instance()->SetCurrentThread(thread);
  }
  ~ScopedCurrentThread() {
    ThreadManager::Instance()->SetCurrentThread(previous_);
  }

 private:
  Thread* const previous_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ScopedCurrentThread);
};

}  // namespace rtc
