#include "src/nyxbase/videorender/captureimageimp.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "src/nyxbase/videorender/testing/snapshot_test_util.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace {

class TestRender : public CaptureImageImp<vexo::nyx::IVideoRender> {
 public:
  void SetSize(int, int) override {}
};

class FirstFrameRecorder : public vexo::nyx::IFirstFrameListener {
 public:
  void onFirstFrame(vexo::nyx::IVideoRender* render) override {
    renders.push_back(render);
    on_main = rtcbase::RtThread::mainThread()->isCurrent();
  }
  std::vector<vexo::nyx::IVideoRender*> renders;
  bool on_main = false;
};

class CaptureImageImpTest : public rtcbase::testing::RtThreadLayerTest {
 protected:
  void SetUp() override {
    RtThreadLayerTest::SetUp();
    ASSERT_TRUE(rtcbase::InitNyxBase());
  }
  // Runs what is queued for the main thread now.
  void PumpMain() {
    int marker = 0;
    rtcbase::RtAsyncInvoker invoker;
    invoker.InvokeAsync<void>(rtcbase::RtThread::mainThread(),
                              [&marker] { marker = 1; });
    ASSERT_TRUE(PumpMainUntil([&marker] { return marker == 1; }));
  }

  testing::TempDir dir_;
};

TEST_F(CaptureImageImpTest, CaptureImageNeedsCaptureAndAFrame) {
  TestRender render;
  VideoFrameImp frame(16, 16, 0, 0);
  testing::PaintPattern(&frame);
  const std::string path = dir_.path() + "/shot.bmp";

  EXPECT_EQ(1015, render.CaptureImage(path, 80));
  render.RenderFrame(&frame);  // Not held: capture is off.
  EXPECT_EQ(0, render.EnableCapture(true));
  EXPECT_EQ(1034, render.CaptureImage(path, 80));
  EXPECT_EQ(nullptr, render.GetHeldFrame());

  render.RenderFrame(&frame);
  ASSERT_NE(nullptr, render.GetHeldFrame());
  EXPECT_EQ(frame.GetYPlane(), render.GetHeldFrame()->GetYPlane());  // Shared.
  EXPECT_EQ(0, render.CaptureImage(path, 80));
  EXPECT_EQ(58u + 16 * 16 * 4, testing::ReadFile(path).size());

  // The latest frame is the one written.
  VideoFrameImp second(8, 4, 0, 0);
  render.RenderFrame(&second);
  render.RenderFrame(nullptr);  // Ignored.
  EXPECT_EQ(0, render.CaptureImage(path, 80));
  EXPECT_EQ(58u + 8 * 4 * 4, testing::ReadFile(path).size());

  EXPECT_EQ(0, render.EnableCapture(false));
  EXPECT_EQ(nullptr, render.GetHeldFrame());
  EXPECT_EQ(1015, render.CaptureImage(path, 80));
  render.EnableCapture(true);
  render.RenderFrame(&frame);
  EXPECT_EQ(1008, render.CaptureImage("", 80));
}

TEST_F(CaptureImageImpTest, FirstFrameIsToldOnceOnTheMainThread) {
  TestRender render;
  FirstFrameRecorder listener;
  VideoFrameImp frame(16, 16, 0, 0);
  EXPECT_EQ(0, render.setFirstFrameListener(&listener));

  // Frames from a media thread while the main thread is busy queue one
  // notice, not one per frame.
  const size_t queued = rtcbase::RtThread::mainThread()->rtcThread()->size();
  std::thread media([&] {
    for (int i = 0; i < 20; ++i)
      render.RenderFrame(&frame);
  });
  media.join();
  EXPECT_TRUE(listener.renders.empty());
  EXPECT_EQ(queued + 1, rtcbase::RtThread::mainThread()->rtcThread()->size());
  PumpMain();
  ASSERT_EQ(1u, listener.renders.size());
  EXPECT_EQ(&render, listener.renders[0]);
  EXPECT_TRUE(listener.on_main);

  render.RenderFrame(&frame);
  PumpMain();
  EXPECT_EQ(1u, listener.renders.size());

  // Setting it again asks for one more notice.
  render.setFirstFrameListener(&listener);
  render.RenderFrame(&frame);
  render.RenderFrame(&frame);
  PumpMain();
  EXPECT_EQ(2u, listener.renders.size());
}

TEST_F(CaptureImageImpTest, NoNoticeAfterTheListenerOrTheRenderWent) {
  FirstFrameRecorder listener;
  VideoFrameImp frame(16, 16, 0, 0);
  {
    TestRender render;
    render.setFirstFrameListener(&listener);
    render.RenderFrame(&frame);
  }  // Destroyed before the main thread ran the notice.
  PumpMain();
  EXPECT_TRUE(listener.renders.empty());

  TestRender render;
  render.setFirstFrameListener(&listener);
  render.RenderFrame(&frame);
  render.setFirstFrameListener(nullptr);
  PumpMain();
  EXPECT_TRUE(listener.renders.empty());
}

// Snapshots from the application's thread while a media thread replaces the
// held frame: a snapshot never sees a frame half replaced.
TEST_F(CaptureImageImpTest, SnapshotsWhileFramesArrive) {
  TestRender render;
  render.EnableCapture(true);
  std::atomic<bool> stop(false);
  std::thread media([&] {
    VideoFrameImp a(32, 16, 0, 0);
    VideoFrameImp b(16, 32, 0, 0);
    for (int i = 0; !stop; ++i)
      render.RenderFrame(i % 2 ? &a : &b);
  });
  const std::string path = dir_.path() + "/race.bmp";
  for (int i = 0; i < 50; ++i) {
    const int result = render.CaptureImage(path, 80);
    EXPECT_TRUE(result == 0 || result == 1034) << result;
    if (result == 0) {
      EXPECT_EQ(58u + 32 * 16 * 4, testing::ReadFile(path).size());
    }
  }
  stop = true;
  media.join();
}

}  // namespace
}  // namespace rtcimp
