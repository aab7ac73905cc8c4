#include "src/nyxbase/peerconnection/videojoiner.h"

#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/audiomixer.h"
#include "src/nyxbase/peerconnection/testing/joiner_frames.h"
#include "src/nyxbase/peerconnection/testing/joiner_videos.h"
#include "src/nyxbase/peerconnection/testing/manual_video_joiner.h"
#include "src/nyxbase/videorender/testing/frame_keeping_render.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::FrameKeepingRender;
using testing::kBlack;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kWhite;
using testing::Yuv;

const MediaId kA("u1", "camA", MediaId::kVideo);
const MediaId kB("u2", "camB", MediaId::kVideo);
const MediaId kC("u3", "camC", MediaId::kVideo);
const MediaId kMine("me", "cam", MediaId::kVideo);

// A joiner over a real render manager whose videos the test feeds, turned
// by hand, with a listener that keeps the joined frames.
class VideoJoinerTest : public ::testing::Test {
 protected:
  VideoJoinerTest()
      : joiner_(testing::ManualVideoJoiner::Create(videos_.renders())) {
    for (const MediaId& id : {kA, kB, kC, kMine})
      videos_.Add(id);
    joiner_->setListener(&listener_);
  }
  ~VideoJoinerTest() override {
    joiner_->setAudioMixer(nullptr);
    joiner_->setListener(nullptr);
  }

  // Delivers and turns: true when a joined frame came.
  bool Show(const MediaId& id, int w, int h, const Yuv& c, int64_t ts = 0) {
    videos_.Deliver(id, w, h, c, ts);
    return joiner_->Turn();
  }
  Yuv At(int x, int y) const { return listener_.last_pixel(x, y); }
  VideoJoinerLayer Layer(const MediaId& id, bool* main = nullptr) {
    VideoJoinerLayer layer;
    EXPECT_TRUE(joiner_->layerOf(id, &layer, main));
    return layer;
  }
  bool Main(const MediaId& id) {
    bool main = false;
    return joiner_->layerOf(id, nullptr, &main) && main;
  }
  bool Present(const MediaId& id) {
    return joiner_->layerOf(id, nullptr, nullptr);
  }

  rtc::ScopedFakeClock clock_{100000};
  testing::JoinerVideos videos_;
  FrameKeepingRender listener_;
  rtcbase::scoped_refptr<testing::ManualVideoJoiner> joiner_;
};

TEST_F(VideoJoinerTest, RedMainWithABlueOverlayInItsCorner) {
  ASSERT_EQ(0, joiner_->setMainVideo(kA));
  ASSERT_EQ(0, joiner_->addOverlayVideo(kB, 1, .75f, .75f, .25f, .25f));
  videos_.Deliver(kA, 640, 480, kRed);
  videos_.Deliver(kB, 320, 240, kBlue);
  ASSERT_TRUE(joiner_->Turn());
  EXPECT_FALSE(joiner_->Turn());  // nothing new

  const std::vector<FrameKeepingRender::Event> events = listener_.events();
  ASSERT_EQ(2u, events.size());
  EXPECT_TRUE(events[0].is_size);
  EXPECT_EQ(640, events[0].width);
  EXPECT_EQ(480, events[0].height);
  EXPECT_FALSE(events[1].is_size);
  EXPECT_EQ(640, events[1].width);

  struct Probe {
    int x, y;
    Yuv want;
  } probes[] = {{0, 0, kRed},       {479, 359, kRed}, {479, 479, kRed},
                {480, 360, kBlue},  {639, 479, kBlue}, {560, 420, kBlue},
                {320, 240, kRed}};
  for (const Probe& p : probes)
    EXPECT_EQ(p.want, At(p.x, p.y)) << p.x << "," << p.y;
}

