#include "webrtc/voice/level_indicator.h"

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// The level is read every 11th frame from the running peak, which halves
// at each reading: after one loud frame the level falls step by step.
TEST(LevelIndicatorTest, PeakHalvesAtEveryReading) {
  LevelIndicator meter;
  std::vector<int16_t> frame(160, 0);
  frame[7] = 30000;
  std::vector<int32_t> readings;
  for (int call = 1; call <= 99; ++call) {
    meter.ComputeLevel(frame.data(), static_cast<uint16_t>(frame.size()));
    frame[7] = 0;
    if (call % 11 == 0) {
      readings.push_back(meter.GetLevel());
    } else if (call > 11) {
      EXPECT_EQ(readings.back(), meter.GetLevel()) << call;
    }
  }
  // Peaks 30000, 15000, 7500, 3750, 1875, 937, 468, 234, 117: index
  // peak / 1000, raised to 1 above 250.
  EXPECT_EQ((std::vector<int32_t>{9, 7, 5, 3, 1, 1, 1, 0, 0}), readings);
}

TEST(LevelIndicatorTest, NegativeFullScaleReadsTheTopLevel) {
  LevelIndicator meter;
  std::vector<int16_t> frame(80, -32768);
  for (int call = 0; call < 11; ++call)
    meter.ComputeLevel(frame.data(), static_cast<uint16_t>(frame.size()));
  EXPECT_EQ(9, meter.GetLevel());
}

}  // namespace
}  // namespace webrtc
