#include "src/nyxbase/peerconnection/videojoinerparticipant.h"

#include <stdint.h>
#include <string.h>

#include <limits>
#include <memory>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/joiner_frames.h"
#include "src/nyxbase/peerconnection/testing/manual_video_joiner.h"
#include "src/nyxbase/videorender/testing/foreign_frame.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::Frame;
using testing::kBlack;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kWhite;
using testing::PixelOf;
using testing::Yuv;

const MediaId kCam("u1", "cam", MediaId::kVideo);

TEST(VideoJoinerLayerTest, PixelsFollowFractionsAndBack) {
  struct Case {
    const char* name;
    bool relative;
    float x, y, w, h;                // relative form
    int32_t px, py, pw, ph;          // pixel form
    int32_t view_w, view_h;
    int32_t want_px, want_py, want_pw, want_ph;
    float want_x, want_w;
  } cases[] = {
      // Products truncate toward zero, negative ones included.
      {"half of odd", true, .5f, .5f, .5f, .5f, 0, 0, 0, 0, 641, 481,
       320, 240, 320, 240, .5f, .5f},
      {"negative", true, -.5f, .25f, .75f, .75f, 0, 0, 0, 0, 641, 481,
       -320, 120, 480, 360, -.5f, .75f},
      {"pixels to fractions", false, 0, 0, 0, 0, 160, 120, 320, 240, 640, 480,
       160, 120, 320, 240, .25f, .5f},
      {"no view", false, 0, 0, 0, 0, 160, 120, 320, 240, 0, 0,
       160, 120, 320, 240, 0.f, 0.f},
      // Far outside the int32 range the pixels stop at its ends.
      {"huge fraction", true, 1e10f, -1e10f, 1.f, 1.f, 0, 0, 0, 0, 640, 480,
       std::numeric_limits<int32_t>::max(),
       std::numeric_limits<int32_t>::min(), 640, 480, 1e10f, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoJoinerLayer layer;
    if (c.relative)
      EXPECT_TRUE(layer.setRelativeRect(3, c.x, c.y, c.w, c.h));
    else
      EXPECT_TRUE(layer.setPixelRect(3, c.px, c.py, c.pw, c.ph));
    layer.SetViewSize(c.view_w, c.view_h);
    EXPECT_EQ(c.want_px, layer.px);
    EXPECT_EQ(c.want_py, layer.py);
    EXPECT_EQ(c.want_pw, layer.pw);
    EXPECT_EQ(c.want_ph, layer.ph);
    EXPECT_FLOAT_EQ(c.want_x, layer.x);
    EXPECT_FLOAT_EQ(c.want_w, layer.w);
    EXPECT_EQ(3, layer.zorder);
  }
}

TEST(VideoJoinerLayerTest, SameValuesChangeNothing) {
  VideoJoinerLayer layer;
  layer.SetViewSize(640, 480);
  EXPECT_TRUE(layer.setRelativeRect(1, .1f, .2f, .3f, .4f));
  EXPECT_FALSE(layer.setRelativeRect(1, .1f, .2f, .3f, .4f));
  EXPECT_TRUE(layer.setRelativeRect(2, .1f, .2f, .3f, .4f));  // z alone
  EXPECT_TRUE(layer.setPixelRect(2, 10, 20, 30, 40));
  EXPECT_FALSE(layer.setPixelRect(2, 10, 20, 30, 40));
  EXPECT_FALSE(layer.relative);
  EXPECT_FLOAT_EQ(10.f / 640.f, layer.x);
  // Back to relative with the fractions it holds: no change, but the mode.
  EXPECT_FALSE(layer.setRelativeRect(2, layer.x, layer.y, layer.w, layer.h));
  EXPECT_TRUE(layer.relative);
}

TEST(VideoJoinerLayerTest, TouchingRectanglesDoNotIntersect) {
  const VideoJoinerRect a{0.f, 0.f, .5f, .5f};
  EXPECT_FALSE(a.Intersects({.5f, 0.f, 1.f, .5f}));   // right
  EXPECT_FALSE(a.Intersects({0.f, .5f, .5f, 1.f}));   // below
  EXPECT_FALSE(a.Intersects({-.5f, 0.f, 0.f, .5f}));  // left
  EXPECT_FALSE(a.Intersects({0.f, -.5f, .5f, 0.f}));  // above
  EXPECT_TRUE(a.Intersects({.49f, .49f, 1.f, 1.f}));
  EXPECT_TRUE(a.Intersects({.1f, .1f, .2f, .2f}));  // inside
}

// A participant of a joiner that is not idle (a listener, another input),
// placed into a 640 x 480 picture of its own.
class ParticipantTest : public ::testing::Test {
 protected:
  ParticipantTest() : clock_(100000), joiner_(testing::ManualVideoJoiner::Create(nullptr)) {
    joiner_->setListener(&listener_);
    joiner_->addOverlayVideo(MediaId("u9", "other", MediaId::kVideo), 0, 0.f,
                             0.f, .1f, .1f);
  }
  ~ParticipantTest() override { joiner_->setListener(nullptr); }

  std::unique_ptr<VideoJoinerParticipant> Pixel(int32_t x,
                                                int32_t y,
                                                int32_t w,
                                                int32_t h) {
    std::unique_ptr<VideoJoinerParticipant> p(
        new VideoJoinerParticipant(joiner_.get(), kCam, 1, x, y, w, h));
    p->SetViewSize(640, 480);
    return p;
  }
  std::unique_ptr<VideoJoinerParticipant> Relative(float x,
                                                   float y,
                                                   float w,
                                                   float h) {
    std::unique_ptr<VideoJoinerParticipant> p(
        new VideoJoinerParticipant(joiner_.get(), kCam, 1, x, y, w, h));
    p->SetViewSize(640, 480);
    return p;
  }
  Yuv At(int x, int y) const { return PixelOf(*out_, x, y); }

  rtc::ScopedFakeClock clock_;
  testing::FrameKeepingRender listener_;
  rtcbase::scoped_refptr<testing::ManualVideoJoiner> joiner_;
  std::unique_ptr<VideoFrameImp> out_ = Frame(640, 480, kBlack);
};

TEST_F(ParticipantTest, ZeroPixelLayerTakesTheFirstFramesSize) {
  auto p = Pixel(10, 20, 0, 0);
  p->RenderFrame(Frame(200, 100, kRed).get());
  EXPECT_EQ(200, p->w());
  EXPECT_EQ(100, p->h());
  EXPECT_EQ(10, p->x());
  EXPECT_EQ(1, p->zorder());
  p->RenderFrame(Frame(64, 64, kBlue).get());  // scaled into 200 x 100 now
  EXPECT_EQ(200, p->w());
  p->JoinToFrame(out_.get());
  EXPECT_EQ(kBlue, At(10, 20));
  EXPECT_EQ(kBlue, At(209, 119));
  EXPECT_EQ(kBlack, At(210, 119));
  EXPECT_EQ(kBlack, At(9, 20));
}

TEST_F(ParticipantTest, WiderFrameIsCutInTheMiddleThenScaled) {
  // 1280 x 720 into 320 x 240: the middle 960 columns are kept, so the
  // green side bands of 160 columns are gone.
  auto frame = Frame(1280, 720, kGreen);
  testing::FillRect(frame.get(), 160, 0, 960, 720, kRed);
  auto p = Pixel(0, 0, 320, 240);
  p->RenderFrame(frame.get());
  p->JoinToFrame(out_.get());
  for (int x : {0, 1, 160, 318, 319})
    EXPECT_EQ(kRed, At(x, 120)) << x;
  EXPECT_EQ(kBlack, At(320, 120));
}

TEST_F(ParticipantTest, ScalingTakesNearestSamplesWithoutFiltering) {
  // Columns alternate between two values: halved without a filter, every
  // sample is one of them, none between.
  auto frame = Frame(640, 480, kBlack);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x)
      frame->GetYPlane()[y * frame->GetYPitch() + x] = x % 2 ? 200 : 50;
  }
  auto p = Pixel(0, 0, 320, 240);
  p->RenderFrame(frame.get());
  p->JoinToFrame(out_.get());
  for (int x = 0; x < 320; ++x) {
    const int v = At(x, 100).y;
    EXPECT_TRUE(v == 50 || v == 200) << x << ": " << v;
  }
}

