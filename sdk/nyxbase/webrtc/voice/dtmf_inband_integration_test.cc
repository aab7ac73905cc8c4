// The generator's tones decoded by multimon-ng, an outside DTMF decoder.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/voice/dtmf_inband.h"
#include "webrtc/voice/testing/wav_tools.h"

namespace webrtc {
namespace {

// In event order, so the character at position n is the one expected for event n: "*" at 10, "D"
// at 15.
const char kDigits[] = "0123456789*#ABCD";

// Every event as a 100 ms tone followed by 100 ms of silence.
std::vector<int16_t> RenderAllDigits(int rate) {
  InbandDtmfGenerator gen(1);
  EXPECT_EQ(0, gen.SetSampleRate(static_cast<uint16_t>(rate)));
  // The recording opens with 100 ms of silence, ahead of the first tone.
  std::vector<int16_t> out(static_cast<size_t>(rate / 10), 0);
  for (int event = 0; event <= 15; ++event) {
    EXPECT_EQ(0, gen.StartTone(static_cast<uint8_t>(event), 100, 6));
    // Ends after ten frames at each rate, since 100 ms is a whole number of 10 ms frames.
    while (gen.IsPlayingTone()) {
      int16_t frame[InbandDtmfGenerator::kMaxFrameSamples];
      uint16_t n = 0;
      EXPECT_EQ(0, gen.NextToneFrame(frame, n));
      out.insert(out.end(), frame, frame + n);
    }
    out.insert(out.end(), static_cast<size_t>(rate / 10), 0);
  }
  return out;
}

std::string DecodedDigits(const std::string& multimon_output) {
  std::string digits;
  size_t pos = 0;
  // Picks the one character after each "DTMF: " marker and ignores all other output. The size
  // check covers a marker that ends the text.
  while ((pos = multimon_output.find("DTMF: ", pos)) != std::string::npos) {
    pos += 6;
    if (pos < multimon_output.size())
      digits += multimon_output[pos];
  }
  return digits;
}

TEST(InbandDtmfIntegrationTest, MultimonDecodesEveryDigitAtEveryRate) {
  for (int rate : {8000, 16000, 32000}) {
    SCOPED_TRACE(rate);
    testing::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string wav = dir.File("dtmf.wav");
    const std::string raw = dir.File("dtmf.raw");
    ASSERT_TRUE(testing::WriteWav16(wav, RenderAllDigits(rate), rate, 1));
    // multimon-ng reads headerless 16-bit mono samples at 22050 Hz, so the WAV is resampled and
    // stripped of its header first.
    testing::RunTool("sox '" + wav + "' -t raw -r 22050 -e signed-integer -b 16 -c 1 '" + raw + "'");
    const std::string out = testing::RunTool("multimon-ng -q -a DTMF -t raw '" + raw + "'");
    EXPECT_EQ(std::string(kDigits), DecodedDigits(out)) << out;
  }
}

}  // namespace
}  // namespace webrtc
