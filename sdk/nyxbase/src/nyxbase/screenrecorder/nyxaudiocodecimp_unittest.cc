#include "src/nyxbase/screenrecorder/nyxaudiocodecimp.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_coding/codecs/audio_decoder.h"

namespace rtcimp {
namespace {

TEST(AudioDecoderTest, MakesTheDecoderOfEachKnownCodecValue) {
  struct Case {
    int32_t codec;
    bool made;
  } cases[] = {{0, false}, {1, true}, {2, false}, {3, true},
               {4, true},  {5, true}, {6, true},  {7, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    EXPECT_EQ(c.made, NYXAudioDecoderImp::MakeDecoder(c.codec, 16000, 1) != nullptr);
  }
}

// Decodes |bytes| with a new decoder for |codec|.
std::vector<int16_t> DecodeFresh(int32_t codec, const std::vector<uint8_t>& bytes) {
  NYXAudioDecoderImp decoder;
  std::vector<int16_t> out(bytes.size());
  int decoded = -1;
  EXPECT_EQ(0, decoder.decode(codec, 0, 8000, 1, bytes.data(), bytes.size(),
                              out.size() * 2, out.data(), &decoded));
  out.resize(decoded > 0 ? decoded : 0);
  return out;
}

TEST(AudioDecoderTest, DecodesG711AndFollowsACodecSwitch) {
  std::vector<uint8_t> bytes(160);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>(i * 37);
  bytes[0] = 0xFF;  // µ-law zero
  bytes[1] = 0x80;  // µ-law's largest positive value

  vexo::nyx::INYXAudioDecoder* decoder = vexo::nyx::INYXAudioDecoder::create();
  ASSERT_NE(nullptr, decoder);
  std::vector<int16_t> out(160);
  int decoded = -1;
  ASSERT_EQ(0, decoder->decode(6, 0, 8000, 1, bytes.data(), 160, 320,
                               out.data(), &decoded));
  EXPECT_EQ(160, decoded);
  EXPECT_EQ(0, out[0]);
  EXPECT_EQ(32124, out[1]);
  EXPECT_EQ(DecodeFresh(6, bytes), out);

  // The same bytes as A-law: a new decoder, not the µ-law one.
  ASSERT_EQ(0, decoder->decode(5, 0, 8000, 1, bytes.data(), 160, 320,
                               out.data(), &decoded));
  EXPECT_EQ(160, decoded);
  EXPECT_EQ(DecodeFresh(5, bytes), out);
  EXPECT_NE(DecodeFresh(6, bytes), out);

  // A codec it does not know decodes nothing, and a known one afterwards
  // works again.
  decoded = -1;
  EXPECT_EQ(1001, decoder->decode(2, 0, 8000, 1, bytes.data(), 160, 320,
                                  out.data(), &decoded));
  EXPECT_EQ(0, decoded);
  EXPECT_EQ(0, decoder->decode(6, 0, 8000, 1, bytes.data(), 160, 320,
                               out.data(), &decoded));
  EXPECT_EQ(160, decoded);
  vexo::nyx::INYXAudioDecoder::destroy(decoder);
  vexo::nyx::INYXAudioDecoder::destroy(nullptr);
}

TEST(AudioDecoderTest, RefusesMissingBuffersAndNonsenseFormats) {
  NYXAudioDecoderImp decoder;
  std::vector<uint8_t> bytes(160, 0xFF);
  std::vector<int16_t> out(160);
  int decoded = -1;
  EXPECT_EQ(1008, decoder.decode(6, 0, 8000, 1, nullptr, 160, 320, out.data(),
                                 &decoded));
  EXPECT_EQ(0, decoded);
  EXPECT_EQ(1008, decoder.decode(6, 0, 8000, 1, bytes.data(), 160, 320,
                                 nullptr, &decoded));
  EXPECT_EQ(1008, decoder.decode(6, 0, 8000, 1, bytes.data(), 160, 320,
                                 out.data(), nullptr));
  EXPECT_EQ(1008, decoder.decode(6, 0, 8000, 0, bytes.data(), 160, 320,
                                 out.data(), &decoded));
  EXPECT_EQ(1008, decoder.decode(6, 0, 0, 1, bytes.data(), 160, 320,
                                 out.data(), &decoded));
}

TEST(AudioDecoderTest, OutputTooSmallDecodesNothing) {
  NYXAudioDecoderImp decoder;
  std::vector<uint8_t> bytes(160, 0xFF);
  std::vector<int16_t> out(10);
  int decoded = -1;
  EXPECT_EQ(1001, decoder.decode(6, 0, 8000, 1, bytes.data(), 160, 20,
                                 out.data(), &decoded));
  EXPECT_EQ(0, decoded);
}

TEST(AudioDecoderTest, GarbageForTheCompressedCodecsFailsCleanly) {
  std::vector<uint8_t> bytes(64, 0x5A);
  std::vector<int16_t> out(5760);
  for (int32_t codec : {1, 3, 4}) {
    SCOPED_TRACE(codec);
    NYXAudioDecoderImp decoder;
    int decoded = -1;
    const int32_t result =
        decoder.decode(codec, 0, 16000, 1, bytes.data(), bytes.size(),
                       out.size() * 2, out.data(), &decoded);
    EXPECT_GE(decoded, 0);
    EXPECT_EQ(decoded >= 1 ? 0 : 1001, result);
  }
}

TEST(AudioEncoderTest, EveryOperationAnswersZero) {
  vexo::nyx::INYXAudioEncoder* encoder = vexo::nyx::INYXAudioEncoder::create();
  ASSERT_NE(nullptr, encoder);
  int16_t samples[160] = {};
  EXPECT_EQ(0, encoder->setListener(nullptr));
  EXPECT_EQ(0, encoder->inputAudioData(0, 16000, 1, samples, 320));
  EXPECT_EQ(0, encoder->setCodecType(1));
  EXPECT_EQ(0, encoder->start());
  EXPECT_EQ(0, encoder->stop());
  vexo::nyx::INYXAudioEncoder::destroy(encoder);
}

}  // namespace
}  // namespace rtcimp
