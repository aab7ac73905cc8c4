#include "webrtc/modules/audio_coding/codecs/red/audio_encoder_copy_red.h"

#include <string.h>

#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/g711/audio_encoder_pcm.h"

namespace webrtc {
namespace {

class RedTest : public ::testing::Test {
 protected:
  RedTest() : speech_(AudioEncoderPcmU::Config()) {
    AudioEncoderCopyRed::Config config;
    config.payload_type = 63;
    config.speech_encoder = &speech_;
    red_.reset(new AudioEncoderCopyRed(config));
    out_.resize(red_->MaxEncodedBytes());
  }

  // One 10 ms block whose samples all carry |value|.
  AudioEncoder::EncodedInfo Encode(int16_t value) {
    const std::vector<int16_t> block(80, value);
    AudioEncoder::EncodedInfo info =
        red_->Encode(timestamp_, block.data(), 80, out_.size(), out_.data());
    timestamp_ += 80;
    return info;
  }

  AudioEncoderPcmU speech_;
  std::unique_ptr<AudioEncoderCopyRed> red_;
  std::vector<uint8_t> out_;
  uint32_t timestamp_ = 0;
};

TEST_F(RedTest, LayoutAndList) {
  EXPECT_EQ(320u, red_->MaxEncodedBytes());
  EXPECT_EQ(8000, red_->SampleRateHz());
  EXPECT_EQ(64000, red_->GetTargetBitrate());

  // A call that completes no packet: nothing, no list, the RED type.
  AudioEncoder::EncodedInfo info = Encode(1000);
  EXPECT_EQ(0u, info.encoded_bytes);
  EXPECT_TRUE(info.redundant.empty());
  EXPECT_EQ(63, info.payload_type);

  // The first packet has no redundancy.
  info = Encode(1000);
  ASSERT_EQ(160u, info.encoded_bytes);
  ASSERT_EQ(1u, info.redundant.size());
  EXPECT_EQ(160u, info.redundant[0].encoded_bytes);
  EXPECT_EQ(0, info.redundant[0].payload_type);
  EXPECT_EQ(0u, info.redundant[0].encoded_timestamp);
  const std::vector<uint8_t> first(out_.begin(), out_.begin() + 160);

  // The second carries the first behind its own payload; new block first.
  Encode(-2000);
  info = Encode(-2000);
  ASSERT_EQ(320u, info.encoded_bytes);
  ASSERT_EQ(2u, info.redundant.size());
  EXPECT_EQ(160u, info.redundant[0].encoded_timestamp);
  EXPECT_EQ(0u, info.redundant[1].encoded_timestamp);
  EXPECT_EQ(63, info.payload_type);
  EXPECT_EQ(160u, info.encoded_timestamp);
  EXPECT_EQ(0, memcmp(first.data(), &out_[160], 160));
  EXPECT_NE(0, memcmp(first.data(), &out_[0], 160));
  const std::vector<uint8_t> second(out_.begin(), out_.begin() + 160);

  // An empty call in between keeps the secondary: the third packet carries
  // the second.
  EXPECT_EQ(0u, Encode(500).encoded_bytes);
  info = Encode(500);
  ASSERT_EQ(320u, info.encoded_bytes);
  EXPECT_EQ(0, memcmp(second.data(), &out_[160], 160));
  EXPECT_EQ(160u, info.redundant[1].encoded_timestamp);
}

TEST(RedDeathTest, NestedRedAndMissingEncoderEndTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(AudioEncoderCopyRed{AudioEncoderCopyRed::Config()},
               "Speech encoder not provided.");
  EXPECT_DEATH(
      {
        AudioEncoderPcmU speech{AudioEncoderPcmU::Config()};
        AudioEncoderCopyRed::Config inner_config;
        inner_config.speech_encoder = &speech;
        AudioEncoderCopyRed inner(inner_config);
        AudioEncoderCopyRed::Config outer_config;
        outer_config.speech_encoder = &inner;
        AudioEncoderCopyRed outer(outer_config);
        std::vector<int16_t> block(80);
        std::vector<uint8_t> out(outer.MaxEncodedBytes() * 2);
        outer.Encode(0, block.data(), 80, out.size(), out.data());
        outer.Encode(80, block.data(), 80, out.size(), out.data());
      },
      "Cannot use nested redundant encoders.");
}

}  // namespace
}  // namespace webrtc
