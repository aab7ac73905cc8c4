// Renders destroyed on the application's thread while a track's thread is
// handing a frame to them: the ThreadSanitizer and AddressSanitizer builds
// run this.

#include <stdint.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "gtest/gtest.h"
#include "nyx_os/virtual_window_presenter.h"
#include "src/nyxbase/capture/mediaid.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "src/nyxbase/videorender/testing/fake_video_track.h"
#include "src/nyxbase/videorender/videorenderimp.h"
#include "src/nyxbase/videorender/videorenderproxy.h"
#include "src/nyxbase/videorender/videowindow.h"
#include "talk/app/webrtc/mediastreaminterface.h"
#include "webrtc/base/event.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_render/video_render_defines.h"

namespace rtcimp {
namespace {

using rtcbase::testing::kTimeoutMs;

// The track's first renderer, ahead of the render proxy. Armed, the next
// frame wakes the destroyer and goes on once the destruction is about to
// begin: the proxy then hands that frame to the render being destroyed.
class HandOver : public webrtc::VideoRendererInterface {
 public:
  bool SetSize(int, int, int) override { return true; }
  bool RenderFrame(const cricket::VideoFrame*) override {
    if (armed.exchange(false)) {
      go.Set();
      destroying.Wait(kTimeoutMs);
      left.Set();
    }
    return true;
  }

  void Arm() {
    go.Reset();
    destroying.Reset();
    left.Reset();
    armed = true;
  }

  std::atomic<bool> armed{false};
  rtc::Event go{true, false};
  rtc::Event destroying{true, false};
  // Set once the frame has left the hand-over: the events are not reset
  // under a frame still waiting on them.
  rtc::Event left{true, false};
};

// The render module's input: counts the frames that reach it after the
// render was destroyed.
class CountingCallback : public webrtc::VideoRenderCallback {
 public:
  int32_t RenderFrame(const uint32_t, const webrtc::VideoFrame&) override {
    if (gone)
      ++after_gone;
    return 0;
  }
  std::atomic<bool> gone{false};
  std::atomic<int> after_gone{0};
};

struct Victim {
  vexo::nyx::IVideoRender* render;
  std::function<void()> destroy;
};

// The render destroyed: the render module's, or a child window with its
// own thread, which the proxy's size changes wait for.
struct VictimKind {
  const char* name;
  // A window takes some milliseconds to open and close.
  int rounds;
  std::function<Victim(CountingCallback*, nyx_os::WindowId)> make;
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

// Round after round, a render is destroyed on another thread while the
// track's thread hands a frame to it: its destruction waits for the
// frame, and no frame reaches it once it returned.
TEST_P(RenderDestroyThreadsTest, RendersDestroyedMidFrameElsewhere) {
  testing::FakeVideoTrack track("u2cam_main");
  HandOver hand_over;
  track.track()->AddRenderer(&hand_over);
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
    CountingCallback callback;
    Victim victim = GetParam().make(&callback, parent_);
    proxy->RegistRender(victim.render);
    hand_over.Arm();
    bool handed_over = false;
    std::thread destroyer([&] {
      handed_over = hand_over.go.Wait(kTimeoutMs);
      hand_over.destroying.Set();
      victim.destroy();
      callback.gone = true;
    });
    destroyer.join();
    ASSERT_TRUE(handed_over) << "round " << round;
    ASSERT_TRUE(hand_over.left.Wait(kTimeoutMs)) << "round " << round;
    EXPECT_FALSE(proxy->HasRenders());
    EXPECT_EQ(0, callback.after_gone.load()) << "round " << round;
  }
  proxy->ResetVideoTrack(nullptr);
  track.track()->RemoveRenderer(&hand_over);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds,
    RenderDestroyThreadsTest,
    ::testing::Values(
        VictimKind{"module", 200,
                   [](CountingCallback* callback, nyx_os::WindowId) {
                     VideoRenderImp* render =
                         new VideoRenderImp(2, callback, 0);
                     return Victim{render, [render] { delete render; }};
                   }},
        VictimKind{"window", 20,
                   [](CountingCallback*, nyx_os::WindowId parent) {
                     VideoWindow* render =
                         new VideoWindow(2, 0, 0, 1, 1, parent);
                     return Victim{render, [render] { delete render; }};
                   }}),
    [](const ::testing::TestParamInfo<VictimKind>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace rtcimp