TEST_F(VideoJoinerTest, OverlaysOfOneZOrderAreStackedByMediaId) {
  ASSERT_EQ(0, joiner_->setViewSize(640, 480));
  // Added in the other order; kA (u1) is drawn first, kB (u2) over it.
  joiner_->addOverlayVideo(kB, 2, .25f, 0.f, .5f, .5f);
  joiner_->addOverlayVideo(kA, 2, 0.f, 0.f, .5f, .5f);
  joiner_->addOverlayVideo(kC, 1, 0.f, 0.f, 1.f, 1.f);
  EXPECT_EQ((std::vector<MediaId>{kC, kA, kB}), joiner_->drawingOrder());
  videos_.Deliver(kC, 640, 480, kGreen);
  videos_.Deliver(kA, 320, 240, kRed);
  videos_.Deliver(kB, 320, 240, kBlue);
  ASSERT_TRUE(joiner_->Turn());
  EXPECT_EQ(kRed, At(100, 100));
  EXPECT_EQ(kBlue, At(200, 100));  // the overlap
  EXPECT_EQ(kGreen, At(500, 400));

  // A new frame of the lower one redraws the overlapping one above it.
  ASSERT_TRUE(Show(kA, 320, 240, kRed));
  EXPECT_EQ(kBlue, At(200, 100));
  EXPECT_EQ(kRed, At(100, 100));
}

TEST_F(VideoJoinerTest, MainVideoCases) {
  rtc::LogCapture log(rtc::LS_INFO);
  // 6: a new id with no main video: a full-picture participant at -1.
  joiner_->setMainVideo(kA);
  EXPECT_EQ(kA, joiner_->mainVideo());
  EXPECT_TRUE(Main(kA));
  EXPECT_EQ(-1, Layer(kA).zorder);
  EXPECT_FLOAT_EQ(1.f, Layer(kA).w);

  // 2: the same id only attaches again.
  joiner_->setMainVideo(kA);
  EXPECT_TRUE(log.Contains("set main video repeat, only do attachrender again."));
  EXPECT_TRUE(Main(kA));

  // 3: another id that has no participant: the old main goes, the new one
  // covers the picture at z-order 0.
  joiner_->setMainVideo(kB);
  EXPECT_TRUE(log.Contains("remove the old main layer id = camA"));
  EXPECT_FALSE(Present(kA));
  EXPECT_TRUE(Main(kB));
  EXPECT_EQ(0, Layer(kB).zorder);

  // 1: an invalid id removes the main video altogether.
  joiner_->setMainVideo(MediaId());
  EXPECT_FALSE(Present(kB));
  EXPECT_FALSE(joiner_->mainVideo().isValid());

  // An invalid id without a main video makes no participant.
  joiner_->setMainVideo(MediaId());
  EXPECT_TRUE(joiner_->overlays().empty());

  // 5: an overlay becomes the main video; its place is kept.
  joiner_->addOverlayVideo(kA, 2, .5f, .5f, .25f, .25f);
  joiner_->setMainVideo(kA);
  EXPECT_TRUE(log.Contains("switch view to mainLayer mode, main layer id = camA"));
  EXPECT_TRUE(Main(kA));
  EXPECT_EQ(-1, Layer(kA).zorder);
  EXPECT_FLOAT_EQ(0.f, Layer(kA).x);

  // 4: another overlay swaps with it: A goes back to its saved place, B's
  // is saved.
  joiner_->addOverlayVideo(kB, 3, 0.f, 0.f, .5f, .5f);
  joiner_->setMainVideo(kB);
  EXPECT_TRUE(log.Contains(
      "switch the old main layer id = camA, to new main layer id = camB"));
  EXPECT_FALSE(Main(kA));
  EXPECT_EQ(2, Layer(kA).zorder);
  EXPECT_FLOAT_EQ(.5f, Layer(kA).x);
  EXPECT_FLOAT_EQ(.25f, Layer(kA).w);
  EXPECT_TRUE(Main(kB));
  EXPECT_EQ(-1, Layer(kB).zorder);
  EXPECT_EQ((std::vector<MediaId>{kB, kA}), joiner_->drawingOrder());

  // setViewSize: B back at its saved rectangle, but at -1, under A.
  EXPECT_EQ(0, joiner_->setViewSize(800, 600));
  EXPECT_FALSE(Main(kB));
  EXPECT_FALSE(joiner_->mainVideo().isValid());
  EXPECT_EQ(-1, Layer(kB).zorder);
  EXPECT_FLOAT_EQ(.5f, Layer(kB).w);
  EXPECT_EQ(400, Layer(kB).pw);
  EXPECT_EQ((std::vector<MediaId>{kB, kA}), joiner_->drawingOrder());
}