TEST_F(ParticipantTest, FrameOfTheLayersSizeIsCopiedUnscaled) {
  auto frame = Frame(640, 480, kBlack);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x)
      frame->GetYPlane()[y * frame->GetYPitch() + x] = (x * 7 + y * 3) & 0xff;
  }
  auto p = Pixel(0, 0, 640, 480);
  p->RenderFrame(frame.get());
  p->JoinToFrame(out_.get());
  for (int y = 0; y < 480; ++y) {
    ASSERT_EQ(0, memcmp(frame->GetYPlane() + y * frame->GetYPitch(),
                        out_->GetYPlane() + y * out_->GetYPitch(), 640))
        << y;
  }
}

TEST_F(ParticipantTest, RotatedFramesAreTurnedByTheDifference) {
  // Rotation 90: a 480 x 640 frame whose top 100 rows are white lands with
  // them on the right, turned clockwise to 640 x 480.
  auto tall = Frame(480, 640, kRed, 0, 90);
  testing::FillRect(tall.get(), 0, 0, 480, 100, kWhite);
  auto p = Pixel(0, 0, 640, 480);
  p->RenderFrame(tall.get());
  p->JoinToFrame(out_.get());
  EXPECT_EQ(kWhite, At(639, 0));
  EXPECT_EQ(kWhite, At(540, 479));
  EXPECT_EQ(kRed, At(539, 240));
  EXPECT_EQ(kRed, At(0, 0));

  // Rotation 180 of the layer's size: the top-left corner goes bottom-right.
  auto upside = Frame(640, 480, kRed, 0, 180);
  testing::FillRect(upside.get(), 0, 0, 64, 48, kBlue);
  p->RenderFrame(upside.get());
  p->JoinToFrame(out_.get());
  EXPECT_EQ(kBlue, At(639, 479));
  EXPECT_EQ(kBlue, At(576, 432));
  EXPECT_EQ(kRed, At(575, 431));
  EXPECT_EQ(kRed, At(0, 0));

  // The same rotation as the participant's: nothing to turn.
  p->setRotation(180);
  p->RenderFrame(upside.get());
  out_->SetToBlack();
  p->JoinToFrame(out_.get());  // the joined frame's 0 wins: nothing drawn
  EXPECT_EQ(0, p->rotation());
  EXPECT_EQ(kBlack, At(0, 0));
}

