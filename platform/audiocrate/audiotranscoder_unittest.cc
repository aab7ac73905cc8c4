/*
 * Runs the transcoder end to end with the real encoder and resampler. One test checks that
 * unsupported codec pairs give null. The other feeds a synthetic tone in small blocks, collects
 * what the callback receives, and reads the ADTS header fields back to compare them with the
 * requested format.
 */
#include "audiocrate/audiotranscoder.h"

#include <math.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"

namespace {

using vexo::AudioTranscoder;
using vexo::nyx::AudioCodecInst;

const AudioCodecInst kL16(108, "L16", 16000, 320, 1, 256000);

std::vector<int16_t> Tone(size_t samples) {
  std::vector<int16_t> pcm(samples);
  for (size_t i = 0; i < samples; ++i)
    pcm[i] = static_cast<int16_t>(6000 * sin(i * 2 * M_PI * 440 / 16000));
  return pcm;
}

// The sampling frequency index and channel configuration of an ADTS header.
int AdtsRateIndex(const uint8_t* h) {
  return (h[2] >> 2) & 0x0F;
}
// The three-bit channel field straddles two bytes: its top bit ends h[2] and its low two bits
// start h[3].
int AdtsChannels(const uint8_t* h) {
  return ((h[2] & 1) << 2) | (h[3] >> 6);
}
// The 13-bit length is split 2, 8 and 3 bits over three bytes, and it counts the header too.
int AdtsLength(const uint8_t* h) {
  return ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
}

TEST(AudioTranscoderTest, RefusesWhatItCannotMake) {
  EXPECT_EQ(nullptr, AudioTranscoder::Create(kL16, kL16));
  AudioCodecInst bad_rate(124, "AAC", 0, 1024, 1, 32000);
  EXPECT_EQ(nullptr, AudioTranscoder::Create(kL16, bad_rate));
  // A rate of 0 already fails Init's range check, while 12345 passes it and is refused by
  // faacEncOpen, which takes only the AAC table rates.
  AudioCodecInst odd_rate(124, "AAC", 12345, 1024, 1, 32000);
  EXPECT_EQ(nullptr, AudioTranscoder::Create(kL16, odd_rate));
}

TEST(AudioTranscoderTest, PcmBecomesAdtsFramesOfTheTargetCodec) {
  struct Case {
    int32_t rate;
    int32_t channels;
    int rate_index;
  } cases[] = {{44100, 1, 4}, {48000, 2, 3}, {16000, 1, 8}, {22050, 1, 7}};
  for (const Case& c : cases) {
    AudioCodecInst aac(124, "AAC", c.rate, 1024, c.channels, 64000);
    std::unique_ptr<AudioTranscoder> t(AudioTranscoder::Create(kL16, aac));
    ASSERT_NE(nullptr, t) << c.rate;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint32_t> values;
    t->SetOutputCallback([&](const uint8_t* d, uint16_t n, uint32_t v) {
      frames.emplace_back(d, d + n);
      values.push_back(v);
    });
    std::vector<int16_t> pcm = Tone(16000 * 2);
    // Two seconds in 20 ms blocks.
    for (size_t i = 0; i < pcm.size(); i += 320)
      t->Transcode(7, reinterpret_cast<const uint8_t*>(&pcm[i]), 640);
    // 2 s at the target rate is rate * 2 / 1024 frames, less the encoder's
    // look-ahead and the resampler's delay.
    double expected = c.rate * 2.0 / 1024;
    // For 16 kHz the expected figure is 31.25, so 28 to 32 frames pass.
    EXPECT_GE(frames.size(), expected - 4) << c.rate;
    EXPECT_LE(frames.size(), expected + 1) << c.rate;
    for (size_t i = 0; i < frames.size(); ++i) {
      const std::vector<uint8_t>& f = frames[i];
      ASSERT_GE(f.size(), 7u);
      ASSERT_LE(f.size(), 2048u);
      EXPECT_EQ(0xFF, f[0]);
      EXPECT_EQ(0xF0, f[1] & 0xF0);
      EXPECT_EQ(c.rate_index, AdtsRateIndex(f.data()));
      EXPECT_EQ(c.channels, AdtsChannels(f.data()));
      EXPECT_EQ(static_cast<int>(f.size()), AdtsLength(f.data()));
      // The value given to Transcode must come back with each frame.
      EXPECT_EQ(7u, values[i]);
    }
  }
}

}  // namespace
