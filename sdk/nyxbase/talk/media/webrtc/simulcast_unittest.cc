/*
 * Checks the layer table, the stream configurations built from it and the parsing of the
 * screencast trial. Most cases call GetSimulcastConfig with a quantizer limit of 56 and 25 frames
 * per second and compare the streams, lowest resolution first, through ExpectLayers. Log captures
 * show which path was taken where the returned value alone would not. The trial cases change
 * process-wide state and reset it within each round.
 */
#include "talk/media/webrtc/simulcast.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/videooptions.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

struct Layer {
  size_t width, height;
  int max_kbps, target_kbps, min_kbps;
};

// Rates are given in kbps and compared in bps. The quantizer limit and frame rate are fixed here,
// so callers must pass 56 and 25. The size check is an ASSERT because the loop indexes streams by
// the expected count.
void ExpectLayers(const std::vector<webrtc::VideoStream>& streams,
                  const std::vector<Layer>& want) {
  ASSERT_EQ(want.size(), streams.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(want[i].width, streams[i].width);
    EXPECT_EQ(want[i].height, streams[i].height);
    EXPECT_EQ(want[i].max_kbps * 1000, streams[i].max_bitrate_bps);
    EXPECT_EQ(want[i].target_kbps * 1000, streams[i].target_bitrate_bps);
    EXPECT_EQ(want[i].min_kbps * 1000, streams[i].min_bitrate_bps);
    EXPECT_EQ(std::vector<int>(2, 0), streams[i].temporal_layer_thresholds_bps);
    EXPECT_EQ(56, streams[i].max_qp);
    EXPECT_EQ(25, streams[i].max_framerate);
  }
}

TEST(SimulcastTest, EveryRowOfTheTableGivesItsLayerCount) {
  // Each row from the size it starts at, in both orientations, and the
  // size just below it, which falls to the next row.
  const struct {
    int width, height, layers, layers_just_below;
  } rows[] = {{3840, 2160, 3, 3}, {1920, 1080, 3, 3}, {1280, 720, 3, 3},
              {960, 540, 3, 2},   {640, 360, 2, 2},   {480, 270, 2, 1},
              {320, 180, 1, 1},   {1, 1, 1, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.width);
    EXPECT_EQ(row.layers, FindSimulcastMaxLayers(row.width, row.height));
    EXPECT_EQ(row.layers, FindSimulcastMaxLayers(row.height, row.width));
    // One line less drops to the next row: 960x539 falls to the 640x360 row, so three layers
    // become two. The 1x1 case becomes 1x0 and still matches the zero row.
    EXPECT_EQ(row.layers_just_below,
              FindSimulcastMaxLayers(row.width, row.height - 1));
  }
}

TEST(SimulcastTest, TopRowsCarryTheirBitrates) {
  // Layers of a row that allows three take its high column, the 480x270
  // row (two layers) its normal one.
  ExpectLayers(GetSimulcastConfig(3, SBM_NORMAL, 3840, 2160, -1, 56, 25),
               {{960, 540, 900, 900, 450},
                {1920, 1080, 5000, 4000, 800},
                {3840, 2160, 20000, 12000, 2400}});
  // The 960x540 row allows three layers, so its minimum is 450 from the high column rather than
  // 350. The 480x270 row allows two, so it keeps the normal minimum of 100.
  ExpectLayers(GetSimulcastConfig(3, SBM_NORMAL, 1920, 1080, -1, 56, 25),
               {{480, 270, 350, 350, 100},
                {960, 540, 900, 900, 450},
                {1920, 1080, 5000, 4000, 800}});
}

TEST(SimulcastTest, ThreeLayers720pGrowTheTopMaximumToTheTotal) {
  // 100 + 500 + 1200 = 1800 kbps; 2000 kbps allowed: the top layer may use
  // 200 kbps more.
  ExpectLayers(GetSimulcastConfig(3, SBM_NORMAL, 1280, 720, 2000000, 56, 25),
               {{320, 180, 100, 100, 30},
                {640, 360, 500, 500, 100},
                {1280, 720, 1400, 1200, 600}});
  // Below the total nothing changes, and no limit adds nothing.
  EXPECT_EQ(1200000, GetSimulcastConfig(3, SBM_NORMAL, 1280, 720, 1000000, 56,
                                        25)
                         .back()
                         .max_bitrate_bps);
  EXPECT_EQ(
      1200000,
      GetSimulcastConfig(3, SBM_NORMAL, 1280, 720, -1, 56, 25).back().max_bitrate_bps);
}

