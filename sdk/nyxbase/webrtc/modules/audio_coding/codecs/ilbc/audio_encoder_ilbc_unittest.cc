/*
 * Checks the iLBC encoder's packet arithmetic and its behaviour when no iLBC library is present.
 * Valid configs still construct and report sizes and rates, but log an error and encode nothing.
 * The wrapper can be built the same way, yet refuses later rebuilds and keeps its first config.
 */
#include "webrtc/modules/audio_coding/codecs/ilbc/audio_encoder_ilbc.h"

#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/testing/log_capture.h"

namespace webrtc {
namespace {

TEST(AudioEncoderIlbcTest, FrameSizesPacketSizesAndRates) {
  const struct {
    int frame_size_ms;
    bool ok;
    size_t bytes;
    int rate;
  } cases[] = {{20, true, 38, 15200}, {30, true, 50, 13333},
               {40, true, 76, 15200}, {60, true, 100, 13333},
               {25, false, 0, 0},     {10, false, 0, 0},
               {50, false, 0, 0}};
  for (const auto& c : cases) {
    AudioEncoderIlbc::Config config;
    config.frame_size_ms = c.frame_size_ms;
    EXPECT_EQ(c.ok, config.IsOk()) << c.frame_size_ms;
    // The constructor ends the process on a config that fails IsOk, so refused sizes must not
    // reach it.
    if (!c.ok)
      continue;
    AudioEncoderIlbc enc(config);
    EXPECT_EQ(c.bytes, enc.MaxEncodedBytes());
    EXPECT_EQ(c.rate, enc.GetTargetBitrate());
    EXPECT_EQ(8000, enc.SampleRateHz());
    EXPECT_EQ(static_cast<size_t>(c.frame_size_ms / 10), enc.Num10MsFramesInNextPacket());
  }
}

// Without an iLBC library: one error line, then nothing is produced, and the
// wrapper takes no record.
TEST(AudioEncoderIlbcTest, WithoutTheLibraryNothingIsEncoded) {
  // The rest holds only without the library, so the test stops here if one is present.
  ASSERT_FALSE(WebRtcIlbcfix_Available());
  // The capture has to exist before the encoder, since the error is logged during construction.
  rtc::LogCapture log(rtc::LS_ERROR);
  AudioEncoderIlbc enc{AudioEncoderIlbc::Config()};
  EXPECT_FALSE(enc.has_codec());
  EXPECT_EQ(1u, log.Count("iLBC is not available"));
  std::vector<int16_t> block(80, 100);
  uint8_t out[50];
  // Nine blocks would fill three 30 ms packets, so the zeros cannot come from buffering alone.
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(0u, enc.Encode(i * 80, block.data(), 80, sizeof out, out).encoded_bytes);

  AudioEncoderMutableIlbc wrapper{AudioEncoderIlbc::Config()};
  EXPECT_EQ(8000, wrapper.SampleRateHz());
  EXPECT_EQ(1, wrapper.NumChannels());
  AudioEncoderIlbc::Config config;
  config.frame_size_ms = 20;
  // 20 ms is a valid size, so the refusal comes from the missing library.
  EXPECT_FALSE(wrapper.Reconstruct(config));

  // A non-null start value, never dereferenced, shows that a failed create clears the caller's
  // pointer.
  IlbcDecoderInstance* dec = reinterpret_cast<IlbcDecoderInstance*>(1);
  EXPECT_EQ(-1, WebRtcIlbcfix_DecoderCreate(&dec));
  EXPECT_EQ(nullptr, dec);
}

TEST(AudioEncoderIlbcTest, ConfigFromCodecRecords) {
  // At 8 samples a millisecond, 164 / 8 truncates to 20 and passes, while 200 / 8 is 25, which is
  // not a permitted size.
  const struct {
    int pacsize;
    int frame_size_ms;
    bool ok;
  } cases[] = {{160, 20, true},  {240, 30, true},  {320, 40, true},
               {480, 60, true},  {164, 20, true},  // truncated
               {200, 25, false}, {80, 10, false},  {400, 50, false}};
  for (const auto& c : cases) {
    const CodecInst inst = {97, "ILBC", 8000, c.pacsize, 1, 13300};
    const AudioEncoderIlbc::Config config =
        AudioEncoderMutableIlbc::CreateConfig(inst);
    EXPECT_EQ(c.frame_size_ms, config.frame_size_ms) << c.pacsize;
    EXPECT_EQ(97, config.payload_type);
    EXPECT_EQ(c.ok, config.IsOk()) << c.pacsize;
  }
}

// Built from a codec record without an iLBC library: the wrapper stands, says
// what it would encode, produces nothing and takes no new record.
TEST(AudioEncoderIlbcTest, WrapperFromCodecRecordFailsCleanly) {
  ASSERT_FALSE(WebRtcIlbcfix_Available());
  rtc::LogCapture log(rtc::LS_ERROR);
  AudioEncoderMutableIlbc wrapper(CodecInst{102, "ILBC", 8000, 240, 1, 13300});
  EXPECT_EQ(1u, log.Count("iLBC is not available"));
  EXPECT_EQ(8000, wrapper.SampleRateHz());
  EXPECT_EQ(1, wrapper.NumChannels());
  EXPECT_EQ(30, wrapper.config().frame_size_ms);
  EXPECT_EQ(102, wrapper.config().payload_type);
  std::vector<int16_t> block(80, 500);
  uint8_t out[100];
  // Six blocks amount to two full 30 ms packets.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(0u, wrapper.Encode(i * 80, block.data(), 80, sizeof out, out)
                      .encoded_bytes);
  }
  // 160 samples make a valid 20 ms config, but it is refused and the 30 ms one stays in force.
  EXPECT_FALSE(wrapper.Reconstruct(AudioEncoderMutableIlbc::CreateConfig(
      CodecInst{102, "ILBC", 8000, 160, 1, 15200})));
  EXPECT_EQ(30, wrapper.config().frame_size_ms);
  wrapper.Reset();  // the same record: refused too, the wrapper stays
  EXPECT_EQ(30, wrapper.config().frame_size_ms);
  // Still silent after the refused reset: the wrapper keeps an encoder that can be called and
  // yields no bytes.
  EXPECT_EQ(0u, wrapper.Encode(0, block.data(), 80, sizeof out, out).encoded_bytes);
}

}  // namespace
}  // namespace webrtc