TEST_F(VideoJoinerTest, SwapWithoutASavedPlaceGivesTheOldMainTheNewOnes) {
  joiner_->setMainVideo(kA);  // case 6: nothing saved
  joiner_->addOverlayVideo(kB, 3, .5f, .25f, .5f, .5f);
  joiner_->setMainVideo(kB);
  EXPECT_TRUE(Main(kB));
  EXPECT_EQ(3, Layer(kA).zorder);
  EXPECT_FLOAT_EQ(.5f, Layer(kA).x);
  EXPECT_FLOAT_EQ(.25f, Layer(kA).y);
  // setViewSize with nothing saved: B covers the picture at -1.
  joiner_->setViewSize(640, 360);
  EXPECT_EQ(-1, Layer(kB).zorder);
  EXPECT_EQ(640, Layer(kB).pw);
  EXPECT_EQ(360, Layer(kB).ph);
}

TEST_F(VideoJoinerTest, PixelMainVideoGoesBackInPixels) {
  joiner_->setViewSize(640, 480);
  joiner_->addOverlayVideo(kA, 2, 320, 240, 160, 120);
  videos_.Deliver(kA, 1280, 720, kRed);  // its source size
  joiner_->setMainVideo(kA);
  EXPECT_EQ(1280, Layer(kA).pw);  // full picture of the source's size
  int32_t w, h;
  joiner_->viewSize(&w, &h);
  EXPECT_EQ(1280, w);
  EXPECT_EQ(720, h);
  joiner_->setViewSize(640, 480);
  const VideoJoinerLayer back = Layer(kA);
  EXPECT_FALSE(back.relative);
  EXPECT_EQ(-1, back.zorder);
  EXPECT_EQ(320, back.px);
  EXPECT_EQ(160, back.pw);
}

TEST_F(VideoJoinerTest, BadViewSizeIsRefusedButLeavesMainMode) {
  joiner_->setMainVideo(kA);
  ASSERT_TRUE(Show(kA, 640, 480, kRed));
  rtc::LogCapture log(rtc::LS_ERROR);
  for (auto size : {std::make_pair(0, 480), std::make_pair(640, -1),
                    std::make_pair(16385, 480)}) {
    EXPECT_EQ(1008, joiner_->setViewSize(size.first, size.second));
  }
  EXPECT_TRUE(log.Contains("Video size is invalid, width = 0, height = 480"));
  int32_t w, h;
  joiner_->viewSize(&w, &h);
  EXPECT_EQ(640, w);
  EXPECT_EQ(480, h);
  EXPECT_FALSE(Main(kA));
  EXPECT_FALSE(joiner_->mainVideo().isValid());
}