TEST_F(ParticipantTest, PlacementIsClippedToThePicture) {
  // At x = -100 only the part right of the picture's left edge shows.
  auto frame = Frame(320, 240, kGreen);
  testing::FillRect(frame.get(), 100, 0, 220, 240, kRed);
  auto left = Pixel(-100, 0, 320, 240);
  left->RenderFrame(frame.get());
  left->JoinToFrame(out_.get());
  EXPECT_EQ(kRed, At(0, 0));
  EXPECT_EQ(kRed, At(219, 239));
  EXPECT_EQ(kBlack, At(220, 0));
  EXPECT_EQ(kBlack, At(0, 240));

  // Wholly outside: nothing drawn.
  for (auto place : {std::make_pair(640, 0), std::make_pair(0, 480),
                     std::make_pair(-320, 0), std::make_pair(0, -240)}) {
    auto away = Pixel(place.first, place.second, 320, 240);
    away->RenderFrame(Frame(320, 240, kBlue).get());
    away->JoinToFrame(out_.get());
  }
  EXPECT_EQ(kBlack, At(639, 479));
  EXPECT_EQ(kBlack, At(320, 240));
}

TEST_F(ParticipantTest, OddXWritesChromaFromColumn51AndStaysInItsRow) {
  // Two luma rows from x = 101 to past the right edge: chroma row 0 from
  // column 51 to its end (320), and not one sample into row 1.
  auto p = Pixel(101, 0, 640, 2);
  p->RenderFrame(Frame(640, 2, kBlue).get());
  p->JoinToFrame(out_.get());
  const uint8_t* u = out_->GetUPlane();
  const int pitch = out_->GetUPitch();
  EXPECT_EQ(128, u[50]);
  EXPECT_EQ(kBlue.u, u[51]);
  EXPECT_EQ(kBlue.u, u[319]);
  EXPECT_EQ(128, u[pitch]);  // row 1, column 0
  EXPECT_EQ(kBlue.y, out_->GetYPlane()[101]);
  EXPECT_EQ(16, out_->GetYPlane()[100]);
}

