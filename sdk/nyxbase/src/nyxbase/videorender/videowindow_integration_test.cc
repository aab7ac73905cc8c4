// The child-window view on a real X server (Xvfb): a 640x480 picture in a
// 1280x720 application window, read back with xwd, and clicks and keys
// made by xdotool reaching a remote controller as the message numbers and
// virtual keys a peer expects.

#include <stdlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_video_render_view.h"
#include "nyx_os/testing/xwd_dump.h"
#include "src/nyxbase/videorender/testing/remote_ctrl_recorder.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "src/nyxbase/videorender/videowindow.h"

// Last: it brings Xlib's macros (None, Bool), which clash with other names.
#include "nyx_os/testing/x11_test_desktop.h"

namespace rtcimp {
namespace {

using testing::FakeRemoteCtrl;
using testing::KeyCmd;
using testing::RecordingCtrllor;

// Left half red, right half green.
std::unique_ptr<VideoFrameImp> Halves(int width, int height) {
  auto frame = std::make_unique<VideoFrameImp>(width, height, 0, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool left = x < width / 2;
      frame->GetYPlane()[y * frame->GetYPitch() + x] = left ? 81 : 145;
      if (y % 2 == 0 && x % 2 == 0) {
        frame->GetUPlane()[(y / 2) * frame->GetUPitch() + x / 2] =
            left ? 90 : 54;
        frame->GetVPlane()[(y / 2) * frame->GetVPitch() + x / 2] =
            left ? 240 : 34;
      }
    }
  }
  return frame;
}

bool Near(uint32_t rgb, uint32_t expected) {
  for (int shift : {0, 8, 16}) {
    const int a = (rgb >> shift) & 0xFF;
    const int b = (expected >> shift) & 0xFF;
    if (a - b > 24 || b - a > 24)
      return false;
  }
  return true;
}

class VideoWindowXvfbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop_.Start());
    view_ = vexo::nyx::IVideoRenderView::CreateVideoRenderView(
        0, reinterpret_cast<void*>(static_cast<uintptr_t>(desktop_.parent())),
        false, true);
    render_ = view_->CreateVideoRender(0, 0, 2, 0, 0, 1, 1);
    ASSERT_EQ(0, view_->StartRender(0));
  }
  void TearDown() override {
    if (view_) {
      view_->StopRender(0);
      view_->DeleteVideoRender(0);
      vexo::nyx::IVideoRenderView::DestroyVideoRenderView(view_);
    }
  }

  // Frames until the parent's dump shows |probe| at the centre.
  // The dump can catch a paint half done: the probe must hold at the top,
  // middle and bottom rows.
  static bool Painted(const std::vector<uint32_t>& rgb, int x, uint32_t probe) {
    for (int y : {0, 360, 719}) {
      if (!Near(rgb[static_cast<size_t>(y) * 1280 + x], probe))
        return false;
    }
    return true;
  }
  // Renders |frame| until the window shows |probe| down column |probe_x|
  // (and |probe2| down |probe2_x| when given: a dump can catch a repaint
  // half done).
  bool ShowUntil(const VideoFrameImp& frame,
                 int probe_x,
                 uint32_t probe,
                 std::vector<uint32_t>* rgb,
                 int probe2_x = -1,
                 uint32_t probe2 = 0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      render_->SetSize(static_cast<int>(frame.GetWidth()),
                       static_cast<int>(frame.GetHeight()));
      render_->RenderFrame(&frame);
      int w = 0, h = 0;
      if (nyx_os::test_tools::DumpWindow(
              desktop_.display_name(), desktop_.parent(),
              ::testing::TempDir() + "video_window.xwd", &w, &h, rgb) &&
          w == 1280 && h == 720 && Painted(*rgb, probe_x, probe) &&
          (probe2_x < 0 || Painted(*rgb, probe2_x, probe2)))
        return true;
    }
    return false;
  }

  nyx_os::test_tools::X11TestDesktop desktop_;
  vexo::nyx::IVideoRenderView* view_ = nullptr;
  vexo::nyx::IVideoRender* render_ = nullptr;
};

TEST_F(VideoWindowXvfbTest, PictureIsLetterboxedWithBlackBars) {
  std::vector<uint32_t> rgb;
  ASSERT_TRUE(ShowUntil(*Halves(640, 480), 400, 0xFF0000, &rgb, 900, 0x00FF00));
  for (int y : {0, 200, 719}) {
    const uint32_t* row = &rgb[static_cast<size_t>(y) * 1280];
    for (int x : {0, 80, 159, 1120, 1200, 1279})
      EXPECT_EQ(0x000000u, row[x]) << "bar at " << x << "," << y;
    for (int x : {163, 400, 636})
      EXPECT_TRUE(Near(row[x], 0xFF0000)) << std::hex << row[x] << " at " << x;
    for (int x : {644, 900, 1116})
      EXPECT_TRUE(Near(row[x], 0x00FF00)) << std::hex << row[x] << " at " << x;
  }
}

TEST_F(VideoWindowXvfbTest, XdotoolInputReachesTheController) {
  RecordingCtrllor controller;
  FakeRemoteCtrl module(&controller);
  render_->SetRemoteCtrlModule(&module, "peer-7");
  std::vector<uint32_t> rgb;
  ASSERT_TRUE(ShowUntil(*Halves(640, 480), 400, 0xFF0000, &rgb));

  ASSERT_TRUE(desktop_.Run("xdotool mousemove 300 200 click 1"));
  std::vector<testing::MouseCmd> clicks;
  for (int i = 0; i < 20 && clicks.size() < 2; ++i) {
    for (const auto& m : controller.TakeMouse(1)) {
      if (m.message != 512)
        clicks.push_back(m);
    }
  }
  ASSERT_EQ(2u, clicks.size());
  EXPECT_EQ(513, clicks[0].message);
  EXPECT_EQ(300, clicks[0].x);
  EXPECT_EQ(200, clicks[0].y);
  EXPECT_EQ(1280, clicks[0].width);
  EXPECT_EQ(720, clicks[0].height);
  EXPECT_EQ("peer-7", clicks[0].user);
  EXPECT_EQ(514, clicks[1].message);

  // The click gave the video window the focus.
  ASSERT_TRUE(desktop_.Run("xdotool key ctrl+c Left a"));
  const std::vector<KeyCmd> expected = {
      {{17}, {67}, "peer-7"}, {{37}, {}, "peer-7"}, {{}, {97}, "peer-7"}};
  std::vector<KeyCmd> keys;
  for (int i = 0; i < 20 && keys.size() < expected.size(); ++i) {
    for (auto& k : controller.TakeKeys(expected.size() - keys.size()))
      keys.push_back(k);
  }
  EXPECT_EQ(expected, keys);
}

}  // namespace
}  // namespace rtcimp
