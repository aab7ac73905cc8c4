#include "webrtc/modules/audio_coding/codecs/cng/audio_encoder_cng.h"

#include <math.h>

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"

namespace webrtc {
namespace {

// A detector that answers from a script and records the lengths it judged.
class ScriptedVad : public Vad {
 public:
  ScriptedVad() : Vad(kVadNormal) {}
  Activity VoiceActivity(const int16_t*, size_t num_samples, int) override {
    calls.push_back(num_samples);
    if (answers.empty())
      return kPassive;
    Activity a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  std::vector<Activity> answers;
  std::vector<size_t> calls;
};

// A 16 kHz mono speech encoder with packets of |blocks| 10 ms blocks, each
// packet of 10 bytes.
class BlockEncoder : public AudioEncoder {
 public:
  explicit BlockEncoder(size_t blocks) : blocks_(blocks) {}
  int SampleRateHz() const override { return 16000; }
  int NumChannels() const override { return channels; }
  size_t MaxEncodedBytes() const override { return 10; }
  size_t Num10MsFramesInNextPacket() const override { return blocks_; }
  size_t Max10MsFramesInAPacket() const override { return blocks_; }
  int GetTargetBitrate() const override { return 1000; }
  EncodedInfo EncodeInternal(uint32_t rtp_timestamp,
                             const int16_t*,
                             size_t,
                             uint8_t*) override {
    ++encoded_blocks;
    if (buffered_++ == 0)
      first_ = rtp_timestamp;
    EncodedInfo info;
    if (buffered_ == (deliver_after ? deliver_after : blocks_)) {
      buffered_ = 0;
      info.encoded_bytes = 10;
      info.encoded_timestamp = first_;
      info.payload_type = 96;
    }
    return info;
  }
  int channels = 1;
  int encoded_blocks = 0;
  // Delivers after this many blocks instead of the packet length it
  // announces (0: as announced), like an encoder that adapts its frames.
  size_t deliver_after = 0;

