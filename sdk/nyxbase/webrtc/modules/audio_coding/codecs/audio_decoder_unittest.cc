/*
 * Tests the logic that AudioDecoder wraps around a codec, using a fake decoder that counts how
 * often its internal decode runs. The count lets a test tell a call refused up front from one that
 * reached the codec. The tests cover the capacity test, the global decoding switch, the answers of
 * methods the fake does not override and the tables indexed by decoder type. The switch is global
 * state shared by the whole process, so it is turned off only through a scoped object.
 */
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// A stereo decoder of 10 samples per channel, or of no known duration.
class CountingDecoder : public AudioDecoder {
 public:
  explicit CountingDecoder(int duration) : duration_(duration) {}
  int Init() override { return 0; }
  size_t Channels() const override { return 2; }
  int PacketDuration(const uint8_t*, size_t) const override {
    return duration_;
  }
  int decodes = 0;

 protected:
  int DecodeInternal(const uint8_t*,
                     size_t,
                     int,
                     int16_t*,
                     SpeechType* type) override {
    ++decodes;
    *type = kSpeech;
    // 20 is 10 samples for each of 2 channels. It is returned whatever duration was set, and
    // nothing is written to the output buffer.
    return 20;
  }

 private:
  const int duration_;
};

class DecodingSwitchOff {
 public:
  // The destructor sets the flag to true rather than to its earlier value, so these scopes must
  // not be nested.
  DecodingSwitchOff() { g_audio_decoding_enabled = false; }
  ~DecodingSwitchOff() { g_audio_decoding_enabled = true; }
};

TEST(AudioDecoderTest, CapacityTestUsesDurationTimesChannels) {
  CountingDecoder decoder(10);
  int16_t out[40];
  uint8_t payload[4] = {};
  AudioDecoder::SpeechType type;
  // 10 samples × 2 channels × 2 bytes = 40 bytes.
  EXPECT_EQ(-1, decoder.Decode(payload, 4, 8000, 39, out, &type));
  // 39 is one byte short, so the call must be refused before DecodeInternal runs.
  EXPECT_EQ(0, decoder.decodes);
  EXPECT_EQ(20, decoder.Decode(payload, 4, 8000, 40, out, &type));
  // The redundant path asks PacketDurationRedundant, unknown here.
  EXPECT_EQ(20, decoder.DecodeRedundant(payload, 4, 8000, 39, out, &type));
}

TEST(AudioDecoderTest, UnknownDurationIsNeverStoppedByTheCapacityTest) {
  CountingDecoder decoder(AudioDecoder::kNotImplemented);
  int16_t out[1];
  uint8_t payload[1] = {};
  AudioDecoder::SpeechType type;
  // The buffer can be this small because the fake never writes to it.
  EXPECT_EQ(20, decoder.Decode(payload, 1, 8000, 0, out, &type));
  EXPECT_EQ(20, decoder.DecodeRedundant(payload, 1, 8000, 0, out, &type));
}

TEST(AudioDecoderTest, SwitchOffStopsDecodeButNotDecodeRedundant) {
  CountingDecoder decoder(10);
  int16_t out[40];
  uint8_t payload[4] = {};
  AudioDecoder::SpeechType type;
  DecodingSwitchOff off;
  // 80 bytes is twice what the 20 samples need, so the -1 can come only from the switch.
  EXPECT_EQ(-1, decoder.Decode(payload, 4, 8000, 80, out, &type));
  EXPECT_EQ(0, decoder.decodes);
  EXPECT_EQ(20, decoder.DecodeRedundant(payload, 4, 8000, 80, out, &type));
  EXPECT_EQ(1, decoder.decodes);
}

TEST(AudioDecoderTest, Defaults) {
  CountingDecoder decoder(10);
  int16_t out[4];
  EXPECT_FALSE(decoder.HasDecodePlc());
  EXPECT_EQ(0, decoder.DecodePlc(1, out));
  EXPECT_EQ(0, decoder.IncomingPacket(nullptr, 0, 0, 0, 0));
  EXPECT_EQ(0, decoder.ErrorCode());
  EXPECT_EQ(AudioDecoder::kNotImplemented,
            decoder.PacketDurationRedundant(nullptr, 0));
  EXPECT_FALSE(decoder.PacketHasFec(nullptr, 0));
}

TEST(AudioDecoderDeathTest, CngDecoderInstanceOfAnotherDecoderEndsTheProcess) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  CountingDecoder decoder(10);
  EXPECT_DEATH(decoder.CngDecoderInstance(), "Not a CNG decoder");
}

TEST(AudioDecoderTest, SpeechTypeConversion) {
  EXPECT_EQ(AudioDecoder::kComfortNoise, AudioDecoder::ConvertSpeechType(2));
  // Only 2 means comfort noise; its neighbours 1 and 3, zero and a negative value all become
  // speech.
  for (int16_t v : {-1, 0, 1, 3})
    EXPECT_EQ(AudioDecoder::kSpeech, AudioDecoder::ConvertSpeechType(v));
}

TEST(AudioDecoderTest, RateTableAndSupport) {
  // The index is the numeric value of NetEqDecoder, so reordering the enum breaks this table. The
  // entries of -1 at 19, 20 and 25 have no rate here, yet CodecSupported must still accept them.
  const int kRates[36] = {8000,  8000,  8000,  8000,  8000,  16000, 32000,
                          32000, 8000,  16000, 32000, 48000, 8000,  16000,
                          32000, 48000, 8000,  16000, 16000, -1,    -1,
                          8000,  16000, 32000, 32000, -1,    48000, 48000,
                          16000, 32000, 48000, 16000, 32000, 48000, 44100,
                          44100};
  for (int t = 0; t < 36; ++t) {
    EXPECT_EQ(kRates[t], CodecSampleRateHz(static_cast<NetEqDecoder>(t))) << t;
    EXPECT_TRUE(CodecSupported(static_cast<NetEqDecoder>(t))) << t;
  }
  EXPECT_FALSE(CodecSupported(static_cast<NetEqDecoder>(36)));
  // The highest value the type holds, unnamed as well.
  EXPECT_FALSE(CodecSupported(static_cast<NetEqDecoder>(63)));
  EXPECT_EQ(-1, CodecSampleRateHz(static_cast<NetEqDecoder>(36)));
}

}  // namespace
}  // namespace webrtc
