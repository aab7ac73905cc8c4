// One track's frames fanned out by the render manager to three video
// windows on the virtual presenter: the one kept attached shows the latest
// frame, the detached one the black frame, and the one deleted while
// frames flow leaves the proxy without a fault (AddressSanitizer,
// ThreadSanitizer).

#include <atomic>
#include <chrono>
#include <thread>

#include "gtest/gtest.h"
#include "nyx_os/virtual_window_presenter.h"
#include "src/nyxbase/peerconnection/streamresource.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/videorender/rendermanager.h"
#include "src/nyxbase/videorender/testing/fake_video_track.h"
#include "src/nyxbase/videorender/testing/eventually.h"
#include "src/nyxbase/videorender/videowindow.h"

namespace rtcimp {
namespace {

using testing::Eventually;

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

    constexpr int kFrames = 600;
    std::atomic<int> delivered(0);
    std::thread media([&] {
      for (int n = 0; n < kFrames; ++n) {
        track.Deliver(320, 240, static_cast<uint8_t>(n % 200 + 40));
        delivered = n + 1;
      }
    });
    while (delivered < 200)
      std::this_thread::yield();
    EXPECT_EQ(0, manager->DetachRender(&detached));
    while (delivered < 400)
      std::this_thread::yield();
    delete deleted;
    media.join();

    const int last = (kFrames - 1) % 200 + 40;
    EXPECT_TRUE(Eventually([&] {
      return ShowsLuma(screen.GetPixel(shown.window(), 0, 0), last);
    })) << std::hex << screen.GetPixel(shown.window(), 0, 0);
    // Black over the whole window, the marked corner included.
    EXPECT_TRUE(Eventually([&] {
      return screen.GetPixel(detached.window(), 0, 0) == 0xFF000000u;
    })) << std::hex << screen.GetPixel(detached.window(), 0, 0);
    manager->stop();
  }
  nyx_os::SetWindowPresenter(nullptr);
}

}  // namespace
}  // namespace rtcimp
