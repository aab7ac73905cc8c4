#pragma once

// For tests of capturers: the fixture with the SDK's threads and a media
// thread, and the settling of the SDK thread.
//
// The capturer base posts its state changes to the SDK thread,
// and a capturer destroyed on another thread while one of them is being
// delivered races with the delivery. Tests let the SDK thread deliver what
// is queued before they let a capturer go.

#include <memory>

#include "nyx/nyx_fake_video_capturer.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "webrtc/base/event.h"
#include "webrtc/base/messagehandler.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace testing {

// Posts a marker behind everything queued for the SDK thread and waits
// until it has been handled: what was queued before has been delivered.
inline void SettleSdkThread() {
  struct Marker : public rtc::MessageHandler {
    rtc::Event handled{false, false};
    void OnMessage(rtc::Message*) override { handled.Set(); }
  } marker;
  GetSdkThread()->Post(&marker);
  marker.handled.Wait(rtc::Event::kForever);
}

inline void SettleAndDestroy(vexo::nyx::FakeVideoCapturer* capturer) {
  SettleSdkThread();
  vexo::nyx::FakeVideoCapturer::Destroy(capturer);
}

// The test thread is the SDK's main thread; a thread of its own plays the
// media layer that starts and stops the capturers.
class MediaThreadTest : public rtcbase::testing::RtThreadLayerTest {
 protected:
  void SetUp() override {
    RtThreadLayerTest::SetUp();
    rtcbase::InitNyxBase();
    media_.reset(new rtc::Thread());
    media_->SetName("media", nullptr);
    media_->Start();
  }
  void TearDown() override {
    media_->Stop();
    media_.reset();
    RtThreadLayerTest::TearDown();
  }

  std::unique_ptr<rtc::Thread> media_;
};

}  // namespace testing
}  // namespace rtcimp
