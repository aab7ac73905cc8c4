// One track's frames fanned out by the render manager to three video
// windows on the virtual presenter: the one kept attached shows the latest
// frame, the detached one the black frame, and the one deleted while
// frames flow leaves the proxy without a fault (AddressSanitizer,
// ThreadSanitizer).

#include <thread>

#include "gtest/gtest.h"
#include "nyx_os/virtual_window_presenter.h"
#include "src/nyxbase/peerconnection/streamresource.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/videorender/rendermanager.h"
#include "src/nyxbase/videorender/testing/eventually.h"
#include "src/nyxbase/videorender/testing/fake_video_track.h"
#include "src/nyxbase/videorender/testing/frame_checkpoint.h"
#include "src/nyxbase/videorender/videowindow.h"

namespace rtcimp {
namespace {

using testing::Eventually;
using testing::FrameCheckpoint;

// The grey a luma sample shows as (BT.601, studio range), within rounding.
bool ShowsLuma(uint32_t argb, int luma) {
  int expected = ((luma - 16) * 1164 + 500) / 1000;
  expected = expected < 0 ? 0 : expected > 255 ? 255 : expected;
  for (int shift : {0, 8, 16}) {
    const int got = (argb >> shift) & 0xFF;
    if (got - expected > 3 || expected - got > 3)
      return false;
  }
  return true;
}

TEST(VideoWindowFanOutTest, LatestFrameBlackWhenDetachedAndSafeDeletion) {
  nyx_os::VirtualWindowPresenter screen(1280, 720);
  nyx_os::SetWindowPresenter(&screen);
  {
    testing::FakeRoom room;
    auto resources = StreamResourceManager::Create(&room);
    auto manager = RenderManager::Create(resources, &room);
    const MediaId id("u7", "cam", MediaId::kVideo);
    testing::FakeVideoTrack track("u7cam_main");
    auto resource =
        resources->CreateRemoteStreamResource(id, room_pdu::RoomResourceInfo());
    resource->setSubed();
    resource->setTrack(track.track());

    // Each window over the whole of its own 320x240 parent: one frame
    // pixel per window pixel.
    VideoWindow shown(1, 0, 0, 1, 1, screen.AddWindow(320, 240));
    VideoWindow detached(2, 0, 0, 1, 1, screen.AddWindow(320, 240));
    VideoWindow* deleted =
        new VideoWindow(3, 0, 0, 1, 1, screen.AddWindow(320, 240));
    for (VideoWindow* w : {&shown, &detached, deleted})
      ASSERT_EQ(0, manager->AttachRender(id, w));
    // A window comes up on its own thread with the first frame and drops
    // the frames that arrive before it exists: the media thread starts
    // once all three do.
    track.Deliver(320, 240, 0);
    ASSERT_TRUE(Eventually([&] {
      return shown.window() && detached.window() && deleted->window();
    }));

    // The media thread holds before frame 200 until the detach has
    // returned, and before frame 400 until the deletion has: each lands
    // while frames flow, on a window showing the frame before it.
    constexpr int kFrames = 600;
    constexpr int kDetachAt = 200;
    constexpr int kDeleteAt = 400;
    auto mark = [](int n) { return n % 200 + 40; };
    FrameCheckpoint detach_point;
    FrameCheckpoint delete_point;
    std::thread media([&] {
      for (int n = 0; n < kFrames; ++n) {
        if (n == kDetachAt) {
          EXPECT_TRUE(detach_point.Arrive());
        }
        if (n == kDeleteAt) {
          EXPECT_TRUE(delete_point.Arrive());
        }
        track.Deliver(320, 240, static_cast<uint8_t>(mark(n)));
      }
    });
    // Whether |w| comes to show frame |n|, its pixel printed when not.
    auto shows_frame = [&](const VideoWindow& w, int n) {
      const bool shown_in_time = Eventually([&] {
        return ShowsLuma(screen.GetPixel(w.window(), 0, 0), mark(n));
      });
      EXPECT_TRUE(shown_in_time) << "frame " << n << ", pixel " << std::hex
                                 << screen.GetPixel(w.window(), 0, 0);
    };
    EXPECT_TRUE(detach_point.Take([&] {
      shows_frame(detached, kDetachAt - 1);
      EXPECT_EQ(0, manager->DetachRender(&detached));
    }));
    EXPECT_TRUE(delete_point.Take([&] {
      shows_frame(*deleted, kDeleteAt - 1);
      delete deleted;
    }));
    media.join();

    shows_frame(shown, kFrames - 1);
    // Black over the whole window, the marked corner included: none of the
    // frames after the detach reached it.
    EXPECT_TRUE(Eventually([&] {
      return screen.GetPixel(detached.window(), 0, 0) == 0xFF000000u;
    })) << std::hex << screen.GetPixel(detached.window(), 0, 0);
    manager->stop();
  }
  nyx_os::SetWindowPresenter(nullptr);
}

}  // namespace
}  // namespace rtcimp