TEST(SimulcastTest, FewerSsrcsThanLayersSlotTheSize) {
  rtc::LogCapture log;
  // The 1280x720 row wants three layers, so two streams shrink the picture to 640x360. That row
  // allows exactly two and gives its high column, 700/500/150; the 320x180 row allows one and
  // gives its normal column.
  ExpectLayers(GetSimulcastConfig(2, SBM_NORMAL, 1280, 720, -1, 56, 25),
               {{320, 180, 100, 100, 30}, {640, 360, 700, 500, 150}});
  EXPECT_TRUE(log.Contains("SlotSimulcastMaxResolution to width:640 height:360"));

  // 200x100 reaches only the zero row, which allows one layer, so a request for two finds nothing
  // and must leave the size alone.
  int width = 200, height = 100;
  EXPECT_FALSE(SlotSimulcastMaxResolution(2, &width, &height));
  EXPECT_TRUE(log.Contains("SlotSimulcastMaxResolution"));
  EXPECT_EQ(200, width);
  // Below 320x180 two SSRCs still give the one layer the size allows.
  EXPECT_EQ(1u, GetSimulcastConfig(2, SBM_NORMAL, 200, 100, -1, 56, 25).size());
  // Extra SSRCs get no stream.
  EXPECT_EQ(2u, GetSimulcastConfig(3, SBM_NORMAL, 640, 360, -1, 56, 25).size());
}

// Three layers need sides divisible by four. 1300 already is, while 730 drops to 728 and gives 364
// and 182. The portrait case shows that width and height are not swapped when no slotting takes
// place.
TEST(SimulcastTest, SizesRoundDownAndKeepTheirOrientation) {
  const struct {
    int width, height;
    std::vector<std::pair<size_t, size_t>> sizes;
  } cases[] = {
      {1300, 730, {{325, 182}, {650, 364}, {1300, 728}}},
      {720, 1280, {{180, 320}, {360, 640}, {720, 1280}}},
      {1283, 721, {{320, 180}, {640, 360}, {1280, 720}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    auto streams = GetSimulcastConfig(3, SBM_NORMAL, c.width, c.height, -1, 56, 25);
    ASSERT_EQ(c.sizes.size(), streams.size());
    for (size_t i = 0; i < streams.size(); ++i) {
      EXPECT_EQ(c.sizes[i].first, streams[i].width);
      EXPECT_EQ(c.sizes[i].second, streams[i].height);
    }
  }
}

// Values outside 1 and 2 must read as normal, since the mode later indexes the bitrate arrays.
TEST(SimulcastTest, BitrateModesPickTheirColumn) {
  VideoOptions options;
  EXPECT_EQ(SBM_NORMAL, GetSimulcastBitrateMode(options));
  options.highest_video_bitrate.Set(2);
  EXPECT_EQ(SBM_VERY_HIGH, GetSimulcastBitrateMode(options));
  options.highest_video_bitrate.Set(1);
  EXPECT_EQ(SBM_HIGH, GetSimulcastBitrateMode(options));
  options.highest_video_bitrate.Set(3);
  EXPECT_EQ(SBM_NORMAL, GetSimulcastBitrateMode(options));

  // An explicit mode is used for all layers, whatever their rows allow: even the 320x180 layer
  // takes the third column, 200/150/30.
  ExpectLayers(GetSimulcastConfig(3, SBM_VERY_HIGH, 1280, 720, -1, 56, 25),
               {{320, 180, 200, 150, 30},
                {640, 360, 700, 500, 150},
                {1280, 720, 2500, 2500, 600}});
}

// The accepted pairs sit on the edges: 50 and 6000 are both allowed, and equal rates pass. The
// rejected ones break one rule each: order, lower bound, upper bound, sign or form. The defaults
// must come back with a warning, which an unset trial does not cause.
TEST(SimulcastTest, ScreenshareRatesFromTheTrialOnlyWhenValid) {
  const struct {
    const char* trials;
    int tl0, tl1;
    bool warns;
  } cases[] = {
      {"", 200, 1000, false},
      {"WebRTC-ScreenshareLayerRates/100-800/", 100, 800, false},
      {"WebRTC-ScreenshareLayerRates/50-6000/", 50, 6000, false},
      {"WebRTC-ScreenshareLayerRates/300-300/", 300, 300, false},
      {"WebRTC-ScreenshareLayerRates/800-100/", 200, 1000, true},
      {"WebRTC-ScreenshareLayerRates/40-800/", 200, 1000, true},
      {"WebRTC-ScreenshareLayerRates/100-6001/", 200, 1000, true},
      {"WebRTC-ScreenshareLayerRates/-100-800/", 200, 1000, true},
      {"WebRTC-ScreenshareLayerRates/abc/", 200, 1000, true},
      {"WebRTC-ScreenshareLayerRates/100/", 200, 1000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trials);
    rtc::LogCapture log;
    webrtc::field_trial::InitFieldTrialsFromString(c.trials);
    ScreenshareLayerConfig config = ScreenshareLayerConfig::GetDefault();
    // The rates are already read, so the trial can be cleared before the checks; otherwise it
    // would carry over into later tests.
    webrtc::field_trial::InitFieldTrialsFromString(nullptr);
    EXPECT_EQ(c.tl0, config.tl0_bitrate_kbps);
    EXPECT_EQ(c.tl1, config.tl1_bitrate_kbps);
    EXPECT_EQ(c.warns, log.Contains("Unable to parse WebRTC-ScreenshareLayerRates "
                                    "field trial group: '"));
  }
}

}  // namespace
}  // namespace cricket
