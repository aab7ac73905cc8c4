// Renders destroyed on the application's thread while a track's thread is
// handing a frame to them: the ThreadSanitizer and AddressSanitizer builds
// run this.

#include <stdint.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_window_presenter.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "src/nyxbase/videorender/testing/fake_video_track.h"
#include "src/nyxbase/videorender/videorenderimp.h"
#include "src/nyxbase/videorender/videorenderproxy.h"
#include "src/nyxbase/videorender/videowindow.h"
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

// The render destroyed: the render module's, or a child window with its
// own thread, which the proxy's size changes wait for.
struct Victim {
  vexo::nyx::IVideoRender* render;
  std::function<void()> destroy;
};
struct VictimKind {
  const char* name;
  // A window takes some milliseconds to open and close.
  int rounds;
  std::function<Victim(HandOverCallback*, nyx_os::WindowId)> make;
};

class RenderDestroyThreadsTest : public ::testing::TestWithParam<VictimKind> {
 protected:
  void SetUp() override {
    parent_ = screen_.AddWindow(1280, 720);
    nyx_os::SetWindowPresenter(&screen_);
  }
  void TearDown() override { nyx_os::SetWindowPresenter(nullptr); }

  nyx_os::VirtualWindowPresenter screen_{1920, 1080};
  nyx_os::WindowId parent_ = 0;
};

// Round after round, a frame in the render the proxy serves first hands
// the next render to another thread to be destroyed: its destruction waits
// for the frame, and no frame reaches it once it returned.
TEST_P(RenderDestroyThreadsTest, RendersDestroyedMidFrameElsewhere) {
  testing::FakeVideoTrack track("u2cam_main");
  rtcbase::scoped_refptr<VideoRenderProxy> proxy = VideoRenderProxy::Create(
      MediaId("u2", "cam", MediaId::kVideo), track.track(), nullptr);
  // Frames flow until the test ends, however it ends.
  struct Feeder {
    explicit Feeder(testing::FakeVideoTrack* track)
        : thread([this, track] {
            for (int n = 0; !stop; ++n)
              track->Deliver(n % 50 < 25 ? 64 : 32, 16,
                             static_cast<uint8_t>(n));
          }) {}
    ~Feeder() {
      stop = true;
      thread.join();
    }
    std::atomic<bool> stop{false};
    std::thread thread;
  } feeder(&track);

  for (int round = 0; round < GetParam().rounds; ++round) {
    HandOverCallback callback;
    std::unique_ptr<VideoRenderImp> first(new VideoRenderImp(1, &callback, 0));
    // The proxy serves its renders in address order: the victim must come
    // after the render the frame is in.
    std::vector<Victim> spares;
    Victim victim = GetParam().make(&callback, parent_);
    for (int i = 0; i < 100 && victim.render < first.get(); ++i) {
      spares.push_back(victim);
      victim = GetParam().make(&callback, parent_);
    }
    for (const Victim& spare : spares)
      spare.destroy();
    ASSERT_GT(victim.render, first.get());
    proxy->RegistRender(first.get());
    proxy->RegistRender(victim.render);
    callback.first = 1;
    callback.armed = true;
    bool handed_over = false;
    std::thread destroyer([&] {
      handed_over = callback.go.Wait(kTimeoutMs);
      callback.destroying.Set();
      victim.destroy();
      callback.gone = true;
    });
    destroyer.join();
    ASSERT_TRUE(handed_over) << "round " << round;
    EXPECT_FALSE(proxy->HasRender(victim.render));
    EXPECT_TRUE(proxy->HasRender(first.get()));
    first.reset();
    EXPECT_FALSE(proxy->HasRenders());
    EXPECT_EQ(0, callback.after_gone.load()) << "round " << round;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds,
    RenderDestroyThreadsTest,
    ::testing::Values(
        VictimKind{"module", 200,
                   [](HandOverCallback* callback, nyx_os::WindowId) {
                     callback->victim = 2;
                     VideoRenderImp* render =
                         new VideoRenderImp(2, callback, 0);
                     return Victim{render, [render] { delete render; }};
                   }},
        VictimKind{"window", 20,
                   [](HandOverCallback*, nyx_os::WindowId parent) {
                     VideoWindow* render =
                         new VideoWindow(2, 0, 0, 1, 1, parent);
                     return Victim{render, [render] { delete render; }};
                   }}),
    [](const ::testing::TestParamInfo<VictimKind>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace rtcimp
