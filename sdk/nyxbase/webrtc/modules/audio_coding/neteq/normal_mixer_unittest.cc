#include "webrtc/modules/audio_coding/neteq/normal_mixer.h"

#include <memory>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/codecs/cng/webrtc_cng.h"
#include "webrtc/modules/audio_coding/neteq/audio_decoder_impl.h"
#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"
#include "webrtc/modules/audio_coding/neteq/expander.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/random_noise_table.h"
#include "webrtc/modules/audio_coding/neteq/testing/audio_signals.h"
#include "webrtc/modules/audio_coding/neteq/testing/fake_cng_decoder_source.h"
#include "webrtc/modules/audio_coding/neteq/testing/signal_measures.h"

namespace webrtc {
namespace {

class NormalMixerTest : public ::testing::Test {
 protected:
  void SetUpRate(int fs, size_t channels = 1) {
    fs_ = fs;
    buffer_.reset(new PlayoutBuffer(channels, PlayoutBuffer::LengthForRate(fs)));
    noise_.reset(new BackgroundNoiseModel(channels));
    random_.Reset();
    expander_.reset(new Expander(noise_.get(), buffer_.get(), &random_, fs, channels));
    mixer_.reset(new NormalMixer(fs, &decoders_, *noise_, expander_.get()));
  }
  void Play(const std::vector<int16_t>& signal) {
    ChannelVectors block(buffer_->Channels());
    for (size_t c = 0; c < block.Channels(); ++c)
      block[c].PushBack(signal.data(), signal.size());
    buffer_->PushBack(block);
  }
  std::vector<int16_t> Channel0(const ChannelVectors& v) {
    return std::vector<int16_t>(v[0].data(), v[0].data() + v[0].Size());
  }

