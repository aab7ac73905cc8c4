/*
 * Drives the factory and its encoders from inside the library, covering good records, refused
 * records and wrong buffer sizes. Encoders are held in a smart pointer that gives them back to the
 * factory, so a failed assertion does not leak one. Where a call must be refused, captured error
 * logs show which check refused it.
 */
#include "src/nyxbase/peerconnection/aaccodecfactory.h"

#include <stdint.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

// The encoder's destructor is protected, so the default deleter of unique_ptr would not compile;
// the factory has access as a friend.
struct Destroyer {
  void operator()(AudioEncoder* encoder) const {
    AACCodecFactory::DestroyeEncoder(encoder);
  }
};
typedef std::unique_ptr<AudioEncoder, Destroyer> EncoderPtr;

EncoderPtr Make(int rate, int channels, int bitrate) {
  return EncoderPtr(AACCodecFactory::CreateEncoder(
      vexo::nyx::AudioCodecInst(0, "AAC", rate, 1024, channels, bitrate)));
}

// The expected block is the rate divided by 100 and counts one channel, so 48000 in stereo gives
// 480, not 960.
TEST(AACCodecFactoryTest, TheEncoderTellsItsBlockAndOutputBound) {
  struct Case {
    int rate, channels;
    int samplesPer10Ms;
  } cases[] = {
      {44100, 1, 441},
      {48000, 2, 480},
      {16000, 1, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    EncoderPtr encoder = Make(c.rate, c.channels, 32000);
    ASSERT_TRUE(encoder);
    EXPECT_EQ(c.rate, encoder->sampleRate());
    EXPECT_EQ(c.channels, encoder->channels());
    EXPECT_EQ(c.samplesPer10Ms, encoder->samplesPer10Ms());
    EXPECT_GT(encoder->maxEncodedBytes(), 0);
  }
}

// Two blocks hold 882 samples, short of 1024. All 102 calls feed 44982 samples, enough for 43
// frames; the lower limit of 30 leaves room for the encoder's delay.
TEST(AACCodecFactoryTest, OutputComesInWholeFramesAfterTheFirstCalls) {
  EncoderPtr encoder = Make(44100, 1, 32000);
  std::vector<int16_t> block(441);
  for (size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<int16_t>((i % 50) * 400 - 10000);
  std::vector<uint8_t> out(encoder->maxEncodedBytes());
  // A frame is 1024 samples, so the first calls cannot complete one.
  EXPECT_EQ(0, encoder->encode(0, block.data(), 441, out.size(), out.data()));
  EXPECT_EQ(0, encoder->encode(0, block.data(), 441, out.size(), out.data()));
  int frames = 0;
  for (int i = 0; i < 100; ++i) {
    const int bytes =
        encoder->encode(0, block.data(), 441, out.size(), out.data());
    ASSERT_LE(bytes, encoder->maxEncodedBytes());
    if (bytes > 0) {
      ++frames;
      // ADTS: every frame starts with the 12-bit sync word.
      EXPECT_EQ(0xFF, out[0]);
      EXPECT_EQ(0xF0, out[1] & 0xF0);
    }
  }
  EXPECT_GT(frames, 30);
}

// Each record fails one condition of the check, and 22050 is there because it is not a multiple of
// 100.
TEST(AACCodecFactoryTest, ARecordTheEncoderCannotTakeGivesZeros) {
  struct Case {
    const char* name;
    int rate, channels;
  } cases[] = {
      {"no rate", 0, 1},
      {"no whole 10 ms", 22050, 1},
      {"three channels", 48000, 3},
      {"no channels", 48000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The capture starts before the encoder is made, because the error is logged during
    // construction.
    rtc::LogCapture log(rtc::LS_ERROR);
    EncoderPtr encoder = Make(c.rate, c.channels, 32000);
    ASSERT_TRUE(encoder);
    EXPECT_EQ(0, encoder->sampleRate());
    EXPECT_EQ(0, encoder->channels());
    EXPECT_EQ(0, encoder->samplesPer10Ms());
    EXPECT_EQ(0, encoder->maxEncodedBytes());
    std::vector<int16_t> block(480 * 3);
    // The fill value reveals a write to the output by a refused call.
    std::vector<uint8_t> out(2048, 0xAB);
    EXPECT_EQ(0, encoder->encode(0, block.data(), 480, out.size(), out.data()));
    EXPECT_EQ(0xAB, out[0]);
    EXPECT_TRUE(log.Contains("no AAC encoder for plfreq=")) << log.Text();
  }
}

// One sample too few and two whole blocks at once are both refused: the block must match exactly.
// The input vector really holds 882 samples, so the sizes passed are true to the data.
TEST(AACCodecFactoryTest, ABlockOfTheWrongSizeIsRefusedNotFatal) {
  rtc::LogCapture log(rtc::LS_ERROR);
  EncoderPtr encoder = Make(44100, 1, 32000);
  std::vector<int16_t> block(882);
  std::vector<uint8_t> out(encoder->maxEncodedBytes());
  EXPECT_EQ(0, encoder->encode(0, block.data(), 440, out.size(), out.data()));
  EXPECT_EQ(0, encoder->encode(0, block.data(), 882, out.size(), out.data()));
  EXPECT_TRUE(log.Contains("samples per channel 440, the encoder takes 441"))
      << log.Text();
  // An output buffer below the bound could be overrun.
  EXPECT_EQ(0, encoder->encode(0, block.data(), 441, 10, out.data()));
  EXPECT_TRUE(log.Contains("output of 10 bytes")) << log.Text();
}

TEST(AACCodecFactoryTest, DestroyingNullDoesNothing) {
  AACCodecFactory::DestroyeEncoder(nullptr);
}

}  // namespace
}  // namespace rtcimp