 private:
  const size_t blocks_;
  size_t buffered_ = 0;
  uint32_t first_ = 0;
};

struct Harness {
  explicit Harness(size_t blocks, int interval_ms = 100) : speech(blocks) {
    vad = new ScriptedVad;
    AudioEncoderCng::Config config;
    config.speech_encoder = &speech;
    config.vad = vad;
    config.sid_frame_interval_ms = interval_ms;
    cng.reset(new AudioEncoderCng(config));
    out.resize(cng->MaxEncodedBytes());
  }
  AudioEncoder::EncodedInfo Encode() {
    // Background noise (a DC block would make the LPC analysis unstable,
    // which skips the block).
    std::vector<int16_t> block(160);
    for (auto& v : block) {
      seed = seed * 1103515245u + 12345u;
      v = static_cast<int16_t>(static_cast<int>((seed >> 16) % 2001) - 1000);
    }
    AudioEncoder::EncodedInfo info =
        cng->Encode(timestamp, block.data(), 160, out.size(), out.data());
    timestamp += 160;
    return info;
  }
  BlockEncoder speech;
  ScriptedVad* vad;  // owned by |cng|
  std::unique_ptr<AudioEncoderCng> cng;
  std::vector<uint8_t> out;
  uint32_t timestamp = 1000;
  unsigned seed = 1;
};

TEST(AudioEncoderCngTest, TwentyMsAsksTheDetectorOnceAboutBothBlocks) {
  Harness h(2);
  EXPECT_EQ(0u, h.Encode().encoded_bytes);
  EXPECT_TRUE(h.vad->calls.empty());
  h.vad->answers = {Vad::kActive};
  AudioEncoder::EncodedInfo info = h.Encode();
  EXPECT_EQ((std::vector<size_t>{320}), h.vad->calls);
  EXPECT_EQ(10u, info.encoded_bytes);
  EXPECT_EQ(1000u, info.encoded_timestamp);
  EXPECT_EQ(96, info.payload_type);
  EXPECT_EQ(2, h.speech.encoded_blocks);
  // Max output: the larger of the speech encoder's and 6 blocks of samples.
  EXPECT_EQ(960u, h.cng->MaxEncodedBytes());
}

// 1 to 6 blocks are judged as 1, 2, 3, 2+2, 3+2, 3+3; the second call only
// when the first finds no speech.
TEST(AudioEncoderCngTest, DetectorCallSplitting) {
  const struct {
    size_t blocks;
    std::vector<size_t> passive_calls;
  } cases[] = {{1, {1}}, {2, {2}}, {3, {3}}, {4, {2, 2}}, {5, {3, 2}}, {6, {3, 3}}};
  for (const auto& c : cases) {
    Harness h(c.blocks);
    for (size_t i = 0; i < c.blocks; ++i)
      h.Encode();
    std::vector<size_t> expected;
    for (size_t b : c.passive_calls)
      expected.push_back(b * 160);
    EXPECT_EQ(expected, h.vad->calls) << c.blocks;
    if (c.passive_calls.size() == 2) {
      Harness active(c.blocks);
      active.vad->answers = {Vad::kActive};
      for (size_t i = 0; i < c.blocks; ++i)
        active.Encode();
      EXPECT_EQ(1u, active.vad->calls.size()) << c.blocks;
    }
  }
}

// An encoder delivering on another block than announced costs a packet or
// some blocks, never the process.
TEST(AudioEncoderCngTest, SpeechEncoderOffItsAnnouncedBlocksIsPassedOn) {
  Harness h(2);
  h.speech.deliver_after = 3;
  h.vad->answers = {Vad::kActive, Vad::kActive};
  h.Encode();
  // Two blocks in, the encoder wants a third: nothing to send yet.
  EXPECT_EQ(0u, h.Encode().encoded_bytes);
  h.Encode();
  // Its packet comes on the first block of the next pair; the second block
  // of that pair is dropped.
  AudioEncoder::EncodedInfo info = h.Encode();
  EXPECT_EQ(10u, info.encoded_bytes);
  EXPECT_EQ(1000u, info.encoded_timestamp);
  EXPECT_EQ(3, h.speech.encoded_blocks);
}

TEST(AudioEncoderCngTest, ForcedSidAfterSpeechThenByInterval) {
  Harness h(2, 100);
  h.vad->answers = {Vad::kActive};
  h.Encode();
  EXPECT_EQ(10u, h.Encode().encoded_bytes);
  // Silence from here: the first passive packet carries a SID at once.
  h.Encode();
  AudioEncoder::EncodedInfo info = h.Encode();
  EXPECT_EQ(9u, info.encoded_bytes);  // level byte + 8 coefficients
  EXPECT_EQ(13, info.payload_type);
  EXPECT_FALSE(info.speech);
  EXPECT_TRUE(info.send_even_if_empty);
  EXPECT_EQ(1320u, info.encoded_timestamp);
  // Then one every 100 ms: packets of 20 ms carry nothing until then.
  std::vector<size_t> sizes;
  for (int i = 0; i < 12; ++i) {
    h.Encode();
    info = h.Encode();
    EXPECT_TRUE(info.send_even_if_empty);
    sizes.push_back(info.encoded_bytes);
  }
  EXPECT_EQ((std::vector<size_t>{0, 0, 0, 0, 9, 0, 0, 0, 0, 9, 0, 0}), sizes);
  EXPECT_EQ(2, h.speech.encoded_blocks);
}

// With the real detector over PCM16B: a tone burst goes out as speech, the
// quiet after it as one SID and then empty packets until the interval.
TEST(AudioEncoderCngTest, RealDetectorOverPcm16b) {
  AudioEncoderPcm16B::Config pcm_config;
  pcm_config.sample_rate_hz = 16000;
  AudioEncoderPcm16B speech(pcm_config);
  AudioEncoderCng::Config config;
  config.speech_encoder = &speech;
  AudioEncoderCng cng(config);
  std::vector<uint8_t> out(cng.MaxEncodedBytes());
  std::vector<int16_t> block(160);
  unsigned seed = 3;
  std::vector<AudioEncoder::EncodedInfo> packets;
  for (int b = 0; b < 100; ++b) {
    for (size_t i = 0; i < block.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      const double noise = static_cast<int>((seed >> 16) % 101) - 50;
      const double tone = b >= 20 && b < 40 ? 10000 * sin(2 * M_PI * 300 * (b * 160 + i) / 16000) : 0;
      block[i] = static_cast<int16_t>(noise + tone);
    }
    AudioEncoder::EncodedInfo info = cng.Encode(b * 160, block.data(), 160, out.size(), out.data());
    if (b % 2 == 1)
      packets.push_back(info);
  }
  // Packets 10 to 19 carry the tone: speech, 640 bytes each.
  for (int p = 10; p < 20; ++p) {
    EXPECT_TRUE(packets[p].speech) << p;
    EXPECT_EQ(640u, packets[p].encoded_bytes) << p;
  }
  // The noise before it: comfort noise.
  EXPECT_FALSE(packets[5].speech);
  // After the tone and the detector's hangover: one forced SID, then empty
  // packets until 100 ms have passed.
  size_t first_passive = 20;
  while (first_passive < packets.size() && packets[first_passive].speech)
    ++first_passive;
  ASSERT_LT(first_passive + 5, packets.size());
  EXPECT_EQ(9u, packets[first_passive].encoded_bytes);
  EXPECT_EQ(13, packets[first_passive].payload_type);
  for (size_t p = first_passive + 1; p < first_passive + 5; ++p)
    EXPECT_EQ(0u, packets[p].encoded_bytes) << p;
  EXPECT_EQ(9u, packets[first_passive + 5].encoded_bytes);
}

TEST(AudioEncoderCngDeathTest, InvalidConfigurationsEndTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  BlockEncoder speech(2);
  BlockEncoder stereo(2);
  stereo.channels = 2;
  // An encoder whose packets never complete in whole blocks (as AAC).
  BlockEncoder endless(std::numeric_limits<size_t>::max());
  BlockEncoder eighty(8);
  const struct {
    const char* name;
    AudioEncoder* encoder;
    int num_channels;
    int coefficients;
    int interval;
  } cases[] = {
      {"two channels", &speech, 2, 8, 100},
      {"stereo encoder", &stereo, 1, 8, 100},
      {"no encoder", nullptr, 1, 8, 100},
      {"13 coefficients", &speech, 1, 13, 100},
      {"0 coefficients", &speech, 1, 0, 100},
      {"interval below the packet", &speech, 1, 8, 10},
      {"packets beyond 60 ms", &eighty, 1, 8, 100},
      {"packets never complete", &endless, 1, 8, 100},
  };
  for (const auto& c : cases) {
    AudioEncoderCng::Config config;
    config.speech_encoder = c.encoder;
    config.num_channels = c.num_channels;
    config.num_cng_coefficients = c.coefficients;
    config.sid_frame_interval_ms = c.interval;
    EXPECT_FALSE(config.IsOk()) << c.name;
    EXPECT_DEATH(AudioEncoderCng{config}, "Invalid configuration.") << c.name;
  }
}

}  // namespace
}  // namespace webrtc
