// The mixer layouts over a joined room's video module: the exact places of
// the overlay and segment layouts in both orientations (as the bit
// patterns of the floats the mixer gets), their space, re-placing after a
// removal, the parameters' checks, the overlay's main video and the manual
// rectangles.

#include "src/livecast/vmixerlayout.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/livecast/testing/mixer_recording_session.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace rtcimp {
namespace {

using testing::FloatBits;
using testing::Lines;

// Single-precision constants of the places, as bits.
const char kZero[] = "00000000";
const char kHalf[] = "3f000000";
const char kOne[] = "3f800000";
const char kThird[] = "3e99999a";    // 0.3
const char kSeven[] = "3f333333";    // 0.7
// One step below the float nearest 0.4 (3ecccccd), because 0.7f and 0.3f are already rounded. Such
// differences are why the tests compare bits and not decimals.
const char kFour[] = "3ecccccc";     // 0.7 - 0.3 = 0.39999998
// The error carries on: 0.39999998 - 0.3 lies five steps below the float nearest 0.1 (3dcccccd).
const char kOneish[] = "3dccccc8";   // 0.099999964
const char kSix[] = "3f199999";      // 1 - 0.1 - 0.3 = 0.59999996
const char kThree[] = "3e999998";    // 0.29999995
// 0.29999995 - 0.3 gives exactly -2^-24: the third portrait overlay starts a hair above the
// picture, which hasSpace permits through its -0.01 limit.
const char kNearZero[] = "b3800000"; // -0.0000000596

// Builds the line recorded for one rectangle, with x, y, w and h as float bits. |z| defaults to 0
// because the automatic layouts pass 0 as the z-order; the manual test gives its own.
std::string Rect(const char* what,
                 const std::string& id,
                 const std::string& x,
                 const std::string& y,
                 const std::string& w,
                 const std::string& h,
                 int z = 0) {
  return std::string(what) + " u1/" + id + "/2 z" + std::to_string(z) + " " +
         x + " " + y + " " + w + " " + h;
}

class LayoutTest : public testing::VideoTest {
 protected:
  void SetUp() override {
    Joined();
    video()->SetStreamSession(mixer_.get());
    // Three overlays fill a row, so the fourth camera is the one a full layout has to refuse.
    for (const char* id : {"u1_a", "u1_b", "u1_c", "u1_d"})
      mixer_->SetPublished(MediaId("u1", id, MediaId::kVideo), true, false);
  }
  // Points the module back at the base fixture's session, since mixer_ is a member of this class
  // and is destroyed before the base fixture.
  void TearDown() override { video()->SetStreamSession(session_.get()); }

  // A layout of |kind| on the module, sized; the mixer calls so far are
  // dropped.
  template <class Layout>
  std::unique_ptr<Layout> Make(int kind, int width, int height) {
    // An unchecked downcast: |kind| and |Layout| must name the same layout, since the factory
    // returns the base type.
    std::unique_ptr<Layout> layout(
        static_cast<Layout*>(createMixerLayout(kind)));
    // This refusal still binds the module, which is why setMixerSize alone then reaches the mixer.
    EXPECT_EQ(1009, layout->initMVideo(video()));  // no size yet
    EXPECT_EQ(0, layout->setMixerSize(width, height));
    mixer_->TakeMixer();
    return layout;
  }

