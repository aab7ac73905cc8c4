#pragma once

#include <functional>

#include "webrtc/base/physicalsocketserver.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace rtc {

// A thread object of the test's own over a physical socket server, the
// calling thread's current Thread while it lives: what the code under test
// posts "to the current thread", and the socket events of its sockets, run
// when the test pumps.
class TestThread {
 public:
  TestThread() = default;
  TestThread(const TestThread&) = delete;
  TestThread& operator=(const TestThread&) = delete;

  PhysicalSocketServer* ss() { return &ss_; }
  Thread* thread() { return &thread_; }

  // Runs messages and socket events until |done| holds; false after
  // |timeout_ms| of real time (the fake clock may stand still meanwhile).
  bool PumpUntil(const std::function<bool()>& done, int timeout_ms = 5000) {
    const uint32_t deadline = SystemTickMs() + static_cast<uint32_t>(timeout_ms);
    while (!done()) {
      if (static_cast<int32_t>(SystemTickMs() - deadline) > 0)
        return false;
      thread_.ProcessMessages(0);
      if (!done())
        ss_.Wait(5, true);
    }
    return true;
  }

  // A few short rounds, to see that something does not happen.
  void PumpBriefly() {
    for (int i = 0; i < 10; ++i) {
      thread_.ProcessMessages(0);
      ss_.Wait(2, true);
    }
  }

 private:
  PhysicalSocketServer ss_;
  AutoThread thread_{&ss_};
  ScopedCurrentThread current_{&thread_};
};

}  // namespace rtc
