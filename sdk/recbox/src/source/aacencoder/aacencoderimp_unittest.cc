/*
 * Runs the encoder against the real faac library and records what reaches the observer. The tests
 * cover use before Init, a refused format, the pairing of input frames with output frames and
 * stamps, and the two output formats. Expected sizes rest on mono input, where a frame is 1024
 * samples or 2048 bytes.
 */
#include "aacencoder/aacencoderimp.h"

#include <math.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"

namespace {

// Copies the values out during the call, since the data pointer is not valid afterwards. The first
// byte is enough to tell ADTS output, whose sync word starts with 0xFF, from raw output.
struct Frames : AACEncoderObserver {
  void OnAACFrame(const uint8_t* data, uint32_t length, uint32_t stamp) override {
    sizes.push_back(length);
    stamps.push_back(stamp);
    first_bytes.push_back(data[0]);
  }
  std::vector<uint32_t> sizes, stamps;
  std::vector<uint8_t> first_bytes;
};

std::vector<int16_t> Sine(size_t samples) {
  std::vector<int16_t> pcm(samples);
  for (size_t i = 0; i < samples; ++i)
    pcm[i] = static_cast<int16_t>(8000 * sin(i * 2 * M_PI * 440 / 16000));
  return pcm;
}

TEST(AACEncoderImpTest, EncodeBeforeInitDoesNothing) {
  AACEncoderImp encoder;
  std::vector<int16_t> pcm = Sine(4096);
  EXPECT_EQ(0, encoder.Encode(1, pcm.data(), 4096));
  EXPECT_EQ(0u, encoder.bufferedBytes());
  EXPECT_EQ(10666, encoder.GetBandWidth());
}

TEST(AACEncoderImpTest, RefusedFormatFailsWith1001) {
  rtc::LogCapture capture(rtc::LS_VERBOSE);
  AACEncoderImp encoder;
  Frames frames;
  EXPECT_EQ(1001, encoder.Init(&frames, 1, 12345, 1));
  EXPECT_TRUE(capture.Contains("AACEncoderImp::Init: faacEncOpen failed."));
  std::vector<int16_t> pcm = Sine(2048);
  // After a failed Init, Encode still returns 0, so only the missing frames show that nothing was
  // encoded.
  EXPECT_EQ(0, encoder.Encode(1, pcm.data(), 2048));
  EXPECT_TRUE(frames.sizes.empty());
}

TEST(AACEncoderImpTest, OneFramePerInputFrameWithTheCompletingStamp) {
  AACEncoderImp encoder;
  Frames frames;
  ASSERT_EQ(0, encoder.Init(&frames, 1, 16000, 1));
  EXPECT_EQ(1, encoder.GetChannels());
  EXPECT_GT(encoder.GetMaxOutputBytes(), 0);
  std::vector<int16_t> pcm = Sine(1024 * 40);
  // Two halves fill one input frame; the frame (if any) carries the stamp
  // of the second call.
  size_t lookahead = 0;
  for (int i = 0; i < 40; ++i) {
    size_t before = frames.sizes.size();
    // 512 samples are 1024 bytes, half a frame, so this call must only buffer.
    encoder.Encode(1000 + 2 * i, pcm.data() + i * 1024, 512);
    EXPECT_EQ(before, frames.sizes.size());
    EXPECT_EQ(1024u, encoder.bufferedBytes());
    encoder.Encode(1001 + 2 * i, pcm.data() + i * 1024 + 512, 512);
    EXPECT_EQ(0u, encoder.bufferedBytes());
    if (frames.sizes.size() == before) {
      ++lookahead;
      // Holds only if every earlier round was silent too: a first gap at i = 5 would compare 6
      // with 1 and fail.
      EXPECT_EQ(static_cast<size_t>(i + 1), lookahead) << "gap after start";
    } else {
      ASSERT_EQ(before + 1, frames.sizes.size());
      EXPECT_EQ(1001u + 2 * i, frames.stamps.back());
    }
  }
  EXPECT_LE(lookahead, 2u);
  // Nothing flushes the encoder, so the frames it holds back at the start are never delivered.
  EXPECT_EQ(40u - lookahead, frames.sizes.size());
  for (uint32_t size : frames.sizes) {
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, encoder.GetMaxOutputBytes());
  }
  // Raw frames: no ADTS sync word.
  for (uint8_t b : frames.first_bytes)
    EXPECT_NE(0xFF, b);
}

TEST(AACEncoderImpTest, AdtsOutputAndTheSixteenBitLengthCap) {
  AACEncoderImp encoder;
  Frames frames;
  ASSERT_EQ(0, encoder.Init(&frames, 1, 16000, 0));
  std::vector<int16_t> pcm = Sine(40000);
  // 80000 bytes kept in 16 bits are 14464: seven input frames and 128 bytes.
  encoder.Encode(7, pcm.data(), 40000);
  EXPECT_EQ(14464u % 2048, encoder.bufferedBytes());
  ASSERT_FALSE(frames.sizes.empty());
  // Seven is an upper limit because lookahead may swallow the first frames.
  EXPECT_LE(frames.sizes.size(), 7u);
  for (uint8_t b : frames.first_bytes)
    EXPECT_EQ(0xFF, b);
  // A bandwidth set now waits for the next Init.
  encoder.SetBandWidth(5000);
  EXPECT_EQ(5000, encoder.GetBandWidth());
}

}  // namespace
