#include "webrtc/modules/audio_coding/codecs/isac/audio_encoder_isac.h"

#include <math.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/isac/audio_encoder_isac_switchable.h"

namespace webrtc {
namespace {

std::vector<int16_t> Tone(int rate, double hz, int samples) {
  std::vector<int16_t> x(samples);
  for (int n = 0; n < samples; ++n)
    x[n] = static_cast<int16_t>(6000 * sin(2 * M_PI * hz * n / rate));
  return x;
}

CodecInst Inst(int pltype, int plfreq, int pacsize, int rate) {
  CodecInst c;
  memset(&c, 0, sizeof(c));
  c.pltype = pltype;
  strcpy(c.plname, "ISAC");
  c.plfreq = plfreq;
  c.pacsize = pacsize;
  c.channels = 1;
  c.rate = rate;
  return c;
}

TEST(AudioCodecIsacTest, ConfigLimits) {
  struct Case {
    int rate, frame_ms, bit_rate, max_payload, max_rate;
    bool ok;
  };
  const Case cases[] = {
      {16000, 30, 32000, -1, -1, true},     {16000, 60, 0, -1, -1, true},
      {16000, 30, 10000, 120, 32000, true}, {16000, 30, 9999, -1, -1, false},
      {16000, 30, 32001, -1, -1, false},    {16000, 20, 32000, -1, -1, false},
      {16000, 30, 32000, 119, -1, false},   {16000, 30, 32000, 401, -1, false},
      {16000, 30, 32000, 400, 53400, true}, {16000, 30, 32000, -1, 53401, false},
      {16000, 30, 32000, -1, 31999, false}, {32000, 30, 56000, 600, 160000, true},
      {32000, 60, 32000, -1, -1, false},    {32000, 30, 56001, -1, -1, false},
      {32000, 30, 32000, 601, -1, false},   {32000, 30, 32000, -1, 160001, false},
      {48000, 30, 56000, -1, -1, true},     {8000, 30, 32000, -1, -1, false},
      {44100, 30, 32000, -1, -1, false},
  };
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    AudioCodecIsac::Config config;
    config.sample_rate_hz = cases[i].rate;
    config.frame_size_ms = cases[i].frame_ms;
    config.bit_rate = cases[i].bit_rate;
    config.max_payload_size_bytes = cases[i].max_payload;
    config.max_bit_rate = cases[i].max_rate;
    EXPECT_EQ(cases[i].ok, config.IsOk()) << "case " << i;
  }
}

// Blocks 0 and 1 of a 30 ms packet give nothing; the third gives the packet
// with the first block's timestamp and the configured payload type.
TEST(AudioCodecIsacTest, PacketsCarryTheirFirstBlocksTimestamp) {
  for (int frame_ms : {30, 60}) {
    AudioCodecIsac::Config config;
    config.payload_type = 97;
    config.frame_size_ms = frame_ms;
    config.bit_rate = 20000;
    AudioCodecIsac isac(config);
    const size_t blocks = frame_ms / 10;
    EXPECT_EQ(blocks, isac.Num10MsFramesInNextPacket());
    EXPECT_EQ(6u, isac.Max10MsFramesInAPacket());
    EXPECT_EQ(20000, isac.GetTargetBitrate());
    const std::vector<int16_t> audio = Tone(16000, 500, 160 * 12);
    uint8_t out[15360];
    uint32_t timestamp = 1000;
    for (int packet = 0; packet < 2; ++packet) {
      const uint32_t first = timestamp;
      for (size_t b = 0; b < blocks; ++b) {
        AudioEncoder::EncodedInfo info = isac.Encode(
            timestamp, audio.data() + 160 * (packet * blocks + b), 160, sizeof(out), out);
        timestamp += 160;
        if (b + 1 < blocks) {
          EXPECT_EQ(0u, info.encoded_bytes);
          continue;
        }
        EXPECT_GT(info.encoded_bytes, 0u);
        EXPECT_EQ(first, info.encoded_timestamp);
        EXPECT_EQ(97, info.payload_type);
      }
    }
  }
}

TEST(AudioCodecIsacTest, FullBandInputDecodesAt32kHz) {
  AudioCodecIsac::Config config;
  config.sample_rate_hz = 48000;
  config.bit_rate = 56000;
  AudioCodecIsac isac(config);
  EXPECT_EQ(48000, isac.SampleRateHz());
  EXPECT_EQ(3u, isac.Num10MsFramesInNextPacket());
  const std::vector<int16_t> audio = Tone(48000, 1000, 480 * 30);
  uint8_t packet[15360];
  int16_t decoded[1920];
  double energy = 0;
  int samples = 0;
  for (int b = 0; b < 30; ++b) {
    AudioEncoder::EncodedInfo info =
        isac.Encode(480 * b, audio.data() + 480 * b, 480, sizeof(packet), packet);
    if (info.encoded_bytes == 0)
      continue;
    AudioDecoder::SpeechType type;
    const int n = isac.Decode(packet, info.encoded_bytes, 48000, sizeof(decoded), decoded, &type);
    ASSERT_EQ(960, n);  // 30 ms at 32 kHz
    EXPECT_EQ(AudioDecoder::kSpeech, type);
    if (b > 10) {
      for (int i = 0; i < n; ++i)
        energy += static_cast<double>(decoded[i]) * decoded[i];
      samples += n;
    }
  }
  // A 6000 tone has an RMS of 4243; allow the codec's few dB.
  EXPECT_NEAR(sqrt(energy / samples), 4243, 1500);
}

// The decoder switches its rate once when the payload type's rate changes,
// and 48 kHz is answered at 32 kHz.
TEST(AudioCodecIsacTest, DecodeRateFollowsTheCall) {
  AudioCodecIsac::Config config;
  config.bit_rate = 32000;
  AudioCodecIsac isac(config);
  const std::vector<int16_t> audio = Tone(16000, 700, 160 * 3);
  uint8_t packet[15360];
  size_t bytes = 0;
  for (int b = 0; b < 3; ++b)
    bytes = isac.Encode(160 * b, audio.data() + 160 * b, 160, sizeof(packet), packet).encoded_bytes;
  ASSERT_GT(bytes, 0u);
  int16_t decoded[1920];
  AudioDecoder::SpeechType type;
  EXPECT_EQ(480, isac.Decode(packet, bytes, 16000, sizeof(decoded), decoded, &type));
  EXPECT_EQ(960, isac.Decode(packet, bytes, 48000, sizeof(decoded), decoded, &type));
  EXPECT_EQ(960, isac.Decode(packet, bytes, 32000, sizeof(decoded), decoded, &type));
  EXPECT_EQ(-1, isac.Decode(packet, bytes, 8000, sizeof(decoded), decoded, &type));
  EXPECT_EQ(1920, isac.DecodePlc(3, decoded));
  EXPECT_FALSE(isac.HasDecodePlc());
  EXPECT_EQ(1u, isac.Channels());
  // A corrupt packet is a decode error with the codec's code.
  uint8_t bad[20];
  memset(bad, 0xFF, sizeof(bad));
  EXPECT_EQ(-1, isac.Decode(bad, sizeof(bad), 16000, sizeof(decoded), decoded, &type));
  EXPECT_GE(isac.ErrorCode(), 6600);
  EXPECT_EQ(0, isac.Init());
}

TEST(AudioCodecIsacTest, InvalidConfigurationFailsEveryCall) {
  AudioCodecIsac::Config config;
  config.frame_size_ms = 20;
  AudioCodecIsac isac(config);
  EXPECT_FALSE(isac.valid());
  const std::vector<int16_t> audio(160, 100);
  uint8_t packet[15360];
  for (int b = 0; b < 3; ++b)
    EXPECT_EQ(0u, isac.Encode(0, audio.data(), 160, sizeof(packet), packet).encoded_bytes);
  int16_t decoded[960];
  AudioDecoder::SpeechType type;
  EXPECT_EQ(-1, isac.Decode(packet, 10, 16000, sizeof(decoded), decoded, &type));
  EXPECT_EQ(-1, isac.Init());
  EXPECT_EQ(-1, isac.IncomingPacket(packet, 10, 0, 0, 0));
}

TEST(AudioEncoderIsacSwitchableTest, FollowsItsCodecRecord) {
  AudioEncoderIsacSwitchable isac(Inst(103, 16000, 480, 32000));
  EXPECT_EQ(32000, isac.GetTargetBitrate());
  EXPECT_FALSE(isac.config().adaptive_mode);
  EXPECT_EQ(30, isac.config().frame_size_ms);
  // Rate -1 switches to adaptive mode.
  EXPECT_TRUE(isac.UpdateSettings(Inst(103, 16000, 960, -1)));
  EXPECT_TRUE(isac.config().adaptive_mode);
  EXPECT_EQ(-1, isac.GetTargetBitrate());
  EXPECT_EQ(6u, isac.Num10MsFramesInNextPacket());
  // A packet size that is no whole number of ms, or a wrong rate, is refused
  // and the codec keeps running as it was.
  EXPECT_FALSE(isac.UpdateSettings(Inst(103, 16000, 500, 32000)));
  EXPECT_FALSE(isac.UpdateSettings(Inst(103, 8000, 240, 32000)));
  EXPECT_TRUE(isac.config().adaptive_mode);
  isac.SetMaxPayloadSize(200);
  EXPECT_EQ(200, isac.config().max_payload_size_bytes);
  isac.SetMaxRate(40000);
  EXPECT_EQ(40000, isac.config().max_bit_rate);
  isac.SetMaxRate(31999);  // not OK: kept
  EXPECT_EQ(40000, isac.config().max_bit_rate);
  EXPECT_FALSE(isac.SetFec(true));
  EXPECT_FALSE(isac.SetDtx(true));
  EXPECT_FALSE(isac.SetMaxPlaybackRate(16000));

  AudioEncoderIsacSwitchable broken(Inst(103, 16000, 500, 32000));
  uint8_t packet[15360];
  const std::vector<int16_t> audio(160, 0);
  EXPECT_EQ(0u, broken.Encode(0, audio.data(), 160, sizeof(packet), packet).encoded_bytes);
  EXPECT_EQ(-1, broken.Init());
}

// The packets of 30 ms at 32000 bit/s are capped by a payload limit, and a
// limit on the rate caps them as well.
TEST(AudioEncoderIsacSwitchableTest, PayloadLimitsCapPackets) {
  AudioEncoderIsacSwitchable isac(Inst(103, 16000, 480, 32000));
  isac.SetMaxPayloadSize(120);
  uint8_t packet[15360];
  std::vector<int16_t> noise(160 * 60);
  uint32_t seed = 7;
  for (int16_t& s : noise) {
    seed = seed * 1664525u + 1013904223u;
    s = static_cast<int16_t>(static_cast<int32_t>(seed) >> 17);
  }
  int packets = 0;
  for (int b = 0; b < 60; ++b) {
    const size_t bytes =
        isac.Encode(160 * b, noise.data() + 160 * b, 160, sizeof(packet), packet).encoded_bytes;
    if (bytes == 0)
      continue;
    ++packets;
    EXPECT_LE(bytes, 120u);
  }
  EXPECT_GT(packets, 15);
}

// A packet may grow to the payload cap of its rate: 400 bytes at 16 kHz,
// 600 at 32 and 48 kHz. A caller that gives MaxEncodedBytes of room must
// take any of them, so the answer covers the largest cap.
TEST(AudioEncoderIsacSwitchableTest, MaxEncodedBytesCoversThePayloadCap) {
  const struct {
    CodecInst inst;
    size_t cap;
  } cases[] = {{Inst(103, 16000, 480, 32000), 400},
               {Inst(104, 32000, 960, 56000), 600},
               {Inst(104, 32000, 960, -1), 600},
               {Inst(105, 48000, 1440, 56000), 600}};
  for (const auto& c : cases) {
    AudioEncoderIsacSwitchable isac(c.inst);
    isac.SetMaxPayloadSize(static_cast<int>(c.cap));
    ASSERT_EQ(static_cast<int>(c.cap), isac.config().max_payload_size_bytes);
    EXPECT_GE(isac.MaxEncodedBytes(), c.cap) << c.inst.plfreq;
    // Loud noise encoded into exactly that room.
    const int block = c.inst.plfreq / 100;
    std::vector<int16_t> noise(block);
    std::vector<uint8_t> packet(isac.MaxEncodedBytes());
    uint32_t seed = 11;
    int packets = 0;
    for (int b = 0; b < 60; ++b) {
      for (int16_t& s : noise) {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<int16_t>(seed >> 16);
      }
      const size_t bytes = isac.Encode(block * b, noise.data(), block,
                                       packet.size(), packet.data())
                               .encoded_bytes;
      EXPECT_LE(bytes, c.cap) << c.inst.plfreq;
      packets += bytes > 0;
    }
    EXPECT_EQ(20, packets) << c.inst.plfreq;
  }
}

// Encode on one thread while another decodes and feeds the bandwidth
// estimator: the locks keep the instance consistent. Run on the codec
// object itself (its two locks) and on the switchable front (one more).
template <typename Codec>
void EncodeAndDecodeOnTwoThreads(Codec* isac) {
  std::vector<std::vector<uint8_t>> packets;
  {
    AudioEncoderIsacSwitchable source(Inst(104, 32000, 960, 56000));
    const std::vector<int16_t> audio = Tone(32000, 800, 320 * 60);
    uint8_t packet[15360];
    for (int b = 0; b < 60; ++b) {
      const size_t bytes =
          source.Encode(320 * b, audio.data() + 320 * b, 320, sizeof(packet), packet).encoded_bytes;
      if (bytes)
        packets.emplace_back(packet, packet + bytes);
    }
  }
  ASSERT_EQ(20u, packets.size());
  std::atomic<int> decoded_ok(0);
  std::thread receiver([&] {
    int16_t out[1920];
    for (int round = 0; round < 3; ++round) {
      for (size_t i = 0; i < packets.size(); ++i) {
        const uint32_t ts = static_cast<uint32_t>((round * 20 + i) * 960);
        isac->IncomingPacket(packets[i].data(), packets[i].size(),
                             static_cast<uint16_t>(round * 20 + i), ts, ts);
        AudioDecoder::SpeechType type;
        if (isac->Decode(packets[i].data(), packets[i].size(), 32000, sizeof(out), out, &type) ==
            960)
          ++decoded_ok;
      }
    }
  });
  const std::vector<int16_t> audio = Tone(32000, 500, 320 * 90);
  uint8_t packet[15360];
  int sent = 0;
  for (int b = 0; b < 90; ++b) {
    if (isac->Encode(320 * b, audio.data() + 320 * b, 320, sizeof(packet), packet).encoded_bytes)
      ++sent;
  }
  receiver.join();
  EXPECT_EQ(30, sent);
  EXPECT_EQ(60, decoded_ok.load());
}

TEST(AudioEncoderIsacSwitchableTest, EncodeAndDecodeOnTwoThreads) {
  AudioEncoderIsacSwitchable isac(Inst(103, 32000, 960, -1));
  EncodeAndDecodeOnTwoThreads(&isac);
}

TEST(AudioCodecIsacTest, EncodeAndDecodeOnTwoThreads) {
  AudioCodecIsac::Config config;
  config.sample_rate_hz = 32000;
  config.adaptive_mode = true;
  config.bit_rate = 56000;
  AudioCodecIsac isac(config);
  EncodeAndDecodeOnTwoThreads(&isac);
}

}  // namespace
}  // namespace webrtc
