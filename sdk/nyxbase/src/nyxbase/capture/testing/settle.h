#pragma once

// For tests: the capturer base posts its state changes to the SDK thread,
// and a capturer destroyed on another thread while one of them is being
// delivered races with the delivery. Tests let the SDK thread deliver what
// is queued before they let a capturer go.

#include "nyx/nyx_fake_video_capturer.h"
#include "src/nyxbase/rtthread.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace testing {

// The first call wakes the thread; it delivers what is queued before it
// answers the second.
inline void SettleSdkThread() {
  rtc::Thread* sdk = GetSdkThread();
  sdk->Invoke<void>([] {});
  sdk->Invoke<void>([] {});
}

inline void SettleAndDestroy(vexo::nyx::FakeVideoCapturer* capturer) {
  SettleSdkThread();
  vexo::nyx::FakeVideoCapturer::Destroy(capturer);
}

}  // namespace testing
}  // namespace rtcimp
