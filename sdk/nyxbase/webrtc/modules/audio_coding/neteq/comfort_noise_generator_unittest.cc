/*
 * Compares the generator's noise, sample by sample, with that of a second codec instance given the
 * same SID and the same sequence of Generate calls. The fixture fills the playout buffer with a
 * constant, so the cross-fade can be computed from the twin's samples alone. The other test drives
 * each error return and checks what state it leaves behind.
 */
#include "webrtc/modules/audio_coding/neteq/comfort_noise_generator.h"

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/cng/webrtc_cng.h"
#include "webrtc/modules/audio_coding/neteq/audio_decoder_impl.h"
#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/testing/fake_cng_decoder_source.h"

namespace webrtc {
namespace {

const uint8_t kSid[] = {30, 140, 110, 130, 125, 128, 127};

class ComfortNoiseGeneratorTest : public ::testing::Test {
 protected:
  // Must run before anything else in a test, and may run again for another rate: both codecs are
  // initialised anew and the buffer, decoder source and generator are replaced.
  void SetUpRate(int fs) {
    fs_ = fs;
    buffer_.reset(new PlayoutBuffer(1, PlayoutBuffer::LengthForRate(fs)));
    for (size_t i = 0; i < buffer_->Size(); ++i)
      (*buffer_)[0][i] = 4000;
    ASSERT_EQ(0, cng_.Init());
    ASSERT_EQ(0, twin_.Init());
    decoders_ = test::FakeCngDecoderSource();
    decoders_.Add(13, &cng_);
    // A registered decoder that is not comfort noise, needed by the Errors test.
    decoders_.Add(0, &pcmu_, false);
    generator_.reset(new ComfortNoiseGenerator(fs, &decoders_, buffer_.get()));
    // The twin gets its SID straight through the codec, while each test feeds cng_ through the
    // generator.
    ASSERT_EQ(0, WebRtcCng_UpdateSid(TwinInstance(), kSid, sizeof(kSid)));
  }
  CNG_dec_inst* TwinInstance() { return static_cast<CNG_dec_inst*>(twin_.CngDecoderInstance()); }

  int fs_ = 8000;
  std::unique_ptr<PlayoutBuffer> buffer_;
  AudioDecoderCng cng_;
  AudioDecoderCng twin_;  // fed alike, it makes the same noise
  AudioDecoderPcmU pcmu_;
  test::FakeCngDecoderSource decoders_;
  std::unique_ptr<ComfortNoiseGenerator> generator_;
};

// Runs three blocks at each rate: the first with overlap, one continuing the period, and one after
// Reset.
TEST_F(ComfortNoiseGeneratorTest, FirstBlockOverlapsThePlayoutBuffer) {
  const struct {
    int fs;
    int mute, step;
  } cases[] = {{8000, 27307, 5461}, {16000, 29789, 2979}, {32000, 31208, 1560}, {48000, 31711, 1057}};
  for (const auto& c : cases) {
    SetUpRate(c.fs);
    ASSERT_EQ(0, generator_->UpdateParameters(13, kSid, sizeof(kSid)));
    const size_t block = static_cast<size_t>(c.fs / 100);
    const size_t overlap = static_cast<size_t>(5 * c.fs / 8000);
    ChannelVectors out(1);
    ASSERT_EQ(0, generator_->Generate(block, &out));
    ASSERT_EQ(block, out.Size());
    // The twin makes overlap and block in one call, as the generator does. The largest case, 480 +
    // 30 = 510 samples at 48 kHz, stays under the generator's chunk limit of 640, so the two call
    // sequences match.
    std::vector<int16_t> expected(block + overlap);
    ASSERT_EQ(0, WebRtcCng_Generate(TwinInstance(), expected.data(),
                                    static_cast<int16_t>(expected.size()), 1));
    const size_t end = buffer_->Size();
    // The expected fade is recomputed here with its own weights: played audio falls from c.mute by
    // c.step per sample while the noise rises by the same amount.
    int mute = c.mute, unmute = c.step;
    for (size_t i = 0; i < overlap; ++i) {
      EXPECT_EQ((4000 * mute + expected[i] * unmute + 16384) >> 15, (*buffer_)[0][end - overlap + i])
          << c.fs << " " << i;
      mute -= c.step;
      unmute += c.step;
    }
    // The sample just before the overlap must be untouched, which catches a blend that starts one
    // too early.
    EXPECT_EQ(4000, (*buffer_)[0][end - overlap - 1]);
    for (size_t i = 0; i < block; ++i)
      ASSERT_EQ(expected[overlap + i], out[0][i]) << c.fs << " " << i;

    // Later blocks continue the noise without an overlap.
    ChannelVectors next(1);
    ASSERT_EQ(0, generator_->Generate(block, &next));
    std::vector<int16_t> more(block);
    // The new-period flag is 0 here; with 1 the twin would restart and the noise would differ.
    WebRtcCng_Generate(TwinInstance(), more.data(), static_cast<int16_t>(block), 0);
    for (size_t i = 0; i < block; ++i)
      ASSERT_EQ(more[i], next[0][i]);
    // After a reset the next block starts a new period with its overlap.
    generator_->Reset();
    ChannelVectors again(1);
    ASSERT_EQ(0, generator_->Generate(block, &again));
    // The size is again the plain block, since the overlap made for the new period has been
    // removed from the output.
    EXPECT_EQ(block, again.Size());
  }
}

TEST_F(ComfortNoiseGeneratorTest, Errors) {
  SetUpRate(8000);
  ChannelVectors out(1);
  // No SID yet: no active comfort-noise decoder.
  EXPECT_EQ(ComfortNoiseGenerator::kUnknownPayloadType, generator_->Generate(80, &out));
  EXPECT_EQ(ComfortNoiseGenerator::kUnknownPayloadType,
            generator_->UpdateParameters(99, kSid, sizeof(kSid)));
  // A speech decoder's payload type has no comfort-noise generator.
  EXPECT_EQ(ComfortNoiseGenerator::kUnknownPayloadType,
            generator_->UpdateParameters(0, kSid, sizeof(kSid)));
  // Both refusals happen before a decoder is selected, so none may be active now.
  EXPECT_EQ(nullptr, decoders_.GetActiveCngDecoder());
  // The decoder refuses an empty SID.
  EXPECT_EQ(ComfortNoiseGenerator::kInternalError, generator_->UpdateParameters(13, kSid, 0));
  // The generator must hand on the codec's own error code, not its return value kInternalError.
  EXPECT_EQ(WebRtcCng_GetErrorCodeDec(static_cast<CNG_dec_inst*>(cng_.CngDecoderInstance())),
            generator_->internal_error_code());
  generator_->Reset();
  EXPECT_EQ(0, generator_->internal_error_code());
  // Stereo is not produced.
  ASSERT_EQ(0, generator_->UpdateParameters(13, kSid, sizeof(kSid)));
  ChannelVectors stereo(2);
  EXPECT_EQ(ComfortNoiseGenerator::kMultiChannelNotSupported, generator_->Generate(80, &stereo));
  // The channel check comes before the output is sized, so a refused object stays as it was.
  EXPECT_TRUE(stereo.Empty());
}

}  // namespace
}  // namespace webrtc
