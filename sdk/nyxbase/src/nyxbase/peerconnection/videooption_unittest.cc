/*
 * Checks the process-wide capability table and the device options whose mask bits point into it.
 * The tests look sizes up by exact match, by nearest area and by ratio, and then change the table
 * by 16-alignment, refill, frame rate and default position to see what later lookups return. An
 * entry's mask index is its position plus 5, and its group of eight positions decides its quality.
 * Because each change outlives the call that made it, the fixture restores the table around each
 * test. The last test runs writers against readers to show that a snapshot never mixes two states.
 */
#include "src/nyxbase/peerconnection/videooption.h"

#include <stdint.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_engine_option.h"
#include "src/nyxbase/rtcoption.h"
#include "webrtc/base/testing/log_capture.h"

namespace vexo {
namespace nyx {
namespace {

// Stands in for the engine option. The table's length is read anew on each call, so flipping this
// flag in the middle of a test takes effect at the next lookup.
bool g_caps_short = false;
bool ReadCapsShort() {
  return g_caps_short;
}

// The table is process-wide: every test starts from and leaves behind the
// table as it is at load.
class CapabilityTableTest : public ::testing::Test {
 protected:
  // The reader is replaced so that a value left in the engine option store cannot shorten the
  // table under a test that counts on 24 rows.
  void SetUp() override {
    ResetCapabilityTableForTesting();
    g_caps_short = false;
    SetCapsShortOptionReader(&ReadCapsShort);
  }
  // A null reader returns the decision to the engine option store, as it is at load.
  void TearDown() override {
    SetCapsShortOptionReader(nullptr);
    ResetCapabilityTableForTesting();
  }
};

std::string Text(const CameraCapability& c) {
  return std::to_string(c.width) + "x" + std::to_string(c.height) + "@" +
         std::to_string(c.maxFPS);
}

// Turns capabilities into strings so that whole tables compare in one check and a failure prints
// readable sizes.
std::vector<std::string> Texts(const std::vector<CameraCapability>& caps) {
  std::vector<std::string> texts;
  for (const CameraCapability& c : caps)
    texts.push_back(Text(c));
  return texts;
}

// The order is part of the contract, since masks refer to entries by position. Positions 0-7 are
// the high group, 8-15 normal and 16-23 low, and within a group the entries are not sorted by
// area.
TEST_F(CapabilityTableTest, TableAtLoad) {
  const std::vector<std::string> expected = {
      "1280x720@15", "1920x1080@15", "3840x2160@15", "1280x960@15",
      "960x720@15",  "960x540@15",   "848x480@15",   "800x600@15",
      "640x480@15",  "640x360@15",   "424x240@15",   "720x540@15",
      "768x424@15",  "640x384@15",   "704x576@15",   "864x480@15",
      "480x270@15",  "320x240@15",   "352x288@15",   "320x180@15",
      "176x144@15",  "160x120@15",   "192x144@15",   "160x90@15"};
  EXPECT_EQ(expected, Texts(getSupportedCapabilities()));
  EXPECT_EQ("640x480@15", Text(getDefaultPublishCapability()));
}

// 4:3 is the answer when neither 16:9 nor cif matches, which covers sizes without a usable ratio
// such as 640x0. 640x480 is 1.3333, only 0.1111 from the 1.2222 of 352x288 and so just inside the
// tolerance of 0.112.
TEST_F(CapabilityTableTest, RatioClassification) {
  struct {
    int32_t w, h;
    VideoRatio ratio;
  } const cases[] = {
      {640, 480, ratio_cif},    // 4:3 lies within the cif tolerance.
      {640, 384, ratio_16_9},   // 1.6667 is 0.1111 from 1.7778.
      {1000, 1000, ratio_4_3},  // Neither 16:9 nor cif.
      {1280, 720, ratio_16_9}, {352, 288, ratio_cif}, {864, 480, ratio_16_9},
      {0, 0, ratio_4_3},       {640, 0, ratio_4_3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ratio, VideoDeviceOptions::getRatioByCapability(
                           CameraCapability(c.w, c.h, 15)))
        << c.w << "x" << c.h;
  }
}

TEST_F(CapabilityTableTest, RatioOutsideTheEnumerationMatchesNothing) {
  const CameraCapability vga(640, 480, 15);
  // One size can match two ratios, so a caller must not treat isRatioMatched as a classification.
  EXPECT_TRUE(isRatioMatched(vga, ratio_4_3));
  EXPECT_TRUE(isRatioMatched(vga, ratio_cif));
  EXPECT_FALSE(isRatioMatched(vga, static_cast<VideoRatio>(3)));
  EXPECT_FALSE(isRatioMatched(vga, static_cast<VideoRatio>(-1)));
}

TEST_F(CapabilityTableTest, SupportedCapabilities) {
  struct {
    CameraCapability cap;
    bool supported;
  } const cases[] = {
      {{480, 640, 15}, true},  // Portrait looks up its landscape entry.
      {{640, 480, 7}, true},   // The frame rate is not compared.
      {{641, 480, 15}, false}, {{0, 480, 15}, false},
      {{640, 352, 15}, true},   // Maps back to 640x360 while unaligned.
      {{192, 144, 15}, false},  // Maps to 180x144, which the table lacks.
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.supported, isSupportedCapability(c.cap)) << Text(c.cap);

  // With false as the second argument 1280x720, of the high group, is refused although the table
  // holds it; 640x480, of the normal group, still passes.
  EXPECT_FALSE(isSupportedCapability(CameraCapability(1280, 720, 15), false));
  EXPECT_TRUE(isSupportedCapability(CameraCapability(1280, 720, 15), true));
  EXPECT_TRUE(isSupportedCapability(CameraCapability(640, 480, 15), false));
  // The portrait size is looked up as 640x360, which is at position 9, hence 9 + 5 = 14.
  EXPECT_EQ(14, oneInGlobalCapabilities(CameraCapability(360, 640, 15)));
  EXPECT_EQ(-1, oneInGlobalCapabilities(CameraCapability()));
}

// Shortening hides rows from exact lookups and listings but not from the nearest-index scan.
// 176x144 at position 20 is therefore reported as unsupported and still yields index 25.
TEST_F(CapabilityTableTest, ShortTableHidesTheLastFourRows) {
  rtc::LogCapture log(rtc::LS_INFO);
  g_caps_short = true;
  EXPECT_EQ(20u, getSupportedCapabilities().size());
  EXPECT_TRUE(log.Contains("vexo::nyx::GetCapRealLen: ,caplen = 20"));
  EXPECT_FALSE(isSupportedCapability(CameraCapability(176, 144, 15)));
  // The nearest-index scan always covers the whole table.
  EXPECT_EQ(25, getBestCapIndexByCapability(CameraCapability(176, 144, 15)));
  // An invalid capability gives the effective length minus one, so the answer moves with the
  // option: 20 - 1 = 19 here and 24 - 1 = 23 below.
  EXPECT_EQ(19, getBestCapIndexByCapability(CameraCapability()));

  g_caps_short = false;
  EXPECT_TRUE(isSupportedCapability(CameraCapability(176, 144, 15)));
  EXPECT_EQ(23, getBestCapIndexByCapability(CameraCapability()));
}

TEST_F(CapabilityTableTest, ShortTableFollowsTheEngineOption) {
  // The fixture's reader must go first, or the option set below would never be consulted.
  SetCapsShortOptionReader(nullptr);
  rtcimp::RTCOption* options = rtcimp::RTCOption::Instance();
  bool caps_short = true;
  ASSERT_EQ(0, options->setOption(eo_camera_caps_short, &caps_short));
  EXPECT_EQ(20u, getSupportedCapabilities().size());
  // Also cleans up: the fixture does not touch the engine option store, so leaving the option on
  // would shorten the table for later users of the default reader.
  caps_short = false;
  ASSERT_EQ(0, options->setOption(eo_camera_caps_short, &caps_short));
  EXPECT_EQ(24u, getSupportedCapabilities().size());
}

// Compares areas alone. 1100x1100 is 1210000 pixels, 18800 from 1280x960 and 288400 from 1280x720,
// so position 3 wins and gives index 8. 3000x3000 exceeds each entry, and 3840x2160 at position 2
// is the closest.
TEST_F(CapabilityTableTest, NearestIndex) {
  struct {
    CameraCapability cap;
    int index;
  } const cases[] = {
      {{1280, 720, 15}, 5},
      {{1100, 1100, 25}, 8},  // 1280x960 is nearest by area.
      {{1000, 1000, 25}, 5},  // 1280x720.
      {{1, 1, 15}, 28},
      {{3000, 3000, 15}, 7},  // Beyond the table: the largest entry.
      {{720, 1280, 15}, 5},   // Area only: the orientation plays no part.
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.index, getBestCapIndexByCapability(c.cap)) << Text(c.cap);
  }

