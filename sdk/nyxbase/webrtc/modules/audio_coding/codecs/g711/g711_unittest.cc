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

// A wrapper built from a codec record runs with the record's packet length,
// channels and payload type: two 10 ms blocks into one packet here.
template <typename W>
void ExpectPackets(const CodecInst& inst, size_t bytes_per_sample) {
  W wrapper(inst);
  const size_t block = 80 * static_cast<size_t>(inst.channels);
  const size_t blocks = static_cast<size_t>(inst.pacsize / 80);
  std::vector<int16_t> samples(block, 0);
  std::vector<uint8_t> out(block * blocks * bytes_per_sample);
  for (size_t i = 0; i + 1 < blocks; ++i) {
    EXPECT_EQ(0u, wrapper.Encode(1000 + i * 80, samples.data(), 80, out.size(),
                                 out.data()).encoded_bytes);
  }
  AudioEncoder::EncodedInfo info = wrapper.Encode(
      1000 + (blocks - 1) * 80, samples.data(), 80, out.size(), out.data());
  EXPECT_EQ(out.size(), info.encoded_bytes) << inst.plname;
  EXPECT_EQ(1000u, info.encoded_timestamp);
  EXPECT_EQ(inst.pltype, info.payload_type);
}

TEST(AudioEncoderPcmTest, WrappersBuiltFromCodecRecords) {
  const struct {
    CodecInst inst;
    int frame_size_ms;
    bool ok;
  } g711[] = {
      {{0, "PCMU", 8000, 160, 1, 64000}, 20, true},
      {{8, "PCMA", 8000, 164, 1, 64000}, 20, true},  // truncated
      {{110, "PCMU", 8000, 480, 2, 64000}, 60, true},
      {{8, "PCMA", 8000, 120, 1, 64000}, 15, false},
      {{8, "PCMA", 8000, 4, 1, 64000}, 0, false},  // no whole 10 ms
      {{0, "PCMU", 8000, 160, 0, 64000}, 20, false},
  };
  for (const auto& c : g711) {
    const AudioEncoderPcmA::Config a =
        AudioEncoderMutablePcmA::CreateConfig(c.inst);
    const AudioEncoderPcmU::Config u =
        AudioEncoderMutablePcmU::CreateConfig(c.inst);
    EXPECT_EQ(c.frame_size_ms, a.frame_size_ms) << c.inst.pacsize;
    EXPECT_EQ(c.frame_size_ms, u.frame_size_ms);
    EXPECT_EQ(c.inst.channels, a.num_channels);
    EXPECT_EQ(c.inst.pltype, a.payload_type);
    EXPECT_EQ(c.inst.pltype, u.payload_type);
    EXPECT_EQ(c.ok, a.IsOk()) << c.inst.pacsize;
    EXPECT_EQ(c.ok, u.IsOk());
  }
  const struct {
    CodecInst inst;
    int frame_size_ms;
    bool ok;
  } l16[] = {
      {{107, "L16", 8000, 80, 1, 128000}, 10, true},
      {{112, "L16", 16000, 640, 2, 256000}, 40, true},
      {{109, "L16", 32000, 640, 1, 512000}, 20, true},
      {{100, "L16", 48000, 960, 1, 768000}, 20, true},
      {{100, "L16", 22000, 440, 1, 352000}, 20, false},  // not a rate of ours
      {{100, "L16", 16000, 240, 1, 256000}, 15, false},
  };
  for (const auto& c : l16) {
    const AudioEncoderPcm16B::Config config =
        AudioEncoderMutablePcm16B::CreateConfig(c.inst);
    EXPECT_EQ(c.inst.plfreq, config.sample_rate_hz);
    EXPECT_EQ(c.frame_size_ms, config.frame_size_ms) << c.inst.plfreq;
    EXPECT_EQ(c.inst.channels, config.num_channels);
    EXPECT_EQ(c.inst.pltype, config.payload_type);
    EXPECT_EQ(c.ok, config.IsOk()) << c.inst.plfreq;
  }

  ExpectPackets<AudioEncoderMutablePcmU>({0, "PCMU", 8000, 160, 1, 64000}, 1);
  ExpectPackets<AudioEncoderMutablePcmA>({118, "PCMA", 8000, 240, 2, 64000}, 1);
  ExpectPackets<AudioEncoderMutablePcm16B>({113, "L16", 8000, 160, 2, 128000},
                                           2);
}

TEST(AudioEncoderPcmTest, WrapperFromRecordRebuildsFromANewRecord) {
  const CodecInst pcmu = {0, "PCMU", 8000, 160, 1, 64000};
  AudioEncoderMutablePcmU wrapper(pcmu);
  EXPECT_EQ(160u, wrapper.MaxEncodedBytes());
  CodecInst stereo = pcmu;
  stereo.pltype = 110;
  stereo.pacsize = 240;
  stereo.channels = 2;
  EXPECT_TRUE(wrapper.Reconstruct(AudioEncoderMutablePcmU::CreateConfig(stereo)));
  EXPECT_EQ(480u, wrapper.MaxEncodedBytes());
  EXPECT_EQ(2, wrapper.NumChannels());
  EXPECT_EQ(3u, wrapper.Num10MsFramesInNextPacket());
  CodecInst bad = stereo;
  bad.pacsize = 120;  // 15 ms
  EXPECT_FALSE(wrapper.Reconstruct(AudioEncoderMutablePcmU::CreateConfig(bad)));
  EXPECT_EQ(480u, wrapper.MaxEncodedBytes());
  EXPECT_EQ(30, wrapper.config().frame_size_ms);

  AudioEncoderMutablePcm16B l16(CodecInst{107, "L16", 8000, 80, 1, 128000});
  EXPECT_EQ(8000, l16.SampleRateHz());
  EXPECT_TRUE(l16.Reconstruct(AudioEncoderMutablePcm16B::CreateConfig(
      CodecInst{108, "L16", 16000, 320, 1, 256000})));
  EXPECT_EQ(16000, l16.SampleRateHz());
  EXPECT_EQ(640u, l16.MaxEncodedBytes());
  EXPECT_FALSE(l16.Reconstruct(AudioEncoderMutablePcm16B::CreateConfig(
      CodecInst{100, "L16", 22000, 440, 1, 352000})));
  EXPECT_EQ(16000, l16.SampleRateHz());
}

TEST(AudioEncoderPcmDeathTest, Pcm16bRecordNotWholeKilohertzOrMsEndsTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  const CodecInst cases[] = {
      {107, "L16", 44100, 441, 1, 705600},  // 44.1 samples per ms
      {109, "L16", 32000, 1000, 1, 512000},  // 31.25 ms
      {107, "L16", 0, 80, 1, 0},             // no samples per ms
  };
  for (const CodecInst& c : cases) {
    EXPECT_DEATH(AudioEncoderMutablePcm16B{c}, "Check failed: ") << c.plfreq;
  }
  EXPECT_DEATH(AudioEncoderMutablePcm16B{cases[0]},
               "a % b == static_cast<T>\\(0\\)");
}

}  // namespace
}  // namespace webrtc
