#pragma once

// Holds a thread that feeds frames at a chosen frame until the test
// thread's step there (a detach, a deletion) has returned, so that what
// reached each renderer before and after the step is exact however the two
// threads are scheduled.

#include "src/nyxbase/testing/rtthread_fixture.h"
#include "webrtc/base/event.h"

namespace rtcimp {
namespace testing {

class FrameCheckpoint {
 public:
  // On the feeding thread, before the chosen frame; false when the step
  // never came.
  bool Arrive() {
    arrived_.Set();
    return stepped_.Wait(rtcbase::testing::kTimeoutMs);
  }

  // On the test thread: waits for the feeder to arrive, takes |step| and
  // lets the feeder go on; false, without the step, when it never arrived.
  template <class Step>
  bool Take(Step step) {
    if (!arrived_.Wait(rtcbase::testing::kTimeoutMs))
      return false;
    step();
    stepped_.Set();
    return true;
  }

 private:
  rtc::Event arrived_{false, false};
  rtc::Event stepped_{false, false};
};

}  // namespace testing
}  // namespace rtcimp
