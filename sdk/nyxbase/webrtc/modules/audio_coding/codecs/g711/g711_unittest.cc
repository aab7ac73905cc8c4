#include "webrtc/modules/audio_coding/codecs/g711/g711_interface.h"

#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"

namespace webrtc {
namespace {

TEST(G711Test, KnownCodes) {
  const struct {
    int16_t x;
    uint8_t alaw;
    uint8_t ulaw;
  } cases[] = {{0, 0xD5, 0xFF},
               {-1, 0x55, 0x7F},
               {32767, 0xAA, 0x80},
               {-32768, 0x2A, 0x00}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.alaw, G711LinearToALaw(c.x)) << c.x;
    EXPECT_EQ(c.ulaw, G711LinearToULaw(c.x)) << c.x;
  }
}

TEST(G711Test, ExpansionRangesAndRoundTrip) {
  int a_min = 1 << 20, a_max = 0, u_min = 1 << 20, u_max = 0;
  for (int code = 0; code < 256; ++code) {
    const int a = G711ALawToLinear(static_cast<uint8_t>(code));
    const int u = G711ULawToLinear(static_cast<uint8_t>(code));
    a_min = std::min(a_min, std::abs(a));
    a_max = std::max(a_max, std::abs(a));
    u_min = std::min(u_min, std::abs(u));
    u_max = std::max(u_max, std::abs(u));
    // Every code is a fixed point of expand-then-compress, except μ-law's
    // negative zero (0x7F), which compresses to positive zero.
    EXPECT_EQ(code, G711LinearToALaw(static_cast<int16_t>(a))) << code;
    if (code != 0x7F) {
      EXPECT_EQ(code, G711LinearToULaw(static_cast<int16_t>(u))) << code;
    }
  }
  EXPECT_EQ(8, a_min);
  EXPECT_EQ(32256, a_max);
  EXPECT_EQ(0, u_min);
  EXPECT_EQ(32124, u_max);
}

TEST(Pcm16bTest, BigEndianBytesAndOddLength) {
  const int16_t samples[] = {0x1234, -2};
  uint8_t bytes[4];
  EXPECT_EQ(4, WebRtcPcm16b_Encode(samples, 2, bytes));
  const uint8_t expected[] = {0x12, 0x34, 0xFF, 0xFE};
  EXPECT_EQ(0, memcmp(expected, bytes, 4));
  int16_t decoded[2] = {};
  const uint8_t odd[] = {0x12, 0x34, 0xFF};
  EXPECT_EQ(1, WebRtcPcm16b_Decode(odd, 3, decoded));
  EXPECT_EQ(0x1234, decoded[0]);
}

TEST(AudioEncoderPcmTest, PcmuTwentyMsPackets) {
  AudioEncoderPcmU::Config config;  // payload type 0, 20 ms
  AudioEncoderPcmU enc(config);
  EXPECT_EQ(64000, enc.GetTargetBitrate());
  EXPECT_EQ(160u, enc.MaxEncodedBytes());
  EXPECT_EQ(2u, enc.Num10MsFramesInNextPacket());
  std::vector<int16_t> block(80, 0);
  std::vector<uint8_t> out(160);
  AudioEncoder::EncodedInfo info = enc.Encode(1234, block.data(), 80, 160, out.data());
  EXPECT_EQ(0u, info.encoded_bytes);
  info = enc.Encode(1314, block.data(), 80, 160, out.data());
  EXPECT_EQ(160u, info.encoded_bytes);
  EXPECT_EQ(1234u, info.encoded_timestamp);
  EXPECT_EQ(0, info.payload_type);
  EXPECT_TRUE(info.speech);
  EXPECT_FALSE(info.send_even_if_empty);
  EXPECT_EQ(0xFF, out[0]);
}

TEST(AudioEncoderPcmTest, Pcm16bStereoPacketsAreBigEndianInterleaved) {
  AudioEncoderPcm16B::Config config;
  config.sample_rate_hz = 16000;
  config.num_channels = 2;
  config.frame_size_ms = 10;
  AudioEncoderPcm16B enc(config);
  EXPECT_EQ(512000, enc.GetTargetBitrate());
  EXPECT_EQ(640u, enc.MaxEncodedBytes());
  std::vector<int16_t> block(320);
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<int16_t>(i % 2 ? -i : i * 256);
  std::vector<uint8_t> out(640);
  AudioEncoder::EncodedInfo info = enc.Encode(7, block.data(), 160, 640, out.data());
  ASSERT_EQ(640u, info.encoded_bytes);
  EXPECT_EQ(107, info.payload_type);
  for (size_t i = 0; i < block.size(); ++i) {
    EXPECT_EQ(block[i], static_cast<int16_t>((out[2 * i] << 8) | out[2 * i + 1]));
  }
}

TEST(AudioEncoderPcmTest, WrappersRefuseInvalidRecordsAndKeepRunning) {
  AudioEncoderPcmA::Config config;
  AudioEncoderMutablePcmA pcma(config);
  AudioEncoderPcmA::Config bad = config;
  bad.frame_size_ms = 15;  // from a packet size of 120 samples
  EXPECT_FALSE(pcma.Reconstruct(bad));
  EXPECT_EQ(20, pcma.config().frame_size_ms);
  EXPECT_EQ(160u, pcma.MaxEncodedBytes());
  bad = config;
  bad.num_channels = 0;
  EXPECT_FALSE(pcma.Reconstruct(bad));

  AudioEncoderPcm16B::Config l16;
  AudioEncoderMutablePcm16B pcm16b(l16);
  l16.sample_rate_hz = 22000;
  EXPECT_FALSE(pcm16b.Reconstruct(l16));
  l16.sample_rate_hz = 48000;
  EXPECT_TRUE(pcm16b.Reconstruct(l16));
  EXPECT_EQ(48000, pcm16b.SampleRateHz());
}

TEST(AudioEncoderPcmDeathTest, PacketOverThirtyTwoKilobytesEndsTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  AudioEncoderPcm16B::Config config;
  config.sample_rate_hz = 48000;
  config.num_channels = 2;
  config.frame_size_ms = 180;
  EXPECT_DEATH(
      {
        AudioEncoderPcm16B enc(config);
        std::vector<int16_t> block(960);
        std::vector<uint8_t> out(enc.MaxEncodedBytes());
        for (int i = 0; i < 18; ++i)
          enc.Encode(0, block.data(), 480, out.size(), out.data());
      },
      "Check failed: ret >= 0");
}

}  // namespace
}  // namespace webrtc
