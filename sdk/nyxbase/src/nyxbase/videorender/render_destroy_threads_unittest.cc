// Renders destroyed on the application's thread while a track's thread is
// handing a frame to them: the ThreadSanitizer and AddressSanitizer builds
// run this.

#include <stdint.h>

#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "src/nyxbase/videorender/testing/fake_video_track.h"
#include "src/nyxbase/videorender/videorenderimp.h"
#include "src/nyxbase/videorender/videorenderproxy.h"
#include "webrtc/base/event.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_render/video_render_defines.h"

namespace rtcimp {
namespace {

using rtcbase::testing::kTimeoutMs;

// The render module's input of both renders of a round. A frame into the
// render the proxy serves first wakes the destroyer and, once it is about
// to destroy the other render, goes on: the proxy's next call is into the
// render being destroyed.
class HandOverCallback : public webrtc::VideoRenderCallback {
 public:
  int32_t RenderFrame(const uint32_t streamId,
                      const webrtc::VideoFrame&) override {
    if (gone && static_cast<int>(streamId) == victim.load())
      ++after_gone;
    if (static_cast<int>(streamId) == first.load() && armed.exchange(false)) {
      go.Set();
      destroying.Wait(kTimeoutMs);
    }
    return 0;
  }

  std::atomic<int> first{0};
  std::atomic<int> victim{0};
  std::atomic<bool> armed{false};
  std::atomic<bool> gone{false};
  std::atomic<int> after_gone{0};
  rtc::Event go{true, false};
  rtc::Event destroying{true, false};
};

TEST(RenderDestroyThreadsTest, RendersDestroyedMidFrameElsewhere) {
  testing::FakeVideoTrack track("u2cam_main");
  rtcbase::scoped_refptr<VideoRenderProxy> proxy = VideoRenderProxy::Create(
      MediaId("u2", "cam", MediaId::kVideo), track.track(), nullptr);
  std::atomic<bool> stop{false};
  std::thread media([&] {
    for (int n = 0; !stop; ++n)
      track.Deliver(n % 50 < 25 ? 64 : 32, 16, static_cast<uint8_t>(n));
  });

  for (int round = 0; round < 200; ++round) {
    HandOverCallback callback;
    VideoRenderImp* one = new VideoRenderImp(1, &callback, 0);
    VideoRenderImp* two = new VideoRenderImp(2, &callback, 0);
    proxy->RegistRender(one);
    proxy->RegistRender(two);
    // The proxy serves its renders in address order: the second one served
    // is destroyed while the frame is in the first.
    VideoRenderImp* first =
        static_cast<VideoRenderImp*>(proxy->GetFirstRender());
    VideoRenderImp* victim = first == one ? two : one;
    callback.first = first->streamId();
    callback.victim = victim->streamId();
    callback.armed = true;
    bool handed_over = false;
    std::thread destroyer([&] {
      handed_over = callback.go.Wait(kTimeoutMs);
      callback.destroying.Set();
      delete victim;
      callback.gone = true;
    });
    destroyer.join();
    ASSERT_TRUE(handed_over) << "round " << round;
    EXPECT_FALSE(proxy->HasRender(victim));
    EXPECT_TRUE(proxy->HasRender(first));
    delete first;
    EXPECT_FALSE(proxy->HasRenders());
    EXPECT_EQ(0, callback.after_gone.load()) << "round " << round;
  }
  stop = true;
  media.join();
}

}  // namespace
}  // namespace rtcimp