TEST_F(ParticipantTest, StaleInputIsSkippedAndWarnedAboutForHalfASecond) {
  auto p = Pixel(0, 0, 64, 64);
  p->RenderFrame(Frame(64, 64, kRed).get());
  EXPECT_TRUE(p->needsRedraw());
  clock_.AdvanceMs(5000);
  p->JoinToFrame(out_.get());  // 5000 ms: still drawn
  EXPECT_EQ(kRed, At(0, 0));
  EXPECT_FALSE(p->needsRedraw());

  struct Case {
    uint32_t elapsed;
    bool warned;
  } cases[] = {{5001, true}, {5499, true}, {5500, false}, {60000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elapsed);
    out_->SetToBlack();
    p->setNeedsRedraw(true);
    clock_.SetTickMs(100000 + c.elapsed);
    rtc::LogCapture log(rtc::LS_WARNING);
    p->JoinToFrame(out_.get());
    EXPECT_EQ(kBlack, At(0, 0));
    EXPECT_TRUE(p->needsRedraw());  // kept for when frames come again
    EXPECT_EQ(c.warned ? 1u : 0u,
              log.Count("rtcimp::VideoJoinerParticipant::JoinToFrame: last "
                        "video frame >5s, userId=u1,cam"));
  }
  p->RenderFrame(Frame(64, 64, kBlue).get());
  p->JoinToFrame(out_.get());
  EXPECT_EQ(kBlue, At(0, 0));
}

TEST_F(ParticipantTest, TimeStampJumpsOfTwoSecondsAreWarned) {
  auto p = Pixel(0, 0, 64, 64);
  p->setTimestampSource(true);
  struct Case {
    int64_t ts;
    bool warned;
  } cases[] = {
      {1000000000, false},  // from 0: 1 s
      {3000000000, false},  // exactly 2 s
      {5000000001, true},   // past 2 s
      {4000000000, true},   // back in time
      {4033000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ts);
    const int64_t last = joiner_->lastVideoTimestamp();
    rtc::LogCapture log(rtc::LS_WARNING);
    p->RenderFrame(Frame(64, 64, kRed, c.ts).get());
    EXPECT_EQ(c.warned ? 1u : 0u,
              log.Count("rtcimp::VideoJoinerParticipant::FrameChanged: "
                        "FrameChanged, userId=u1,cam,video currTs=" +
                        std::to_string(c.ts) +
                        ",baseTs=" + std::to_string(last)));
    EXPECT_EQ(c.ts, joiner_->lastVideoTimestamp());
  }
  p->JoinToFrame(out_.get());
  EXPECT_EQ(4033000000, out_->GetTimeStamp());
}

// Declares rows narrower than its width: its planes cannot hold it.
class NarrowFrame : public testing::ForeignFrame {
 public:
  NarrowFrame() : ForeignFrame(640, 480) {}
  int32_t GetYPitch() const override { return 320; }
};

TEST_F(ParticipantTest, FramesThatCannotBeReadAreDropped) {
  auto p = Pixel(0, 0, 64, 64);
  NarrowFrame narrow;
  p->RenderFrame(&narrow);
  p->RenderFrame(nullptr);
  p->RenderFrame(Frame(0, 0, kRed).get());
  EXPECT_FALSE(p->needsRedraw());
  p->JoinToFrame(out_.get());
  EXPECT_EQ(kBlack, At(0, 0));

  // Without a listener the joiner is idle and frames are dropped as well.
  joiner_->setListener(nullptr);
  p->RenderFrame(Frame(64, 64, kRed).get());
  EXPECT_FALSE(p->needsRedraw());
}

TEST_F(ParticipantTest, RelativeLayerOfNoSizeDrawsNothing) {
  // 0.001 of 640 is no pixel: no buffer, nothing drawn.
  auto tiny = Relative(0.f, 0.f, .001f, .001f);
  EXPECT_EQ(0, tiny->w());
  tiny->RenderFrame(Frame(64, 64, kRed).get());
  tiny->JoinToFrame(out_.get());
  EXPECT_EQ(kBlack, At(0, 0));

  // With a buffer of an earlier size, the old picture is not drawn either,
  // while frames still count as new.
  auto p = Relative(0.f, 0.f, .1f, .1f);
  p->RenderFrame(Frame(64, 48, kRed).get());
  p->setRelativeRect(1, 0.f, 0.f, .001f, .001f);
  p->setNeedsRedraw(false);
  p->RenderFrame(Frame(64, 48, kBlue).get());
  EXPECT_TRUE(p->needsRedraw());
  p->JoinToFrame(out_.get());
  EXPECT_EQ(kBlack, At(0, 0));
}

TEST_F(ParticipantTest, MainParticipantPassesItsSizeToTheJoiner) {
  auto p = Pixel(0, 0, 0, 0);
  p->SetSize(1280, 720);
  EXPECT_EQ(1280, p->sourceWidth());
  EXPECT_EQ(720, p->sourceHeight());
  int32_t w, h;
  joiner_->viewSize(&w, &h);
  EXPECT_EQ(320, w);  // not the main video: the joiner ignores it
}

}  // namespace
}  // namespace rtcimp