  rtcbase::scoped_refptr<testing::MixerRecordingSession> mixer_{
      new rtcbase::RefCountedObject<testing::MixerRecordingSession>()};
};

TEST_F(LayoutTest, TheOverlayPlacesThreeInARowInEitherOrientation) {
  struct Case {
    const char* name;
    int width;
    int height;
    Lines places;
  } cases[] = {
      {"landscape: along the bottom, right to left",
       1280,
       720,
       {Rect("add", "u1_a", kSeven, kSix, kThird, kThird),
        Rect("add", "u1_b", kFour, kSix, kThird, kThird),
        Rect("add", "u1_c", kOneish, kSix, kThird, kThird)}},
      {"portrait: up the right edge",
       720,
       1280,
       {Rect("add", "u1_a", kSeven, kSix, kThird, kThird),
        Rect("add", "u1_b", kSeven, kThree, kThird, kThird),
        Rect("add", "u1_c", kSeven, kNearZero, kThird, kThird)}},
      {"a square is portrait",
       720,
       720,
       {Rect("add", "u1_a", kSeven, kSix, kThird, kThird),
        Rect("add", "u1_b", kSeven, kThree, kThird, kThird),
        Rect("add", "u1_c", kSeven, kNearZero, kThird, kThird)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = Make<VOverlayAutoLayout>(vexo::nyx::vl_auto_overlay,
                                           c.width, c.height);
    EXPECT_TRUE(layout->hasSpace());
    for (const char* id : {"u1_a", "u1_b", "u1_c"})
      EXPECT_TRUE(layout->addSubVideo(id));
    EXPECT_EQ(c.places, mixer_->TakeMixer());
    EXPECT_FALSE(layout->hasSpace());
    // The capture starts after the three accepted videos, so the logged refusal comes from u1_d.
    rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
    EXPECT_FALSE(layout->addSubVideo("u1_d"));
    EXPECT_TRUE(log.Contains("no spaces. deviceId:u1_d,m_curr_x_or_y:"));
    EXPECT_TRUE(mixer_->TakeMixer().empty());
    EXPECT_EQ(3u, layout->subVideos().size());
  }
}

// Both cases start from the constructor's 0.5 x 1.0 tiles, and the picture's orientation decides
// whether 0.5 becomes the width or the height. These places are exact in binary, so no rounding
// shows.
TEST_F(LayoutTest, TheSegmentTakesTwoHalvesAsColumnsOrRows) {
  struct Case {
    const char* name;
    int width;
    int height;
    Lines places;
  } cases[] = {
      {"landscape: columns",
       1280,
       720,
       {Rect("add", "u1_a", kZero, kZero, kHalf, kOne),
        Rect("add", "u1_b", kHalf, kZero, kHalf, kOne)}},
      {"portrait: rows",
       720,
       1280,
       {Rect("add", "u1_a", kZero, kZero, kOne, kHalf),
        Rect("add", "u1_b", kZero, kHalf, kOne, kHalf)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layout = Make<VSegmentAutoLayout>(vexo::nyx::vl_auto_segment,
                                           c.width, c.height);
    EXPECT_TRUE(layout->addSubVideo("u1_a"));
    EXPECT_TRUE(layout->addSubVideo("u1_b"));
    // Two halves have moved the cursor to 1.0, beyond the 0.9 limit.
    EXPECT_FALSE(layout->hasSpace());
    EXPECT_FALSE(layout->addSubVideo("u1_c"));
    EXPECT_EQ(c.places, mixer_->TakeMixer());
  }
}

TEST_F(LayoutTest, ARemovalReplacesTheOthersFromTheStart) {
  auto layout =
      Make<VOverlayAutoLayout>(vexo::nyx::vl_auto_overlay, 1280, 720);
  for (const char* id : {"u1_a", "u1_b", "u1_c"})
    ASSERT_TRUE(layout->addSubVideo(id));
  mixer_->TakeMixer();
  // An id that is not listed returns before relayout, so no update lines follow.
  EXPECT_FALSE(layout->removeSubVideo("u1_d"));
  EXPECT_TRUE(mixer_->TakeMixer().empty());
  EXPECT_TRUE(layout->removeSubVideo("u1_a"));
  // The removal comes first, then an update for each remaining video in list order: b moves from
  // 0.4 to 0.7 and c from 0.1 to 0.4.
  EXPECT_EQ((Lines{"remove u1/u1_a/2",
                   Rect("update", "u1_b", kSeven, kSix, kThird, kThird),
                   Rect("update", "u1_c", kFour, kSix, kThird, kThird)}),
            mixer_->TakeMixer());
  // The freed place is the next one.
  EXPECT_TRUE(layout->addSubVideo("u1_d"));
  EXPECT_EQ(Lines{Rect("add", "u1_d", kOneish, kSix, kThird, kThird)},
            mixer_->TakeMixer());
}

TEST_F(LayoutTest, ParametersAreCheckedAndRefusedWhileVideosArePlaced) {
  auto layout =
      Make<VOverlayAutoLayout>(vexo::nyx::vl_auto_overlay, 1280, 720);
  struct Bad {
    float w, h, x, y;
  } bad[] = {{0.05f, 0.3f, 0.5f, 0.5f},
             {0.3f, 1.01f, 0.5f, 0.5f},
             {0.3f, 0.3f, -0.1f, 0.5f},
             {0.3f, 0.3f, 0.5f, 1.5f}};
  // Each row breaks one value, in the order width, height, x, y, and keeps the other three in
  // range.
  for (const Bad& b : bad)
    EXPECT_EQ(1008, layout->autoLayoutParams(true, b.w, b.h, b.x, b.y));
  EXPECT_EQ(FloatBits(0.3f), FloatBits(layout->width()));

  ASSERT_TRUE(layout->addSubVideo("u1_a"));
  mixer_->TakeMixer();
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  // These values are in range. The refusal comes from the cursor, which one overlay has moved from
  // 0.7 to 0.4, away from the start.
  EXPECT_EQ(1015, layout->autoLayoutParams(true, 0.2f, 0.2f, 0.0f, 0.1f));
  EXPECT_TRUE(log.Contains(
      "layout has sub videos, cann't set params before clear layout. "
      "xy_begin="));
  layout->clearVideos();
  EXPECT_EQ(Lines{"clear"}, mixer_->TakeMixer());
  // Bounds included; the next video starts at the new edge.
  EXPECT_EQ(0, layout->autoLayoutParams(true, 0.1f, 1.0f, 0.0f, 1.0f));
  // A second change straight after the first is accepted, since setting parameters moves the start
  // and the cursor together.
  EXPECT_EQ(0, layout->autoLayoutParams(true, 0.2f, 0.2f, 0.0f, 0.1f));
  ASSERT_TRUE(layout->addSubVideo("u1_b"));
  EXPECT_EQ(Lines{Rect("add", "u1_b", kZero, FloatBits(0.1f), FloatBits(0.2f),
                       FloatBits(0.2f))},
            mixer_->TakeMixer());

  // The segment layout puts the larger value along the shorter side.
  auto segment =
      Make<VSegmentAutoLayout>(vexo::nyx::vl_auto_segment, 1280, 720);
  // 0.2 x 0.4 already has its larger value as the height, so this landscape layout keeps both as
  // given; a portrait one would exchange them.
  EXPECT_EQ(0, segment->autoLayoutParams(false, 0.2f, 0.4f, 0.8f, 0.6f));
  EXPECT_EQ(FloatBits(0.4f), FloatBits(segment->height()));
  EXPECT_EQ(FloatBits(0.2f), FloatBits(segment->width()));
}

TEST_F(LayoutTest, ANewMainVideoDemotesTheOldOneToTheNextPlace) {
  auto layout =
      Make<VOverlayAutoLayout>(vexo::nyx::vl_auto_overlay, 1280, 720);
  EXPECT_EQ(0, layout->setMainVideo("u1_a"));
  EXPECT_EQ(Lines{"main u1/u1_a/2"}, mixer_->TakeMixer());
  EXPECT_EQ(0, layout->setMainVideo("u1_a"));
  EXPECT_TRUE(mixer_->TakeMixer().empty());

  ASSERT_TRUE(layout->addSubVideo("u1_b"));
  ASSERT_TRUE(layout->addSubVideo("u1_c"));
  mixer_->TakeMixer();
  // b was a sub video: c closes up, then a takes the next free place.
  EXPECT_EQ(0, layout->setMainVideo("u1_b"));
  // b leaves its overlay place at 0.7 and c moves there from 0.4. Only after the mixer accepts b
  // as the main video does a get the cursor's place at 0.4.
  EXPECT_EQ((Lines{"remove u1/u1_b/2",
                   Rect("update", "u1_c", kSeven, kSix, kThird, kThird),
                   "main u1/u1_b/2",
                   Rect("add", "u1_a", kFour, kSix, kThird, kThird)}),
            mixer_->TakeMixer());
  EXPECT_EQ("u1_b", layout->mainVideo());
  EXPECT_EQ((std::list<std::string>{"u1_c", "u1_a"}), layout->subVideos());

  // A main video the mixer refuses leaves the main video as it was.
  EXPECT_NE(0, layout->setMainVideo("nobody"));
  EXPECT_EQ("u1_b", layout->mainVideo());

  // This layout has no module, so both calls stop at the null check, one with a code and the other
  // with false.
  std::unique_ptr<VOverlayAutoLayout> unbound(new VOverlayAutoLayout());
  EXPECT_EQ(1015, unbound->setMainVideo("u1_a"));
  EXPECT_FALSE(unbound->addSubVideo("u1_a"));
}

TEST_F(LayoutTest, AManualRectangleIsAddedOnceAndMovedByUpdate) {
  std::unique_ptr<VManualLayout> unbound(new VManualLayout());
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(1015, unbound->addSubVideo("u1_a", 1, 0.1f, 0.1f, 0.2f, 0.2f));
  EXPECT_EQ(1015, unbound->updateSubVideo("u1_a", 1, 0.1f, 0.1f, 0.2f, 0.2f));
  EXPECT_TRUE(log.Contains("failed. m_video is null."));

  auto layout = Make<VManualLayout>(vexo::nyx::vl_manual, 1280, 720);
  EXPECT_TRUE(layout->hasSpace());
  EXPECT_FALSE(layout->isAutoLayout());
  EXPECT_EQ(0, layout->addSubVideo("u1_a", 2, 0.1f, 0.2f, 0.3f, 0.4f));
  // The second add finds the id listed and returns 0 without calling the mixer, so the first
  // z-order and rectangle stay.
  EXPECT_EQ(0, layout->addSubVideo("u1_a", 5, 0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(Lines{Rect("add", "u1_a", FloatBits(0.1f), FloatBits(0.2f),
                       FloatBits(0.3f), FloatBits(0.4f), 2)},
            mixer_->TakeMixer());
  EXPECT_EQ(0, layout->updateSubVideo("u1_a", 3, 0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ(0, layout->updateSubVideo("u1_b", 4, 0.0f, 0.0f, 0.5f, 0.5f));
  EXPECT_EQ((Lines{Rect("update", "u1_a", kHalf, kHalf, kHalf, kHalf, 3),
                   Rect("add", "u1_b", kZero, kZero, kHalf, kHalf, 4)}),
            mixer_->TakeMixer());

  // A rectangle the mixer refuses is not listed.
  log.Clear();
  // The layout checks no ranges itself: x = 2.0 goes to the module, whose 1008 is passed back and
  // keeps u1_c out of the list.
  EXPECT_EQ(1008, layout->addSubVideo("u1_c", 0, 2.0f, 0.0f, 0.5f, 0.5f));
  EXPECT_TRUE(log.Contains("failed. ret=1008"));
  EXPECT_EQ((std::list<std::string>{"u1_a", "u1_b"}), layout->subVideos());
}

TEST_F(LayoutTest, KindsSizesAndTheBackground) {
  struct Case {
    int kind;
    int type;
    bool isAuto;
  } cases[] = {{0, 0, true}, {1, 1, true}, {2, 2, false}, {7, 0, true}};
  for (const Case& c : cases) {
    std::unique_ptr<VMixerLayout> layout(createMixerLayout(c.kind));
    EXPECT_EQ(c.type, layout->type()) << c.kind;
    EXPECT_EQ(c.isAuto, layout->isAutoLayout()) << c.kind;
  }

  auto layout =
      Make<VOverlayAutoLayout>(vexo::nyx::vl_auto_overlay, 1280, 720);
  ASSERT_TRUE(layout->addSubVideo("u1_a"));
  mixer_->TakeMixer();
  // A background change pushes the size again without clearVideos, hence a single size line and no
  // clear.
  EXPECT_EQ(0, layout->setBackgroud("#102030"));
  // The videos stay.
  EXPECT_EQ(Lines{"size 1280x720 #102030"}, mixer_->TakeMixer());
  EXPECT_EQ(1u, layout->subVideos().size());
  // The colour stays with the layout through a new size.
  EXPECT_EQ(0, layout->setMixerSize(640, 360));
  EXPECT_EQ((Lines{"clear", "size 640x360 #102030"}), mixer_->TakeMixer());
  // The clear runs before the size is checked, so a width of 0 empties the mix and the list yet
  // pushes no size.
  EXPECT_EQ(1009, layout->setMixerSize(0, 720));
  EXPECT_EQ(Lines{"clear"}, mixer_->TakeMixer());
  EXPECT_TRUE(layout->subVideos().empty());
  EXPECT_EQ(0, layout->setScaleType(1));
}

// The background text is "#RRGGBB"; the mixer gets it as 0xRRGGBB, and
// black (with a warning) for any other text, which the layout still keeps.
TEST_F(LayoutTest, TheBackgroundColourReachesTheMixer) {
  // Black is recorded as a size line without a colour, so "#000000" and the rejected texts look
  // alike there, and |warned| tells them apart. The rejected texts have a digit too few, a digit
  // too many, no '#', a letter past f in the last place, or are a plain word.
  struct Case {
    const char* text;
    const char* size;
    bool warned;
  } const cases[] = {
      {"#FFFFFF", "size 640x480 #FFFFFF", false},
      {"#a0b1C2", "size 640x480 #A0B1C2", false},
      {"#000000", "size 640x480", false},
      {"", "size 640x480", false},
      {"#12345", "size 640x480", true},
      {"#1234567", "size 640x480", true},
      {"102030", "size 640x480", true},
      {"#10203g", "size 640x480", true},
      {"red", "size 640x480", true},
  };
  auto layout = Make<VManualLayout>(vexo::nyx::vl_manual, 640, 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rtcbase::testing::SdkLogCapture log(rtcbase::LS_WARNING);
    // Also 0 for a rejected text: the result is the mixer's answer to the size, not a verdict on
    // the colour.
    EXPECT_EQ(0, layout->setBackgroud(c.text));
    EXPECT_EQ(Lines{c.size}, mixer_->TakeMixer());
    EXPECT_EQ(c.warned, log.Contains("background is not #RRGGBB"));
  }
}

}  // namespace
}  // namespace rtcimp
