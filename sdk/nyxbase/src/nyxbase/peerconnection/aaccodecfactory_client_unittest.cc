// The AAC factory as the engine's live pipeline uses it: this program
// includes nothing of the SDK but the factory's header and links only the
// shared library, so every call below goes through what libnyxbase.so
// exports (the factory's functions and the encoder's virtual table).

#include <stdint.h>

#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/aaccodecfactory.h"

namespace {

TEST(AACFactoryClientTest, EncodesASecondOfToneThroughTheExportedFace) {
  const vexo::nyx::AudioCodecInst codec(0, "AAC", 44100, 1024, 2, 64000);
  rtcimp::AudioEncoder* encoder = rtcimp::AACCodecFactory::CreateEncoder(codec);
  ASSERT_NE(nullptr, encoder);
  EXPECT_EQ(44100, encoder->sampleRate());
  EXPECT_EQ(2, encoder->channels());
  ASSERT_EQ(441, encoder->samplesPer10Ms());
  ASSERT_GT(encoder->maxEncodedBytes(), 0);

  std::vector<uint8_t> out(encoder->maxEncodedBytes());
  std::vector<int16_t> block(441 * 2);
  size_t total = 0;
  int frames = 0;
  for (int b = 0; b < 100; ++b) {
    for (int i = 0; i < 441; ++i) {
      const double t = (b * 441 + i) / 44100.0;
      const int16_t s = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * t));
      block[2 * i] = block[2 * i + 1] = s;
    }
    const int bytes = encoder->encode(0, block.data(), 441, out.size(),
                                      out.data());
    ASSERT_GE(bytes, 0);
    if (bytes > 0) {
      ++frames;
      total += static_cast<size_t>(bytes);
      ASSERT_EQ(0xFF, out[0]);
    }
  }
  // 44100 samples make some 43 frames of 1024, a few of them still in the
  // encoder's delay line.
  EXPECT_GE(frames, 38);
  EXPECT_LE(frames, 44);
  EXPECT_GT(total, 1000u);
  rtcimp::AACCodecFactory::DestroyeEncoder(encoder);
}

}  // namespace