TEST_F(VideoJoinerTest, AddingAgainKeepsThePlaceAndUpdatesMove) {
  joiner_->setViewSize(640, 480);
  EXPECT_EQ(0, joiner_->addOverlayVideo(kA, 1, 0.f, 0.f, .5f, .5f));
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_EQ(0, joiner_->addOverlayVideo(kA, 4, .5f, .5f, .5f, .5f));
  EXPECT_TRUE(log.Contains("Don't add layer again."));
  EXPECT_EQ(1, Layer(kA).zorder);
  EXPECT_FLOAT_EQ(0.f, Layer(kA).x);

  EXPECT_EQ(0, joiner_->updateOverlayVideo(kA, 4, 160, 120, 320, 240));
  EXPECT_FALSE(Layer(kA).relative);
  EXPECT_EQ(4, Layer(kA).zorder);
  EXPECT_FLOAT_EQ(.25f, Layer(kA).x);

  rtc::LogCapture errors(rtc::LS_ERROR);
  EXPECT_EQ(1011, joiner_->updateOverlayVideo(kB, 1, 0.f, 0.f, .5f, .5f));
  EXPECT_EQ(1011, joiner_->updateOverlayVideo(kB, 1, 0, 0, 5, 5));
  EXPECT_TRUE(errors.Contains("Not found a layer, deviceId = camB"));
  EXPECT_EQ(1008, joiner_->addOverlayVideo(MediaId("u1", "", MediaId::kVideo),
                                           1, 0, 0, 5, 5));

  // Re-adding or updating the main video ends main-video mode.
  joiner_->setMainVideo(kA);
  joiner_->addOverlayVideo(kA, 5, 0.f, 0.f, .25f, .25f);
  EXPECT_TRUE(log.Contains("Update main layer zorder and pos mainLayerId = camA"));
  EXPECT_FALSE(Main(kA));
  EXPECT_EQ(5, Layer(kA).zorder);
  joiner_->setMainVideo(kA);
  joiner_->updateOverlayVideo(kA, 6, 0.f, 0.f, .25f, .25f);
  EXPECT_FALSE(Main(kA));
  EXPECT_FALSE(joiner_->mainVideo().isValid());
}

TEST_F(VideoJoinerTest, RemovalBlackensThePicture) {
  joiner_->setViewSize(640, 480);
  joiner_->addOverlayVideo(kA, 1, 0.f, 0.f, .5f, 1.f);
  joiner_->addOverlayVideo(kB, 1, .5f, 0.f, .5f, 1.f);
  videos_.Deliver(kA, 320, 480, kRed);
  ASSERT_TRUE(Show(kB, 320, 480, kBlue));
  EXPECT_EQ(kBlue, At(400, 100));
  EXPECT_EQ(0, joiner_->removeOverlayVideo(kB));
  EXPECT_EQ(0, joiner_->removeOverlayVideo(kB));  // unknown now: still 0
  // Its frames no longer count.
  videos_.Deliver(kB, 320, 480, kBlue);
  EXPECT_FALSE(joiner_->Turn());
  ASSERT_TRUE(Show(kA, 320, 480, kRed));
  EXPECT_EQ(kBlack, At(400, 100));
  EXPECT_EQ(kRed, At(100, 100));

  // Cleared: no participant, nothing composed.
  EXPECT_EQ(0, joiner_->clearOverlayVideo());
  EXPECT_TRUE(joiner_->overlays().empty());
  EXPECT_FALSE(Show(kA, 320, 480, kRed));
}

// The studio-range colour of an RGB background within one step in each
// plane: converters round differently.
::testing::AssertionResult Near(const Yuv& want, const Yuv& got) {
  if (abs(want.y - got.y) <= 1 && abs(want.u - got.u) <= 1 &&
      abs(want.v - got.v) <= 1)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "want " << want.y << "," << want.u << "," << want.v << " got "
         << got.y << "," << got.u << "," << got.v;
}

