/*
 * Exercises the G.722 codec through its C-style calls and through the AudioEncoder classes, and
 * checks that both give the same bytes. Two helpers run a newly initialised codec over a whole
 * signal, and their output is the reference for packets the encoder objects build from 10 ms
 * blocks. Those objects return zero bytes until a packet is full, then deliver it under the
 * timestamp of its first block. Input is generated sines, constant blocks and seeded noise, so
 * runs repeat exactly.
 */
#include "webrtc/modules/audio_coding/codecs/g722/g722_interface.h"

#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/g722/audio_encoder_g722.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"

namespace webrtc {
namespace {

// Two 16 kHz samples become one byte, so 320 samples give 160 bytes. The length is passed as
// int16_t, which limits a signal to 32767 samples. The adaptive state starts afresh on each call,
// so a result matches another encoder only if that one also started from its initial state.
std::vector<uint8_t> EncodeMono(const std::vector<int16_t>& pcm) {
  G722EncInst* enc = nullptr;
  EXPECT_EQ(0, WebRtcG722_CreateEncoder(&enc));
  EXPECT_EQ(0, WebRtcG722_EncoderInit(enc));
  std::vector<uint8_t> out(pcm.size() / 2);
  EXPECT_EQ(static_cast<int>(out.size()),
            WebRtcG722_Encode(enc, pcm.data(), static_cast<int16_t>(pcm.size()),
                              out.data()));
  WebRtcG722_FreeEncoder(enc);
  return out;
}

// The inverse of EncodeMono: a byte yields two samples, and the decoder must report speech type 1.
std::vector<int16_t> DecodeMono(const std::vector<uint8_t>& bytes) {
  G722DecInst* dec = nullptr;
  EXPECT_EQ(0, WebRtcG722_CreateDecoder(&dec));
  EXPECT_EQ(0, WebRtcG722_DecoderInit(dec));
  std::vector<int16_t> out(bytes.size() * 2);
  int16_t type = 0;
  EXPECT_EQ(static_cast<int>(out.size()),
            WebRtcG722_Decode(dec, bytes.data(),
                              static_cast<int16_t>(bytes.size()), out.data(),
                              &type));
  EXPECT_EQ(1, type);
  WebRtcG722_FreeDecoder(dec);
  return out;
}

std::vector<int16_t> Noise(size_t n, int amplitude, unsigned seed) {
  std::vector<int16_t> out(n);
  for (auto& s : out) {
    // A linear congruential step that relies on unsigned wraparound. The upper 16 bits are reduced
    // modulo 2 * amplitude + 1 and shifted down: amplitude 3000 gives 0 to 6000, then -3000 to
    // 3000. The same seed repeats the same samples, so failures can be reproduced.
    seed = seed * 1103515245u + 12345u;
    s = static_cast<int16_t>(static_cast<int>((seed >> 16) % (2 * amplitude + 1)) -
                             amplitude);
  }
  return out;
}

// Tones across both sub-bands and noise survive encoding and decoding: the
// codec's filters delay the signal by a few samples, found by search.
TEST(G722CodecTest, RoundTripKeepsTonesAndNoise) {
  // G.722 splits the signal at 4 kHz and spends six of eight bits on the lower band. The 5.5 kHz
  // tone falls in the upper band with two bits, hence a floor of 10 dB against 25 dB at 300 Hz.
  const struct {
    const char* name;
    std::vector<int16_t> pcm;
    double min_snr_db;
  } cases[] = {
      {"300 Hz", testing::Sine(16000, 1, 300, 0.5, 8000), 25},
      {"1 kHz", testing::Sine(16000, 1, 1000, 0.3, 8000), 25},
      {"3 kHz", testing::Sine(16000, 1, 3000, 0.3, 8000), 20},
      {"5.5 kHz", testing::Sine(16000, 1, 5500, 0.3, 8000), 10},
      {"noise", Noise(8000, 3000, 7), 10},
  };
  for (const auto& c : cases) {
    const std::vector<int16_t> decoded = DecodeMono(EncodeMono(c.pcm));
    size_t delay = 0;
    const double snr = testing::BestSnrDb(c.pcm, decoded, 800, 40, &delay);
    EXPECT_GT(snr, c.min_snr_db) << c.name << " delay " << delay;
    // The transmit and receive filters together delay by 22 samples (a
    // tone's period makes its best delay ambiguous).
    if (std::string(c.name) == "noise") {
      EXPECT_EQ(22u, delay) << c.name;
    }
  }
}

TEST(G722CodecTest, SilenceStaysQuiet) {
  std::vector<int16_t> silence(1600, 0);
  const std::vector<int16_t> decoded = DecodeMono(EncodeMono(silence));
  // The adaptive quantiser need not return exact zeros for silence, so a small residue of up to 8
  // either way passes.
  for (int16_t s : decoded)
    EXPECT_LE(abs(s), 8);
}

TEST(AudioEncoderG722Test, MonoTwentyMsPacket) {
  AudioEncoderG722 enc{AudioEncoderG722::Config()};
  EXPECT_EQ(16000, enc.SampleRateHz());
  EXPECT_EQ(8000, enc.RtpTimestampRateHz());
  EXPECT_EQ(160u, enc.MaxEncodedBytes());
  EXPECT_EQ(64000, enc.GetTargetBitrate());
  const std::vector<int16_t> pcm = testing::Sine(16000, 1, 440, 0.5, 320);
  std::vector<uint8_t> out(160);
  // The first 10 ms only fills half the packet. Samples run at 16000 Hz but timestamps at 8000 Hz,
  // so the next block is stamped 80 later, at 580, while the finished packet keeps 500.
  EXPECT_EQ(0u, enc.Encode(500, pcm.data(), 160, 160, out.data()).encoded_bytes);
  AudioEncoder::EncodedInfo info =
      enc.Encode(580, pcm.data() + 160, 160, 160, out.data());
  EXPECT_EQ(160u, info.encoded_bytes);
  EXPECT_EQ(500u, info.encoded_timestamp);
  EXPECT_EQ(9, info.payload_type);
  // Feeding two blocks of 160 samples must give the same bytes as one call over all 320.
  EXPECT_EQ(EncodeMono(pcm), out);
}

// A stereo packet holds, per position, the left and right high nibbles and
// then the left and right low nibbles.
TEST(AudioEncoderG722Test, StereoNibbleInterleave) {
  AudioEncoderG722::Config config;
  config.num_channels = 2;
  AudioEncoderG722 enc(config);
  EXPECT_EQ(128000, enc.GetTargetBitrate());
  EXPECT_EQ(320u, enc.MaxEncodedBytes());
  const std::vector<int16_t> left = testing::Sine(16000, 1, 440, 0.5, 320);
  const std::vector<int16_t> right = Noise(320, 4000, 3);
  std::vector<int16_t> stereo(640);
  for (size_t i = 0; i < 320; ++i) {
    stereo[2 * i] = left[i];
    stereo[2 * i + 1] = right[i];
  }
  std::vector<uint8_t> out(320);
  // The count of 160 is per channel, so a block is 320 interleaved values and the next one starts
  // at offset 320.
  enc.Encode(0, stereo.data(), 160, 320, out.data());
  ASSERT_EQ(320u,
            enc.Encode(160, stereo.data() + 320, 160, 320, out.data()).encoded_bytes);
  const std::vector<uint8_t> l = EncodeMono(left), r = EncodeMono(right);
  for (size_t i = 0; i < 160; ++i) {
    // With a left byte of 0xAB and a right byte of 0xCD, the packet holds 0xAC and then 0xBD.
    EXPECT_EQ((l[i] & 0xF0) | (r[i] >> 4), out[2 * i]) << i;
    EXPECT_EQ(((l[i] & 0x0F) << 4) | (r[i] & 0x0F), out[2 * i + 1]) << i;
  }
}

TEST(AudioEncoderG722Test, WrapperRefusesFrameSizesThatAreNotTensOfMs) {
  AudioEncoderMutableG722 enc{AudioEncoderG722::Config()};
  AudioEncoderG722::Config config;
  config.frame_size_ms = 6;  // a packet size of 100 samples
  EXPECT_FALSE(enc.Reconstruct(config));
  config.frame_size_ms = 10;  // 168 samples truncate to 10 ms
  EXPECT_TRUE(enc.Reconstruct(config));
  EXPECT_EQ(80u, enc.MaxEncodedBytes());
}

TEST(AudioEncoderG722Test, WrapperBuiltFromCodecRecords) {
  // At 16 samples a millisecond, 168 / 16 truncates to 10 and is accepted, while 100 / 16 gives 6
  // and 8 / 16 gives 0, both refused. The last row has a good packet size but no channels.
  const struct {
    CodecInst inst;
    int frame_size_ms;
    bool ok;
  } cases[] = {
      {{9, "G722", 16000, 320, 1, 64000}, 20, true},
      {{119, "G722", 16000, 960, 2, 64000}, 60, true},
      {{9, "G722", 16000, 168, 1, 64000}, 10, true},  // truncated
      {{9, "G722", 16000, 100, 1, 64000}, 6, false},
      {{9, "G722", 16000, 8, 1, 64000}, 0, false},
      {{9, "G722", 16000, 320, 0, 64000}, 20, false},
  };
  for (const auto& c : cases) {
    const AudioEncoderG722::Config config =
        AudioEncoderMutableG722::CreateConfig(c.inst);
    EXPECT_EQ(c.frame_size_ms, config.frame_size_ms) << c.inst.pacsize;
    EXPECT_EQ(c.inst.channels, config.num_channels);
    EXPECT_EQ(c.inst.pltype, config.payload_type);
    EXPECT_EQ(c.ok, config.IsOk()) << c.inst.pacsize;
  }

  // Stereo, 20 ms: 320 bytes a packet, channel bytes split into nibbles.
  AudioEncoderMutableG722 stereo(CodecInst{119, "G722", 16000, 320, 2, 64000});
  // The record says 64000, yet the target is 64000 for each of the two channels.
  EXPECT_EQ(128000, stereo.GetTargetBitrate());
  EXPECT_EQ(8000, stereo.RtpTimestampRateHz());
  const std::vector<int16_t> left = testing::Sine(16000, 1, 440, 0.5, 320);
  const std::vector<int16_t> right = Noise(320, 4000, 5);
  std::vector<int16_t> pcm(640);
  for (size_t i = 0; i < 320; ++i) {
    pcm[2 * i] = left[i];
    pcm[2 * i + 1] = right[i];
  }
  std::vector<uint8_t> out(320);
  EXPECT_EQ(0u, stereo.Encode(40, pcm.data(), 160, 320, out.data()).encoded_bytes);
  AudioEncoder::EncodedInfo info =
      stereo.Encode(120, pcm.data() + 320, 160, 320, out.data());
  ASSERT_EQ(320u, info.encoded_bytes);
  EXPECT_EQ(40u, info.encoded_timestamp);
  EXPECT_EQ(119, info.payload_type);
  const std::vector<uint8_t> l = EncodeMono(left), r = EncodeMono(right);
  EXPECT_EQ((l[0] & 0xF0) | (r[0] >> 4), out[0]);
  EXPECT_EQ(((l[0] & 0x0F) << 4) | (r[0] & 0x0F), out[1]);
}

TEST(AudioEncoderG722Test, WrapperFromRecordRebuildsFromANewRecord) {
  AudioEncoderMutableG722 enc(CodecInst{9, "G722", 16000, 320, 1, 64000});
  EXPECT_EQ(160u, enc.MaxEncodedBytes());
  // A packet under way is dropped with the old codec.
  std::vector<int16_t> block(160, 1000);
  std::vector<uint8_t> out(480);
  EXPECT_EQ(0u, enc.Encode(0, block.data(), 160, 480, out.data()).encoded_bytes);
  EXPECT_TRUE(enc.Reconstruct(AudioEncoderMutableG722::CreateConfig(
      CodecInst{119, "G722", 16000, 480, 2, 64000})));
  EXPECT_EQ(2, enc.NumChannels());
  // 480 samples at 16 a millisecond are 30 ms, or three blocks. Each channel encodes to 240 bytes,
  // so the packet takes 480.
  EXPECT_EQ(3u, enc.Num10MsFramesInNextPacket());
  EXPECT_EQ(480u, enc.MaxEncodedBytes());
  std::vector<int16_t> stereo(320, 1000);
  // Had the mono block from before the rebuild still counted, the packet would be complete after
  // two of these calls and stamped 0. It takes three and carries 800.
  EXPECT_EQ(0u, enc.Encode(800, stereo.data(), 160, 480, out.data()).encoded_bytes);
  EXPECT_EQ(0u, enc.Encode(880, stereo.data(), 160, 480, out.data()).encoded_bytes);
  AudioEncoder::EncodedInfo info = enc.Encode(960, stereo.data(), 160, 480, out.data());
  EXPECT_EQ(480u, info.encoded_bytes);
  EXPECT_EQ(800u, info.encoded_timestamp);
  EXPECT_EQ(119, info.payload_type);

  // 100 samples make a 6 ms config, which is refused. The encoder already in place must survive
  // with its two channels and 30 ms packets.
  EXPECT_FALSE(enc.Reconstruct(AudioEncoderMutableG722::CreateConfig(
      CodecInst{9, "G722", 16000, 100, 1, 64000})));
  EXPECT_EQ(2, enc.NumChannels());
  EXPECT_EQ(30, enc.config().frame_size_ms);
}

TEST(AudioEncoderG722DeathTest, CapacityBelowMaxEncodedBytesEndsTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // A capacity of 159 is one byte short of the 160 a 20 ms packet may need. The check fires on the
  // first block, although that block alone would produce no bytes. The pattern is a regular
  // expression, so the parentheses are escaped.
  EXPECT_DEATH(
      {
        AudioEncoderG722 enc{AudioEncoderG722::Config()};
        std::vector<int16_t> block(160);
        std::vector<uint8_t> out(160);
        enc.Encode(0, block.data(), 160, 159, out.data());
      },
      "max_encoded_bytes >= MaxEncodedBytes\\(\\)");
}

}  // namespace
}  // namespace webrtc
