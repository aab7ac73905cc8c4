// A track at 30 frames a second on the fake clock, fanned out by the render
// manager to three renderers while one is detached and one destroyed from
// another thread.

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/streamresource.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/videorender/rendermanager.h"
#include "src/nyxbase/videorender/testing/fake_video_track.h"
#include "src/nyxbase/videorender/testing/frame_checkpoint.h"
#include "src/nyxbase/videorender/testing/recording_video_render.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtcimp {
namespace {

using testing::FakeVideoTrack;
using testing::FrameCheckpoint;
using testing::RecordingVideoRender;

TEST(RenderFanOutTest, ThreeRenderersOfOneTrack) {
  rtc::ScopedFakeClock clock(100000);
  testing::FakeRoom room;
  auto resources = StreamResourceManager::Create(&room);
  auto manager = RenderManager::Create(resources, &room);
  const MediaId id("u7", "cam", MediaId::kVideo);
  FakeVideoTrack track("u7cam_main");
  auto resource =
      resources->CreateRemoteStreamResource(id, room_pdu::RoomResourceInfo());
  resource->setSubed();
  resource->setTrack(track.track());

  RecordingVideoRender shown;
  RecordingVideoRender detached;
  // Its own log outlives it: what reached it before its deletion.
  RecordingVideoRender::Log destroyed_log;
  RecordingVideoRender* destroyed = new RecordingVideoRender(&destroyed_log);
  for (RecordingVideoRender* r : {&shown, &detached, destroyed})
    ASSERT_EQ(0, manager->AttachRender(id, r));

  // Two minutes and a frame: 30 frames in every 1000 ms. The media thread
  // holds before frame 1000 until the detach has returned, and before frame
  // 2000 until the deletion has.
  constexpr int kFrames = 3603;
  constexpr int kDetachAt = 1000;
  constexpr int kDeleteAt = 2000;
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
      if (n > 0)
        clock.AdvanceMs(n % 3 == 0 ? 34 : 33);
      track.Deliver(320, 240, static_cast<uint8_t>(n % 200 + 20));
    }
  });
  EXPECT_TRUE(detach_point.Take(
      [&] { EXPECT_EQ(0, manager->DetachRender(&detached)); }));
  EXPECT_TRUE(delete_point.Take([&] { delete destroyed; }));
  media.join();

  EXPECT_EQ(static_cast<size_t>(kFrames), shown.frames());
  EXPECT_EQ((kFrames - 1) % 200 + 20, shown.last_frame().mark);
  EXPECT_EQ(320, shown.last_frame().width);
  // The detached one had every frame before the detach, then black, not a
  // frozen picture, and nothing after.
  EXPECT_EQ(static_cast<size_t>(kDetachAt + 1), detached.frames());
  EXPECT_EQ(160, detached.last_frame().width);
  EXPECT_EQ(120, detached.last_frame().height);
  // The deleted one had every frame before its deletion and no black one.
  size_t destroyed_frames = 0;
  int destroyed_last = -1;
  for (const RecordingVideoRender::Event& e : destroyed_log.events()) {
    if (!e.is_size) {
      ++destroyed_frames;
      destroyed_last = e.mark;
    }
  }
  EXPECT_EQ(static_cast<size_t>(kDeleteAt), destroyed_frames);
  EXPECT_EQ((kDeleteAt - 1) % 200 + 20, destroyed_last);

  // The first frame's line, then one a minute.
  std::vector<std::string> rates;
  for (const auto& r : room.reports()) {
    if (r.text.find("framerate:") != std::string::npos)
      rates.push_back(r.text);
  }
  ASSERT_EQ(3u, rates.size());
  EXPECT_NE(std::string::npos, rates[0].find("framerate:0,size: 320 x 240"));
  EXPECT_NE(std::string::npos, rates[1].find("framerate:30,size: 320 x 240"));
  EXPECT_NE(std::string::npos, rates[2].find("framerate:30,size: 320 x 240"));
  manager->stop();
}

}  // namespace
}  // namespace rtcimp
