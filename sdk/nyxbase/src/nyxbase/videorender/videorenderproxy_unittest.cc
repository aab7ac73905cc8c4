/*
 * Drives the proxy with a fake track, a fake room and renderers that record the sizes and frames
 * they get, then compares the records. The mark given to Deliver identifies a frame in those
 * records, while a width of 160 identifies the black frame. Reports are checked as text in the
 * room, which is cleared where a test must tell new lines from earlier ones.
 */
#include "src/nyxbase/videorender/videorenderproxy.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/videorender/testing/fake_video_track.h"
#include "src/nyxbase/videorender/testing/recording_video_render.h"
#include "webrtc/base/testing/fake_clock.h"

namespace rtcimp {
namespace {

using testing::FakeVideoTrack;
using testing::RecordingVideoRender;
using Event = RecordingVideoRender::Event;

// The reports name the second value, cam, as the deviceId; the expected texts below rely on it.
const MediaId kCam("u1", "cam", MediaId::kVideo);

class VideoRenderProxyTest : public ::testing::Test {
 protected:
  // The first frame also makes a rate line, as the clock is far from 0.
  rtc::ScopedFakeClock clock_{100000};
  // Room and track are fixture members, so they outlive the proxies, which are local to the tests.
  testing::FakeRoom room_;
  FakeVideoTrack track_{"u1cam_main"};
};

TEST_F(VideoRenderProxyTest, FramesReachRenderersInAddressOrderAfterTheSize) {
  // One log shared by all four renderers, since separate logs would not show the order between
  // them.
  RecordingVideoRender::Log log;
  std::vector<std::unique_ptr<RecordingVideoRender>> renders;
  for (int i = 0; i < 4; ++i)
    renders.emplace_back(new RecordingVideoRender(&log));
  auto proxy = VideoRenderProxy::Create(kCam, track_.track(), &room_);
  // Registered out of address order.
  for (int i : {2, 0, 3, 1})
    proxy->RegistRender(renders[i].get());
  EXPECT_TRUE(log.events().empty());  // No size known yet.

  track_.Deliver(64, 48, 1);
  track_.Deliver(64, 48, 2);
  track_.Deliver(32, 16, 3);

  std::vector<const RecordingVideoRender*> sorted;
  for (auto& r : renders)
    sorted.push_back(r.get());
  std::sort(sorted.begin(), sorted.end());
  // Twenty events: four sizes, two frames for each of four renderers, four new sizes and four
  // frames. A size repeated for frame 2 would break the count.
  std::vector<Event> expected;
  for (auto* r : sorted)
    expected.push_back(Event{r, true, 64, 48, -1});
  for (int mark : {1, 2}) {
    for (auto* r : sorted)
      expected.push_back(Event{r, false, 64, 48, mark});
  }
  for (auto* r : sorted)
    expected.push_back(Event{r, true, 32, 16, -1});
  for (auto* r : sorted)
    expected.push_back(Event{r, false, 32, 16, 3});
  const std::vector<Event> got = log.events();
  ASSERT_EQ(expected.size(), got.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(expected[i].render, got[i].render) << i;
    EXPECT_EQ(expected[i].is_size, got[i].is_size) << i;
    EXPECT_EQ(expected[i].width, got[i].width) << i;
    EXPECT_EQ(expected[i].mark, got[i].mark) << i;
  }

  // A late renderer gets the size at once, before any frame.
  RecordingVideoRender late;
  proxy->RegistRender(&late);
  ASSERT_EQ(1u, late.events().size());
  EXPECT_TRUE(late.events()[0].is_size);
  EXPECT_EQ(32, late.events()[0].width);
  EXPECT_EQ(16, late.events()[0].height);
  // A stack object may lie below or above the heap ones, so the lowest address is worked out
  // rather than assumed.
  vexo::nyx::IVideoRender* lowest = &late;
  for (auto& r : renders)
    lowest = std::min<vexo::nyx::IVideoRender*>(lowest, r.get());
  EXPECT_EQ(lowest, proxy->GetFirstRender());
}

TEST_F(VideoRenderProxyTest, FirstFrameAndRateLines) {
  auto proxy = VideoRenderProxy::Create(kCam, track_.track(), &room_);
  RecordingVideoRender render;
  proxy->RegistRender(&render);
  track_.Deliver(64, 48, 1);
  EXPECT_TRUE(room_.Contains(
      "rtcimp::VideoRenderProxy::RenderFrame:video deviceId=cam, stats time: "
      "render first frame. size: 64 x 48 I420Buffer: c-",
      2));
  EXPECT_TRUE(room_.Contains(
      "rtcimp::VideoRenderProxy::SetSize:video deviceId=cam, size: 64 x 48"));
  // One frame divided by 60 gives 0; the line comes at once because 100000 - 0 is over the 60000
  // window.
  EXPECT_TRUE(room_.Contains("video deviceId=cam framerate:0,size: 64 x 48"));
  room_.Clear();

  // 25 frames a second: the line after the minute says 25.
  for (int i = 0; i < 1501; ++i) {
    // Frame 1500 of the loop comes exactly 60000 ms after the first delivery and does not yet
    // exceed the window; frame 1501, at 60040, does. It is counted before the check, so the rate
    // is 1501 / 60 = 25.
    clock_.AdvanceMs(40);
    track_.Deliver(64, 48, 2);
  }
  std::vector<std::string> rates;
  for (const auto& r : room_.reports()) {
    if (r.text.find("framerate:") != std::string::npos)
      rates.push_back(r.text);
  }
  ASSERT_EQ(1u, rates.size());
  EXPECT_NE(std::string::npos, rates[0].find("framerate:25,size: 64 x 48"));
  EXPECT_FALSE(room_.Contains("render first frame"));
  // The loop's 1501 frames and the one before it.
  EXPECT_EQ(1502u, render.frames());
}

TEST_F(VideoRenderProxyTest, UnregisteringShowsBlackAndDestroyedRendersLeave) {
  auto proxy = VideoRenderProxy::Create(kCam, track_.track(), &room_);
  RecordingVideoRender a;
  RecordingVideoRender c;
  RecordingVideoRender::Log b_log;  // Outlives b.
  // On the heap, so that it can be destroyed while the proxy still lists it.
  RecordingVideoRender* b = new RecordingVideoRender(&b_log);
  proxy->RegistRender(&a);
  proxy->RegistRender(b);
  proxy->RegistRender(&c);
  track_.Deliver(64, 48, 1);

  proxy->UnRegistRender(&a, true);
  EXPECT_EQ(160, a.last_frame().width);  // The black frame.
  EXPECT_EQ(120, a.last_frame().height);
  EXPECT_EQ(16, a.last_frame().mark);
  EXPECT_FALSE(proxy->HasRender(&a));

  delete b;  // Leaves by itself, without a black frame.
  EXPECT_FALSE(proxy->HasRender(b));
  ASSERT_FALSE(b_log.events().empty());
  // The black frame would have left 160 here.
  EXPECT_EQ(64, b_log.events().back().width);
  EXPECT_TRUE(room_.Contains("rtcimp::VideoRenderProxy::OnDestroy:"
                             "DestroyNotify by object = "));
  track_.Deliver(64, 48, 2);
  // Both frames arrived, so the loss of the other two renderers did not disturb c.
  EXPECT_EQ(2u, c.frames());
  EXPECT_EQ(2, c.last_frame().mark);
  EXPECT_EQ(2u, a.frames());  // One real frame, then black; nothing since.

  // Unregistering an unknown renderer still gives it the black frame.
  RecordingVideoRender stranger;
  proxy->UnRegistRender(&stranger, true);
  EXPECT_EQ(160, stranger.last_frame().width);
}

TEST_F(VideoRenderProxyTest, PreviewRendererLeavesWithBlack) {
  auto proxy = VideoRenderProxy::Create(kCam, track_.track(), &room_);
  RecordingVideoRender normal;
  RecordingVideoRender preview;
  proxy->RegistRender(&normal);
  proxy->RegistRender(&preview);
  // The second registration turns the existing entry into a preview one, so a single removal below
  // takes the renderer out altogether.
  proxy->RegistPreviewRender(&preview);
  track_.Deliver(64, 48, 1);
  proxy->UnRegistPreviewRender();
  EXPECT_FALSE(proxy->HasRender(&preview));
  EXPECT_TRUE(proxy->HasRender(&normal));
  EXPECT_EQ(160, preview.last_frame().width);
  proxy->UnRegistPreviewRender();  // No preview renderer left: no change.
  EXPECT_TRUE(proxy->HasRender(&normal));
  // Still the delivered width, so neither call sent the black frame to the normal renderer.
  EXPECT_EQ(64, normal.last_frame().width);
}

TEST_F(VideoRenderProxyTest, ResetVideoTrackMovesTheProxy) {
  FakeVideoTrack other("u1cam_ass1");
  auto proxy = VideoRenderProxy::Create(kCam, nullptr, &room_);
  RecordingVideoRender render;
  proxy->RegistRender(&render);
  EXPECT_FALSE(proxy->HasVideoTrack());
  proxy->ResetVideoTrack(track_.track());
  proxy->ResetVideoTrack(track_.track());  // The same track: no change.
  track_.Deliver(64, 48, 1);
  EXPECT_EQ(1u, render.frames());  // Added once.

  proxy->ResetVideoTrack(other.track());
  track_.Deliver(64, 48, 2);
  other.Deliver(64, 48, 3);
  // Frame 2 came from the track that was left and is lost; frames 1 and 3 make the two counted
  // below.
  EXPECT_EQ(3, render.last_frame().mark);
  EXPECT_EQ(2u, render.frames());

  // Null leaves the track but keeps the renderers, ready for a later track; frame 4 therefore goes
  // nowhere.
  proxy->ResetVideoTrack(nullptr);
  EXPECT_FALSE(proxy->HasVideoTrack());
  EXPECT_TRUE(proxy->HasRenders());
  other.Deliver(64, 48, 4);
  EXPECT_EQ(2u, render.frames());
}

TEST_F(VideoRenderProxyTest, ReleasedProxyLeavesTrackAndRenderers) {
  RecordingVideoRender* render = new RecordingVideoRender;
  {
    // The local proxy holds the only reference, so the end of the block destroys the object.
    auto proxy = VideoRenderProxy::Create(kCam, track_.track(), &room_);
    proxy->RegistRender(render);
  }
  track_.Deliver(64, 48, 1);
  EXPECT_EQ(0u, render->frames());
  room_.Clear();
  delete render;  // Would reach the gone proxy if it were still listed.
  EXPECT_FALSE(room_.Contains("OnDestroy"));
}

}  // namespace
}  // namespace rtcimp