  // 1120x960 lies 153600 from both 1280x720 and 1280x960: the first in
  // table order wins.
  EXPECT_EQ(5, getBestCapIndexByCapability(CameraCapability(1120, 960, 15)));

  // An emptied table has no nearest entry.
  setSupportedCapabilities({}, {}, {});
  EXPECT_EQ(0, getBestCapIndexByCapability(CameraCapability(640, 480, 15)));
}

// The rows sit on both sides of the group borders, 12 to 13 and 20 to 21. Indexes 0 and 31 name no
// entry but still get a quality, because the function only compares with those borders.
TEST_F(CapabilityTableTest, QualityOfIndex) {
  struct {
    int index;
    VideoQuality quality;
  } const cases[] = {{0, quality_high},    {5, quality_high},
                     {12, quality_high},   {13, quality_normal},
                     {20, quality_normal}, {21, quality_low},
                     {28, quality_low},    {31, quality_low}};
  for (const auto& c : cases)
    EXPECT_EQ(c.quality, qualityOfCapIndex(c.index)) << c.index;
  // 650x490 is not in the table. Its closest entries by area, 768x424 and 640x480, are both of the
  // normal group.
  EXPECT_EQ(quality_normal, VideoDeviceOptions::getQualityByCapability(
                                CameraCapability(650, 490, 15)));
}

TEST_F(CapabilityTableTest, BestInSupportedHonoursTheRatio) {
  const CameraCapability square(1000, 1000, 15);  // Classifies as 4:3.
  // Ignoring the ratio, 1280x720 is only 78400 pixels away. It is no 4:3 size, so the next check
  // ends at 1280x960, which is 228800 away.
  EXPECT_EQ("1280x720@15", Text(getBestCapabilityInSupported(square, false)));
  EXPECT_EQ("1280x960@15", Text(getBestCapabilityInSupported(square, true)));
  EXPECT_EQ("0x0@0",
            Text(getBestCapabilityInSupported(CameraCapability(), false)));
}

// 500x480, 600x400 and 400x600 all have 240000 pixels, so the first two valid entries tie at
// distance 0. Asking for 16:9 rules both out, as 600x400 is 1.5, and leaves the much larger
// 1280x720.
TEST_F(CapabilityTableTest, BestInList) {
  const std::vector<CameraCapability> list = {
      {0, 0, 0}, {600, 400, 30}, {400, 600, 30}, {1280, 720, 30}};
  struct {
    CameraCapability cap;
    bool same_ratio;
    VideoRatio ratio;
    std::string best;
  } const cases[] = {
      // Equal distances: the first listed wins; the zero entry never does.
      {{500, 480, 15}, false, ratio_4_3, "600x400@30"},
      {{500, 480, 15}, true, ratio_16_9, "1280x720@30"},
      {{500, 480, 15}, true, static_cast<VideoRatio>(3), "0x0@0"},
      {{}, false, ratio_4_3, "0x0@0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.best,
              Text(getBestCapabilityInList(list, c.cap, c.ratio, c.same_ratio)))
        << Text(c.cap);
  }
  EXPECT_EQ("0x0@0",
            Text(getBestCapabilityInList({}, CameraCapability(640, 480, 15),
                                         ratio_4_3, false)));
}

// Alignment rewrites the table in place and follows no single rounding direction: height 360 goes
// down to 352, height 540 up to 544 and width 424 up to 432.
TEST_F(CapabilityTableTest, SixteenAlignment) {
  ASSERT_TRUE(setResolution16BAlign(true));
  const std::vector<CameraCapability> aligned = getSupportedCapabilities();
  EXPECT_EQ("960x544@15", Text(aligned[5]));
  EXPECT_EQ("640x352@15", Text(aligned[9]));
  EXPECT_EQ("432x240@15", Text(aligned[10]));
  EXPECT_EQ("192x144@15", Text(aligned[22]));
  // Requests are mapped the same way as the table, so the plain and the aligned height find the
  // same entry. Callers need not know the switch's state.
  EXPECT_EQ(14, oneInGlobalCapabilities(CameraCapability(640, 360, 15)));
  EXPECT_EQ(14, oneInGlobalCapabilities(CameraCapability(640, 352, 15)));
  EXPECT_TRUE(isSupportedCapability(CameraCapability(192, 144, 15)));

  // Switching on again changes nothing.
  setResolution16BAlign(true);
  EXPECT_EQ(Texts(aligned), Texts(getSupportedCapabilities()));

  // Off again: the table is restored except that 192x144 has become its
  // plain form 180x144, under which both requests are found.
  setResolution16BAlign(false);
  const std::vector<CameraCapability> plain = getSupportedCapabilities();
  EXPECT_EQ("640x360@15", Text(plain[9]));
  EXPECT_EQ("960x540@15", Text(plain[5]));
  EXPECT_EQ("352x288@15", Text(plain[18]));  // A CIF width, not a height.
  EXPECT_EQ("180x144@15", Text(plain[22]));
  EXPECT_TRUE(isSupportedCapability(CameraCapability(192, 144, 15)));
  EXPECT_TRUE(isSupportedCapability(CameraCapability(180, 144, 15)));
}

// A refill replaces all three groups, so passing empty lists for normal and low empties those
// positions. Listings skip emptied positions.
TEST_F(CapabilityTableTest, RefillClearsEveryLeftoverPosition) {
  const std::vector<CameraCapability> high = {
      {1920, 1080, 30}, {}, {1280, 720, 30}, {960, 540, 30}};
  ASSERT_TRUE(setSupportedCapabilities(high, {}, {}));
  // The invalid entry takes no position; nothing of the old groups
  // survives, the eighth position of each group included.
  EXPECT_EQ(
      (std::vector<std::string>{"1920x1080@30", "1280x720@30", "960x540@30"}),
      Texts(getSupportedCapabilities()));
  // These three sizes sat at positions 7, 15 and 23 at load, the last of each group, where a loop
  // that stops one short would leave them behind.
  EXPECT_FALSE(isSupportedCapability(CameraCapability(800, 600, 15)));
  EXPECT_FALSE(isSupportedCapability(CameraCapability(864, 480, 15)));
  EXPECT_FALSE(isSupportedCapability(CameraCapability(160, 90, 15)));
}

// The ninth and tenth sizes, 144x81 and 160x90, are dropped without an error. The result lists
// 640x480 first because groups are stored in the order high, normal, low, whichever of them are
// filled.
TEST_F(CapabilityTableTest, RefillTakesEightEntriesPerGroupAtMost) {
  std::vector<CameraCapability> low;
  for (int i = 1; i <= 10; ++i)
    low.push_back(CameraCapability(16 * i, 9 * i, 10));
  const std::vector<CameraCapability> normal = {{640, 480, 10}};
  setSupportedCapabilities({}, normal, low);
  EXPECT_EQ((std::vector<std::string>{"640x480@10", "16x9@10", "32x18@10",
                                      "48x27@10", "64x36@10", "80x45@10",
                                      "96x54@10", "112x63@10", "128x72@10"}),
            Texts(getSupportedCapabilities()));
}

// The low group covers positions 16-23, but the short table ends after 19, so four of the eight
// entries are written and the rest are dropped.
TEST_F(CapabilityTableTest, RefillOfTheShortTableStopsAtItsEnd) {
  g_caps_short = true;
  std::vector<CameraCapability> low;
  for (int i = 1; i <= 8; ++i)
    low.push_back(CameraCapability(16 * i, 9 * i, 10));
  setSupportedCapabilities({}, {}, low);
  EXPECT_EQ(4u, getSupportedCapabilities().size());

  // The four hidden rows keep their entries.
  g_caps_short = false;
  const std::vector<std::string> texts = Texts(getSupportedCapabilities());
  EXPECT_EQ((std::vector<std::string>{"16x9@10", "32x18@10", "48x27@10",
                                      "64x36@10", "176x144@15", "160x120@15",
                                      "192x144@15", "160x90@15"}),
            texts);
}

// Takes the first entry of the quality's group that matches the ratio, in table order. That is why
// cif at normal gives 640x480, which lies within the cif tolerance and comes before 704x576.
TEST_F(CapabilityTableTest, DefaultCapabilityOfAQuality) {
  struct {
    int quality;
    VideoRatio ratio;
    std::string cap;
  } const cases[] = {
      {quality_low, ratio_4_3, "320x240@15"},
      {quality_low, ratio_cif, "320x240@15"},
      {quality_low, ratio_16_9, "480x270@15"},
      {quality_normal, ratio_cif, "640x480@15"},  // Not 704x576.
      {quality_normal, ratio_16_9, "640x360@15"},
      {quality_high, ratio_4_3, "1280x960@15"},
      {quality_high, ratio_16_9, "1280x720@15"},
      {7, ratio_16_9, "1280x720@15"},  // Any other value: the high group.
      {0, ratio_cif, "1280x960@15"},
      // A ratio outside the enumeration falls back to the group's first.
      {quality_normal, static_cast<VideoRatio>(3), "640x480@15"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.cap, Text(VideoDeviceOptions::getDefaultCapability(
                         static_cast<VideoQuality>(c.quality), c.ratio)))
        << c.quality << " " << c.ratio;
  }

  // With no entries there is no group's first to fall back to, and the result is the zero
  // capability.
  setSupportedCapabilities({}, {}, {});
  EXPECT_EQ("0x0@0", Text(VideoDeviceOptions::getDefaultCapability(
                         quality_high, ratio_16_9)));
}

// A rate of 0 is refused. Other rates are compared with the first entry alone, and an equal one
// ends the call early with success, even if later entries run at another rate.
TEST_F(CapabilityTableTest, MaximumFrameRate) {
  EXPECT_FALSE(setSupportedCapabilitiesMaxFps(0));
  EXPECT_TRUE(setSupportedCapabilitiesMaxFps(30));
  for (const CameraCapability& c : getSupportedCapabilities())
    EXPECT_EQ(30, c.maxFPS) << Text(c);
  EXPECT_TRUE(setSupportedCapabilitiesMaxFps(15));
  for (const CameraCapability& c : getSupportedCapabilities())
    EXPECT_EQ(15, c.maxFPS) << Text(c);

  // Equal to the first entry's rate: nothing is written.
  setSupportedCapabilities({{1280, 720, 15}, {1920, 1080, 25}}, {}, {});
  EXPECT_TRUE(setSupportedCapabilitiesMaxFps(15));
  EXPECT_EQ(25, getSupportedCapabilities()[1].maxFPS);

  // Only the effective table is written.
  ResetCapabilityTableForTesting();
  g_caps_short = true;
  setSupportedCapabilitiesMaxFps(20);
  g_caps_short = false;
  const std::vector<CameraCapability> all = getSupportedCapabilities();
  EXPECT_EQ(20, all[19].maxFPS);
  EXPECT_EQ(15, all[20].maxFPS);
}

// The call moves the default position and also gives the table the requested rate. The two can
// part: a rate of 0 moves the position, keeps the rates and returns false. An invalid size yields
// index 23 from the nearest scan, and 23 - 5 = 18 is the position of 352x288.
TEST_F(CapabilityTableTest, DefaultPublishCapability) {
  struct {
    CameraCapability cap;
    bool result;
    std::string default_cap;
    int fps_after;
  } const cases[] = {
      {{1100, 1100, 25}, true, "1280x960@25", 25},  // Nearest by area.
      {{1000, 1000, 30}, true, "1280x720@30", 30},
      {{640, 480, 0}, false, "640x480@15", 15},  // Index set, rates kept.
      {{0, 0, 20}, true, "352x288@20", 20},      // Invalid: the last index - 5.
  };
  for (const auto& c : cases) {
    // Each case needs the load table, because the rate written by the one before would otherwise
    // show up in fps_after.
    ResetCapabilityTableForTesting();
    EXPECT_EQ(c.result, setDefaultPublishCapability(c.cap)) << Text(c.cap);
    EXPECT_EQ(c.default_cap, Text(getDefaultPublishCapability()))
        << Text(c.cap);
    EXPECT_EQ(c.fps_after, getSupportedCapabilities()[0].maxFPS);
  }
}

TEST_F(CapabilityTableTest, DefaultPublishCapabilityIsLogged) {
  rtc::LogCapture log(rtc::LS_INFO);
  setDefaultPublishCapability(CameraCapability(1100, 1100, 25));
  // The log shows the position, not the index: the nearest entry 1280x960 has index 8, and 8 - 5 =
  // 3.
  EXPECT_TRUE(log.Contains(
      "vexo::nyx::setDefaultPublishCapability: defcappidx=3,cap=1100x1100"));
}

// Shares the fixture because the device options translate their mask through the same process-wide
// table.
class VideoDeviceOptionsTest : public CapabilityTableTest {};

TEST_F(VideoDeviceOptionsTest, DefaultsOfferNothing) {
  VideoDeviceOptions options;
  EXPECT_EQ(0u, options.getMask());
  EXPECT_TRUE(options.getCapabilities().empty());
  for (VideoQuality q : {quality_low, quality_normal, quality_high})
    EXPECT_FALSE(options.hasQuality(q));
  EXPECT_FALSE(options.hasCapability(CameraCapability(640, 480, 15)));
}

// Each known size sets the bit numbered by its index, 13 for 640x480 and 5 for 1280x720, plus its
// group's quality bit. Unknown sizes are skipped while the call still returns 0, and a second call
// adds to the mask instead of replacing it.
TEST_F(VideoDeviceOptionsTest, SetCapabilitiesAddsBitsAndQualities) {
  VideoDeviceOptions options;
  EXPECT_EQ(0, options.setCapabilities({{640, 480, 30},
                                        {999, 999, 30},  // Not in the table.
                                        {1280, 720, 30}}));
  EXPECT_EQ(
      (1u << 13) | (1u << 5) | (quality_normal << 2) | (quality_high << 2),
      options.getMask());
  EXPECT_EQ(0, options.setCapabilities({{90, 160, 30}}));  // Bits are kept.
  EXPECT_EQ((1u << 13) | (1u << 5) | (1u << 28) | 0x1Cu, options.getMask());

  EXPECT_TRUE(options.hasCapability(CameraCapability(480, 640, 15)));
  EXPECT_FALSE(options.hasCapability(CameraCapability(640, 360, 15)));
  // The list is rebuilt from the mask, so it comes in table order and with the table's rate of 15,
  // not in the order or at the 30 that was passed in.
  EXPECT_EQ(
      (std::vector<std::string>{"1280x720@15", "640x480@15", "160x90@15"}),
      Texts(options.getCapabilities()));
}

// The constructor takes the mask as it is, including bits that name no entry or quality, and
// getMask returns it unchanged.
TEST_F(VideoDeviceOptionsTest, MaskRoundTrip) {
  const uint32_t masks[] = {0u, 0x1Cu, (1u << 5) | (1u << 28), 0xFFFFFFFFu};
  for (uint32_t mask : masks) {
    VideoDeviceOptions options(mask);
    EXPECT_EQ(mask, options.getMask());
    VideoDeviceOptions copy = options;
    EXPECT_EQ(mask, copy.getMask());
  }
  // Every bit from 5 to 28 is one table entry.
  EXPECT_EQ(24u, VideoDeviceOptions(0xFFFFFFFFu).getCapabilities().size());
}

TEST_F(VideoDeviceOptionsTest, OnlyQualityBitsAnswerForQualities) {
  // Every capability bit set, no quality bit: no value reads as a quality.
  const VideoDeviceOptions options(0x1FFFFFE0u);
  const int values[] = {quality_low, quality_normal, quality_high, 8, 16, 64, 0,
                        -1};
  for (int q : values)
    EXPECT_FALSE(options.hasQuality(static_cast<VideoQuality>(q))) << q;
  EXPECT_TRUE(VideoDeviceOptions(0x10u).hasQuality(quality_high));
}

// Writers change the table while readers use it. Every reader must see a
// table as one writer left it, never one half rewritten.
TEST_F(CapabilityTableTest, ConcurrentUseSeesWholeChanges) {
  // 192x144 becomes 180x144, under which every entry is found whichever way
  // the table is aligned later.
  setResolution16BAlign(false);
  std::atomic<bool> stop{false};
  // Readers only count mismatches; the single check is made on the main thread once they have
  // finished.
  std::atomic<int> torn{0};
  auto reader = [&] {
    while (!stop.load()) {
      // One snapshot serves the checks on rate and alignment below. Separate calls could fall on
      // either side of a change and report a tear that never happened.
      const std::vector<CameraCapability> caps = getSupportedCapabilities();
      if (caps.size() != 24u) {
        ++torn;
        // The checks below index positions 5, 9 and 10, so a snapshot of another size must not
        // reach them.
        continue;
      }
      for (const CameraCapability& c : caps) {
        if (c.maxFPS != caps[0].maxFPS)
          ++torn;
      }
      // 640x360, 424x240 and 960x540 are aligned together or not at all.
      const bool aligned = caps[9].height == 352;
      if ((caps[10].width == 432) != aligned ||
          (caps[5].height == 544) != aligned)
        ++torn;
      PublishVideoOptions publish;
      // 640x360 has to be found at index 14 whether the table is aligned or not at that moment, so
      // its quality must stay normal.
      publish.setStreamOptions(stream_main, CameraCapability(640, 360, 15),
                               codec_vp8);
      if (publish.getStreamQuality(stream_main) != quality_normal)
        ++torn;
      VideoDeviceOptions device;
      // The table may have been realigned since the snapshot was taken. The sizes must still be
      // found, because lookups map them to the table's current form.
      device.setCapabilities(caps);
      if (device.getCapabilities().size() != 24u)
        ++torn;
    }
  };
  std::vector<std::thread> readers;
  for (int i = 0; i < 3; ++i)
    readers.emplace_back(reader);
  // The rate changes with i % 2 and the alignment with i % 3, so the combinations of the two
  // repeat every six rounds and both change while the readers run.
  for (int i = 0; i < 300; ++i) {
    setSupportedCapabilitiesMaxFps(i % 2 ? 30 : 15);
    setResolution16BAlign(i % 3 == 0);
    // Uses the same rate as the first call of the round, since this setter writes the rates of the
    // table too.
    setDefaultPublishCapability(CameraCapability(640, 480, i % 2 ? 30 : 15));
  }
  // Must come before the joins, as the readers loop until they see it.
  stop = true;
  for (std::thread& t : readers)
    t.join();
  EXPECT_EQ(0, torn.load());
}

}  // namespace
}  // namespace nyx
}  // namespace vexo
