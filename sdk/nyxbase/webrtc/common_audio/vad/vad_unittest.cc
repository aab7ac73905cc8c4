#include "webrtc/common_audio/vad/include/vad.h"

#include <math.h>

#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// 10 ms of a tone at |db| dB relative to full scale (RMS), at 16 kHz.
std::vector<int16_t> Tone(double db, double freq = 400) {
  std::vector<int16_t> out(160);
  const double amplitude = 32768 * pow(10, db / 20) * sqrt(2.0);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<int16_t>(amplitude * sin(2 * M_PI * freq * i / 16000));
  return out;
}

TEST(VadTest, RefusesRatesAndLengthsItDoesNotTake) {
  Vad vad(Vad::kVadNormal);
  std::vector<int16_t> audio(480);
  EXPECT_EQ(Vad::kError, vad.VoiceActivity(audio.data(), 160, 22050));
  EXPECT_EQ(Vad::kError, vad.VoiceActivity(audio.data(), 150, 16000));
  EXPECT_EQ(Vad::kError, vad.VoiceActivity(audio.data(), 640, 16000));  // 40 ms
  EXPECT_EQ(Vad::kError, vad.VoiceActivity(nullptr, 160, 16000));
  EXPECT_EQ(Vad::kPassive, vad.VoiceActivity(audio.data(), 480, 16000));
  EXPECT_EQ(Vad::kPassive, vad.VoiceActivity(audio.data(), 80, 8000));
}

// Known answers worked out from the rule: the floor starts at -60 dB, falls
// to any quieter block and rises 0.2 dB a block; a block is active above
// max(-55 dB, floor + margin), with a hangover of 8/6/4/2 blocks.
TEST(VadTest, KnownAnswers) {
  {
    // Silence, then a -20 dB tone: active at once.
    Vad vad(Vad::kVadNormal);
    const std::vector<int16_t> silence(160, 0);
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(Vad::kPassive, vad.VoiceActivity(silence.data(), 160, 16000));
    const std::vector<int16_t> tone = Tone(-20);
    EXPECT_EQ(Vad::kActive, vad.VoiceActivity(tone.data(), 160, 16000));
    // After the tone, silence stays active for exactly the hangover.
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(Vad::kActive, vad.VoiceActivity(silence.data(), 160, 16000)) << i;
    EXPECT_EQ(Vad::kPassive, vad.VoiceActivity(silence.data(), 160, 16000));
  }
  {
    // Quiet tones below -55 dB are never speech.
    Vad vad(Vad::kVadNormal);
    const std::vector<int16_t> quiet = Tone(-58);
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(Vad::kPassive, vad.VoiceActivity(quiet.data(), 160, 16000));
  }
  {
    // Steady noise at -30 dB: active until the floor (from -60 dB, 0.2 dB a
    // block) reaches -36 dB after 120 blocks, then 8 blocks of hangover.
    Vad vad(Vad::kVadNormal);
    const std::vector<int16_t> steady = Tone(-30, 1000);
    int active_blocks = 0;
    for (int i = 0; i < 400; ++i)
      active_blocks += vad.VoiceActivity(steady.data(), 160, 16000) == Vad::kActive;
    EXPECT_NEAR(128, active_blocks, 2);
  }
}

// Speech pauses: syllables 12 dB above the floor, 400 ms each with 100 ms
// pauses. The floor stays at the pauses' level, so each syllable is active
// to its end (a floor rising 0.2 dB a block through it would reach 6 dB
// below it after 30 blocks), and each pause is passive once the hangover
// is over. When the pauses stop, the steady sound becomes the floor: a
// second after the last pause the floor may rise again, and 30 blocks
// later it is within the margin.
TEST(VadTest, PausesHoldTheFloorDownThroughSyllables) {
  Vad vad(Vad::kVadNormal);
  const std::vector<int16_t> syllable = Tone(-34, 440);
  const std::vector<int16_t> pause = Tone(-46, 1000);
  for (int n = 0; n < 20; ++n) {
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(Vad::kActive, vad.VoiceActivity(syllable.data(), 160, 16000))
          << "syllable " << n << ", block " << i;
    }
    int passive = 0;
    for (int i = 0; i < 10; ++i)
      passive += vad.VoiceActivity(pause.data(), 160, 16000) == Vad::kPassive;
    EXPECT_EQ(10 - 8, passive) << "pause " << n;
  }
  int active_blocks = 0;
  for (int i = 0; i < 400; ++i)
    active_blocks += vad.VoiceActivity(syllable.data(), 160, 16000) == Vad::kActive;
  EXPECT_NEAR(100 + 30 + 8, active_blocks, 2);
}

TEST(VadTest, AggressivenessRaisesTheMarginAndShortensTheHangover) {
  const struct {
    Vad::Aggressiveness mode;
    bool hears_ten_db_step;
    int hangover;
  } cases[] = {{Vad::kVadNormal, true, 8},
               {Vad::kVadLowBitrate, true, 6},
               {Vad::kVadAggressive, false, 4},
               {Vad::kVadVeryAggressive, false, 2}};
  for (const auto& c : cases) {
    Vad vad(c.mode);
    const std::vector<int16_t> floor = Tone(-50);
    const std::vector<int16_t> step = Tone(-40);
    // 50 blocks bring the floor from -60 dB up to the -50 dB tone.
    for (int i = 0; i < 100; ++i)
      vad.VoiceActivity(floor.data(), 160, 16000);
    EXPECT_EQ(c.hears_ten_db_step,
              vad.VoiceActivity(step.data(), 160, 16000) == Vad::kActive)
        << c.mode;
    const std::vector<int16_t> loud = Tone(-10);
    vad.Reset();
    for (int i = 0; i < 100; ++i)
      vad.VoiceActivity(floor.data(), 160, 16000);
    EXPECT_EQ(Vad::kActive, vad.VoiceActivity(loud.data(), 160, 16000));
    int hangover = 0;
    while (vad.VoiceActivity(floor.data(), 160, 16000) == Vad::kActive)
      ++hangover;
    EXPECT_EQ(c.hangover, hangover) << c.mode;
  }
}

TEST(VadTest, ThirtyMsIsActiveWhenAnyBlockIs) {
  Vad vad(Vad::kVadNormal);
  std::vector<int16_t> audio(480, 0);
  const std::vector<int16_t> tone = Tone(-20);
  std::copy(tone.begin(), tone.end(), audio.begin() + 320);
  EXPECT_EQ(Vad::kActive, vad.VoiceActivity(audio.data(), 480, 16000));
}

}  // namespace
}  // namespace webrtc
