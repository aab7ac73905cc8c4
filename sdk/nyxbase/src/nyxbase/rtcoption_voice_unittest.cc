// The noise-suppression level set in the option store reaches the voice
// media engine the next time it applies its options.

#include "gtest/gtest.h"
#include "src/nyxbase/rtcoption.h"
#include "talk/media/webrtc/testing/voice_engine_harness.h"

namespace rtcimp {
namespace {

TEST(RTCOptionVoiceTest, NoiseSuppressionLevelSelectsTheEnginesMode) {
  const struct {
    int level;
    int mode;  // low 3, moderate 4, high 5, very high 6
  } cases[] = {{0, 3}, {1, 4}, {2, 5}, {3, 6}};
  for (const auto& c : cases) {
    int level = c.level;
    ASSERT_EQ(RTCOption::kOk,
              RTCOption::Instance()->setOption(vexo::nyx::eo_audio_ns_level, &level));
    cricket::testing::VoiceEngineHarness h;
    ASSERT_TRUE(h.Init());
    EXPECT_EQ(c.mode, h.voe.ns_mode_) << "level " << c.level;
  }
  RTCOption::ResetForTesting();
}

}  // namespace
}  // namespace rtcimp