// Wherever no video is drawn the picture has its background colour: with a
// new size, repainted for a new colour at the same size, where a removed
// video was; kept by the size alone and by a refused size; black for 0.
TEST_F(VideoJoinerTest, TheBackgroundColourIsWhereNoVideoIs) {
  ASSERT_EQ(0, joiner_->setViewSize(640, 480, 0xFFFFFF));
  joiner_->addOverlayVideo(kA, 1, 0.f, 0.f, .5f, 1.f);
  ASSERT_TRUE(Show(kA, 320, 480, kRed));
  EXPECT_EQ(kRed, At(100, 100));
  EXPECT_TRUE(Near(kWhite, At(320, 0)));
  EXPECT_TRUE(Near(kWhite, At(639, 479)));

  ASSERT_EQ(0, joiner_->setViewSize(640, 480, 0x0000FF));
  ASSERT_TRUE(Show(kA, 320, 480, kRed));
  EXPECT_EQ(kRed, At(100, 100));
  EXPECT_TRUE(Near(kBlue, At(400, 100)));

  joiner_->addOverlayVideo(kB, 1, .5f, 0.f, .5f, 1.f);
  videos_.Deliver(kB, 320, 480, kGreen);
  ASSERT_TRUE(Show(kA, 320, 480, kRed));
  EXPECT_EQ(kGreen, At(400, 100));
  EXPECT_EQ(0, joiner_->removeOverlayVideo(kB));
  ASSERT_TRUE(Show(kA, 320, 480, kRed));
  EXPECT_TRUE(Near(kBlue, At(400, 100)));

  struct Step {
    const char* name;
    int32_t width;
    int32_t height;
    int64_t background;  // -1: the size alone
    int result;
    uint32_t kept;
    Yuv right;  // at the right edge, where kA is not
  } const steps[] = {
      {"the size alone", 320, 240, -1, 0, 0x0000FF, kBlue},
      {"a refused size", 0, 240, 0xFFFFFF, 1008, 0x0000FF, kBlue},
      {"the top byte does not count", 320, 240, 0x7FFFFFFF, 0, 0xFFFFFF,
       kWhite},
      {"0 is black", 320, 240, 0, 0, 0, kBlack},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.result,
              s.background < 0
                  ? joiner_->setViewSize(s.width, s.height)
                  : joiner_->setViewSize(s.width, s.height,
                                         static_cast<int32_t>(s.background)));
    EXPECT_EQ(s.kept, joiner_->background());
    ASSERT_TRUE(Show(kA, 160, 240, kRed));
    EXPECT_EQ(kRed, At(0, 0));
    EXPECT_TRUE(Near(s.right, At(319, 239)));
  }
  EXPECT_EQ(kBlack, At(319, 239));  // exactly the black of before
}

TEST_F(VideoJoinerTest, ListenerHearsTheSizeOnlyWithAFrame) {
  // Overlays alone: 320 x 240 frames without a size.
  joiner_->addOverlayVideo(kB, 1, 0.f, 0.f, .5f, .5f);
  ASSERT_TRUE(Show(kB, 160, 120, kBlue));
  std::vector<FrameKeepingRender::Event> events = listener_.events();
  ASSERT_EQ(1u, events.size());
  EXPECT_FALSE(events[0].is_size);
  EXPECT_EQ(320, events[0].width);

  // The main video's size comes first; nothing goes out before a frame.
  listener_.Clear();
  joiner_->setMainVideo(kA);
  videos_.Deliver(kA, 640, 480, kRed);
  events = listener_.events();
  EXPECT_TRUE(events.empty());
  ASSERT_TRUE(joiner_->Turn());
  ASSERT_TRUE(Show(kA, 1280, 720, kRed));
  events = listener_.events();
  ASSERT_EQ(4u, events.size());
  EXPECT_TRUE(events[0].is_size);
  EXPECT_EQ(640, events[0].width);
  EXPECT_TRUE(events[2].is_size);
  EXPECT_EQ(1280, events[2].width);
  EXPECT_EQ(720, events[2].height);
  EXPECT_FALSE(events[3].is_size);
  EXPECT_EQ(1280, events[3].width);
  // The relative overlay kept its fractions.
  EXPECT_FLOAT_EQ(.5f, Layer(kB).w);
  EXPECT_EQ(640, Layer(kB).pw);
  EXPECT_EQ(360, Layer(kB).ph);

  // Another listener hears the size with its first frame too.
  FrameKeepingRender other;
  joiner_->setListener(&other);
  ASSERT_TRUE(Show(kA, 1280, 720, kRed));
  events = other.events();
  ASSERT_EQ(2u, events.size());
  EXPECT_TRUE(events[0].is_size);
  EXPECT_EQ(1280, events[0].width);
  joiner_->setListener(&listener_);
}

TEST_F(VideoJoinerTest, NothingIsComposedWithoutAListener) {
  joiner_->setListener(nullptr);
  joiner_->setMainVideo(kA);
  videos_.Deliver(kA, 640, 480, kRed);
  EXPECT_FALSE(joiner_->Turn());
  joiner_->setListener(&listener_);
  ASSERT_TRUE(Show(kA, 640, 480, kRed));
  EXPECT_EQ(kRed, At(10, 10));
}