  int fs_ = 8000;
  std::unique_ptr<PlayoutBuffer> buffer_;
  std::unique_ptr<BackgroundNoiseModel> noise_;
  RandomNoiseTable random_;
  std::unique_ptr<Expander> expander_;
  test::FakeCngDecoderSource decoders_;
  std::unique_ptr<NormalMixer> mixer_;
};

TEST_F(NormalMixerTest, RefusesEmptyAndRaggedInput) {
  SetUpRate(8000, 2);
  ChannelVectors out(2, 5);
  int16_t mute[2] = {16384, 16384};
  const int16_t in[3] = {1, 2, 3};
  EXPECT_EQ(0, mixer_->Process(in, 0, kLastNormal, mute, &out));
  EXPECT_TRUE(out.Empty());
  out.Zeros(5);
  EXPECT_EQ(0, mixer_->Process(in, 3, kLastNormal, mute, &out));
  EXPECT_TRUE(out.Empty());
}

TEST_F(NormalMixerTest, FadesInFromConcealmentWithWeightsOf32nds) {
  // Silent history: the concealment chunk is zero, so the fade shows its
  // weights directly; a signal below the noise energy keeps full level.
  // 48 kHz fades 48 samples in steps of 1/32, held at 1.
  const struct {
    int fs;
    std::vector<int> weights;
  } cases[] = {
      {8000, {4, 8, 12, 16, 20, 24, 28, 32}},
      {16000, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30, 32}},
      {48000, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SetUpRate(c.fs);
    const size_t n = c.fs / 100;
    std::vector<int16_t> in(n, 48);  // energy 2304 < 2500
    int16_t mute[1] = {16384};
    ChannelVectors out(1);
    ASSERT_EQ(static_cast<int>(n), mixer_->Process(in.data(), n, kLastExpand, mute, &out));
    const std::vector<int16_t> o = Channel0(out);
    for (size_t i = 0; i < c.weights.size(); ++i)
      EXPECT_EQ((c.weights[i] * 48 + 8) >> 5, o[i]) << c.fs << " " << i;
    EXPECT_EQ(48, o[8 * (c.fs / 8000)]);
    EXPECT_EQ(48, o[n - 1]);
    EXPECT_EQ(16384, mute[0]);
    if (c.fs == 48000) {
      EXPECT_EQ(48, o[31]);  // weight 32 reached and held
      EXPECT_EQ(48, o[40]);
    }
  }
}

TEST_F(NormalMixerTest, AfterFullMutingStartsAtTheNoiseLevelAndRises) {
  SetUpRate(8000);
  // A DC block of energy 90000 over the default noise energy 2500: the
  // level starts at sqrt(2500 / 90000) = 1/6 and rises by 64 (Q14) per
  // sample.
  std::vector<int16_t> in(80, 300);
  int16_t mute[1] = {0};
  ChannelVectors out(1);
  mixer_->Process(in.data(), 80, kLastExpand, mute, &out);
  const std::vector<int16_t> o = Channel0(out);
  const double start = 16384.0 / 6;
  for (size_t i = 8; i < 80; ++i) {
    const double gain = (start + 64.0 * i) / 16384;
    EXPECT_NEAR(300 * gain, o[i], 300 * start * 0.01 / 16384 + 1.0) << i;
  }
  EXPECT_NEAR(start + 64 * 80, mute[0], start * 0.01);
}

TEST_F(NormalMixerTest, MutedChannelsRiseSampleBySample) {
  SetUpRate(16000, 2);
  std::vector<int16_t> in(320, 8192);
  int16_t mute[2] = {8192, 16000};
  ChannelVectors out(2);
  mixer_->Process(in.data(), 320, kLastNormal, mute, &out);
  EXPECT_EQ(4096, out[0][0]);
  EXPECT_EQ((8192 * (8192 + 32) + 8192) >> 14, out[0][1]);
  EXPECT_EQ(8000, out[1][0]);
  EXPECT_EQ(8192, out[1][159]);
  EXPECT_EQ(8192 + 32 * 160, mute[0]);
  EXPECT_EQ(16384, mute[1]);
  // At full level nothing changes.
  ChannelVectors again(2);
  mixer_->Process(in.data(), 320, kLastNormal, mute, &again);
  EXPECT_EQ(8192, again[1][0]);
}

TEST_F(NormalMixerTest, FadesInFromComfortNoise) {
  for (int fs : {8000, 48000}) {
    SetUpRate(fs);
    const size_t n = fs / 100;
    const size_t fade = 8 * (fs / 8000);
    std::vector<int16_t> in = test::Tone(fs, 500, 6000, n);
    int16_t mute[1] = {1000};
    // Without a comfort-noise decoder the reference is the signal itself.
    ChannelVectors plain(1);
    mixer_->Process(in.data(), n, kLastCngPacket, mute, &plain);
    EXPECT_EQ(16384, mute[0]);
    EXPECT_EQ(in, Channel0(plain));

    // With one, the noise it generates next is the reference; a twin
    // decoder fed the same SID gives the same noise.
    AudioDecoderCng cng, twin;
    ASSERT_EQ(0, cng.Init());
    ASSERT_EQ(0, twin.Init());
    const uint8_t sid[] = {40, 130, 120, 128, 127, 129};
    for (AudioDecoderCng* d : {&cng, &twin}) {
      CNG_dec_inst* inst = static_cast<CNG_dec_inst*>(d->CngDecoderInstance());
      ASSERT_EQ(0, WebRtcCng_UpdateSid(inst, sid, sizeof(sid)));
    }
    decoders_.Add(13, &cng);
    ASSERT_EQ(0, decoders_.SetActiveCngDecoder(13));
    std::vector<int16_t> reference(std::max<size_t>(32, fade));
    WebRtcCng_Generate(static_cast<CNG_dec_inst*>(twin.CngDecoderInstance()), reference.data(),
                       static_cast<int16_t>(reference.size()), 0);
    ChannelVectors out(1);
    mixer_->Process(in.data(), n, kLastCngPacket, mute, &out);
    const int step = fs == 8000 ? 4 : 1;
    int w = step;
    for (size_t i = 0; i < fade; ++i) {
      EXPECT_EQ((w * in[i] + (32 - w) * reference[i] + 8) >> 5, out[0][i]) << fs << " " << i;
      w = std::min(w + step, 32);
    }
    EXPECT_EQ(in[fade], out[0][fade]);
    decoders_ = test::FakeCngDecoderSource();
  }
}

TEST_F(NormalMixerTest, NormalAfterExpandOnASineHasNoStep) {
  for (int fs : {8000, 16000, 32000, 48000}) {
    SetUpRate(fs);
    const size_t n = buffer_->Size();
    const std::vector<int16_t> sine = test::Tone(fs, 200, 12000, n + 4000);
    Play(std::vector<int16_t>(sine.begin(), sine.begin() + n));
    size_t position = n;
    for (int k = 0; k < 2; ++k) {
      ChannelVectors chunk(1);
      expander_->Process(&chunk);
      buffer_->PushBack(chunk);
      position += chunk.Size();
    }
    // The packet that arrives continues the true timeline.
    const size_t block = fs / 100;
    const std::vector<int16_t> next(sine.begin() + position, sine.begin() + position + block);
    int16_t mute[1] = {16384};
    ChannelVectors out(1);
    mixer_->Process(next.data(), block, kLastExpand, mute, &out);
    std::vector<int16_t> joined(buffer_->Channels() ? (*buffer_)[0].data() + buffer_->Size() - 50
                                                    : nullptr,
                                (*buffer_)[0].data() + buffer_->Size());
    joined.insert(joined.end(), out[0].data(), out[0].data() + out.Size());
    const int sine_step = test::MaxStep(sine.data(), 2000);
    EXPECT_LE(test::MaxStep(joined), sine_step * 1.2 + 50) << fs;
  }
}

}  // namespace
}  // namespace webrtc
