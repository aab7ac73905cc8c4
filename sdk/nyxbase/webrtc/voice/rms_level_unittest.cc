#include "webrtc/voice/rms_level.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(RmsLevelTest, LevelsInMinusDbov) {
  std::vector<int16_t> sine(480);
  for (size_t i = 0; i < sine.size(); ++i)
    sine[i] = static_cast<int16_t>(8000 * sin(2 * M_PI * 1000 * i / 48000.0));
  // Expected: -20 log10(rms / 32768), rounded.
  struct {
    const char* name;
    std::vector<int16_t> samples;
    size_t muted;
    int level;
  } cases[] = {
      {"nothing", {}, 0, 127},
      {"zeros", std::vector<int16_t>(160, 0), 0, 127},
      {"full-scale square", {32767, -32767, 32767, -32767}, 0, 0},
      {"half scale", std::vector<int16_t>(160, 16384), 0, 6},       // 6.02
      {"sine of 8000", sine, 0, 15},                                 // 15.26
      {"one", std::vector<int16_t>(160, 1), 0, 90},                  // 90.31
      {"half scale, half muted", std::vector<int16_t>(160, 16384), 160, 9},  // 9.03
      {"only muted", {}, 160, 127},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RmsLevel meter;
    meter.Process(c.samples.data(), c.samples.size());
    meter.ProcessMuted(c.muted);
    EXPECT_EQ(c.level, meter.RMS());
    // Each read starts over.
    EXPECT_EQ(127, meter.RMS());
  }
}

}  // namespace
}  // namespace webrtc