TEST_F(VideoJoinerTest, BaseStampsGoToTheMixerOnFrames1And514) {
  auto mixer = AudioMixer::Create();
  joiner_->setSelfID("me");
  joiner_->setAudioMixer(mixer.get());
  joiner_->addOverlayVideo(kA, 0, 0.f, 0.f, .5f, .5f);  // not the own user
  joiner_->addOverlayVideo(kMine, 1, .5f, 0.f, .5f, .5f);
  // A listener and the own video: the mixer waits for the first stamp.
  EXPECT_EQ((std::vector<bool>{true}), joiner_->waits());
  EXPECT_TRUE(mixer->isWaitingForBaseTS());
  const int64_t kFrame = 33000000;
  videos_.Deliver(kMine, 64, 48, kBlue, kFrame);
  EXPECT_FALSE(mixer->isWaitingForBaseTS());
  for (int n = 2; n <= 1100; ++n) {
    videos_.Deliver(kA, 64, 48, kRed, 999);  // no source of stamps
    videos_.Deliver(kMine, 64, 48, kBlue, n * kFrame);
  }
  EXPECT_EQ((std::vector<uint64_t>{1 * kFrame, 514 * kFrame, 1027 * kFrame}),
            joiner_->base_stamps());
  ASSERT_TRUE(joiner_->Turn());
  EXPECT_EQ(1100 * kFrame, listener_.frame()->GetTimeStamp());

  // setListener sends the next stamp at once.
  joiner_->setListener(&listener_);
  videos_.Deliver(kMine, 64, 48, kBlue, 1101 * kFrame);
  EXPECT_EQ(1101u * kFrame, joiner_->base_stamps().back());
  joiner_->setAudioMixer(nullptr);
}

TEST_F(VideoJoinerTest, MixerWaitsOnlyWhileTheOwnVideoIsHeld) {
  auto mixer = AudioMixer::Create();
  joiner_->setSelfID("me");
  // No own video: the mixer is not held back.
  joiner_->setAudioMixer(mixer.get());
  joiner_->addOverlayVideo(kA, 0, 0.f, 0.f, .5f, .5f);
  EXPECT_TRUE(joiner_->waits().empty());
  // The own video comes: its first stamp is awaited and sent at once.
  joiner_->addOverlayVideo(kMine, 1, .5f, 0.f, .5f, .5f);
  EXPECT_EQ((std::vector<bool>{true}), joiner_->waits());
  EXPECT_TRUE(mixer->isWaitingForBaseTS());
  // It goes before any frame: the mixer is let go.
  joiner_->removeOverlayVideo(kMine);
  EXPECT_EQ((std::vector<bool>{true, false}), joiner_->waits());
  EXPECT_FALSE(mixer->isWaitingForBaseTS());

  // Without a listener nothing waits (frames are dropped, no stamp could
  // come); with it the mixer waits again, and the first stamp goes out at
  // once.
  joiner_->setListener(nullptr);
  joiner_->addOverlayVideo(kMine, 1, .5f, 0.f, .5f, .5f);
  joiner_->setAudioMixer(mixer.get());
  EXPECT_EQ(2u, joiner_->waits().size());
  videos_.Deliver(kMine, 64, 48, kBlue, 5);
  EXPECT_TRUE(joiner_->base_stamps().empty());  // idle: dropped
  joiner_->setListener(&listener_);
  EXPECT_EQ((std::vector<bool>{true, false, true}), joiner_->waits());
  videos_.Deliver(kMine, 64, 48, kBlue, 7);
  EXPECT_EQ((std::vector<uint64_t>{7}), joiner_->base_stamps());
  // Letting the listener go lets the mixer go.
  joiner_->setListener(nullptr);
  joiner_->setListener(&listener_);
  joiner_->setListener(nullptr);
  EXPECT_EQ((std::vector<bool>{true, false, true, true, false}),
            joiner_->waits());
  joiner_->setAudioMixer(nullptr);
}

}  // namespace
}  // namespace rtcimp
