#include "webrtc/common_audio/resampler/include/push_resampler.h"

#include <math.h>
#include <stdlib.h>

#include <vector>

#include <gtest/gtest.h>

namespace webrtc {
namespace {

// Interleaved tone, channel c at |freq| × (c + 1), starting at sample
// |first| of an endless stream.
std::vector<int16_t> Tone(int rate, int channels, double freq, double amplitude,
                          size_t first, size_t frames) {
  std::vector<int16_t> out(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      out[i * channels + c] = static_cast<int16_t>(lround(
          amplitude * sin(2 * M_PI * freq * (c + 1) * (first + i) / rate)));
    }
  }
  return out;
}

// Runs |blocks| 10 ms blocks of the tone through |resampler|; answers the
// whole interleaved output.
std::vector<int16_t> RunTone(PushResampler<int16_t>* resampler, int src_rate,
                             int dst_rate, int channels, double freq,
                         double amplitude, int blocks) {
  const size_t src_frames = src_rate / 100, dst_frames = dst_rate / 100;
  std::vector<int16_t> out;
  std::vector<int16_t> block(dst_frames * channels);
  for (int b = 0; b < blocks; ++b) {
    const std::vector<int16_t> in =
        Tone(src_rate, channels, freq, amplitude, b * src_frames, src_frames);
    EXPECT_EQ(static_cast<int>(block.size()),
              resampler->Resample(in.data(), in.size(), block.data(),
                                  block.size()));
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

struct RateCase {
  int src, dst, channels;
  // Lies in the pass band of both rates: below 0.75 of the lower Nyquist
  // frequency, where the filter's transition band begins.
  double freq;
};

class PushResamplerRateTest : public ::testing::TestWithParam<RateCase> {};

// The output is the same tone sampled at the output rate, lagging by the
// delay the resampler reports: the error against the exact tone shows
// aliasing, imaging, ripple and broken block joins alike.
TEST_P(PushResamplerRateTest, ToneComesOutAtTheNewRateWithTheReportedDelay) {
  const RateCase c = GetParam();
  PushResampler<int16_t> resampler;
  ASSERT_EQ(0, resampler.InitializeIfNeeded(c.src, c.dst, c.channels));
  const double amplitude = 12000;
  const std::vector<int16_t> out =
      RunTone(&resampler, c.src, c.dst, c.channels, c.freq, amplitude, 60);
  const double delay_s =
      static_cast<double>(resampler.InputDelaySamples()) / c.src;
  const size_t frames = out.size() / c.channels;
  const size_t skip = c.dst / 20;  // 50 ms while the history fills
  for (int ch = 0; ch < c.channels; ++ch) {
    double signal = 0, error = 0;
    for (size_t i = skip; i < frames; ++i) {
      const double t = static_cast<double>(i) / c.dst - delay_s;
      const double want = amplitude * sin(2 * M_PI * c.freq * (ch + 1) * t);
      const double d = out[i * c.channels + ch] - want;
      signal += want * want;
      error += d * d;
    }
    const double snr = 10 * log10(signal / error);
    EXPECT_GT(snr, 55.0) << c.src << " -> " << c.dst << " channel " << ch;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rates,
    PushResamplerRateTest,
    ::testing::Values(RateCase{8000, 16000, 1, 1000},
                      RateCase{16000, 8000, 1, 1000},
                      RateCase{16000, 48000, 2, 1500},
                      RateCase{48000, 16000, 2, 1500},
                      RateCase{48000, 8000, 1, 700},
                      RateCase{44100, 48000, 2, 3000},
                      RateCase{48000, 44100, 1, 5000},
                      RateCase{32000, 44100, 1, 2500},
                      RateCase{8000, 48000, 1, 2900},
                      RateCase{32000, 16000, 2, 2500}));

// Down-sampling removes what the output rate cannot carry instead of folding
// it back into the band.
TEST(PushResamplerTest, DownSamplingRejectsToneAboveTheNewNyquist) {
  PushResampler<int16_t> resampler;
  ASSERT_EQ(0, resampler.InitializeIfNeeded(48000, 8000, 1));
  const std::vector<int16_t> out = RunTone(&resampler, 48000, 8000, 1, 6000, 20000, 30);
  double energy = 0;
  for (size_t i = 400; i < out.size(); ++i)
    energy += static_cast<double>(out[i]) * out[i];
  const double rms = sqrt(energy / (out.size() - 400));
  // 20000 / sqrt(2) is the input's RMS; 60 dB below it is about 14.
  EXPECT_LT(rms, 14.0);
}

TEST(PushResamplerTest, ConstantStaysConstantAndFullScaleDoesNotWrap) {
  for (int16_t level : {int16_t{32767}, int16_t{-32768}, int16_t{1000}}) {
    PushResampler<int16_t> resampler;
    ASSERT_EQ(0, resampler.InitializeIfNeeded(16000, 44100, 1));
    std::vector<int16_t> in(160, level), out(441);
    for (int b = 0; b < 5; ++b)
      ASSERT_EQ(441, resampler.Resample(in.data(), in.size(), out.data(), out.size()));
    for (int16_t v : out)
      EXPECT_NEAR(v, level, 1) << level;
  }
}

TEST(PushResamplerTest, StereoChannelsStaySeparate) {
  PushResampler<int16_t> resampler;
  ASSERT_EQ(0, resampler.InitializeIfNeeded(32000, 16000, 2));
  std::vector<int16_t> in(640), out(320);
  for (int b = 0; b < 10; ++b) {
    for (size_t i = 0; i < 320; ++i)
      in[2 * i] = static_cast<int16_t>(10000 * sin(2 * M_PI * 800 * (b * 320 + i) / 32000.));
    ASSERT_EQ(320, resampler.Resample(in.data(), in.size(), out.data(), out.size()));
    for (size_t i = 0; i < 160; ++i)
      EXPECT_EQ(0, out[2 * i + 1]);
  }
  int16_t peak = 0;
  for (size_t i = 0; i < 160; ++i)
    peak = std::max<int16_t>(peak, out[2 * i]);
  EXPECT_GT(peak, 9900);
}

TEST(PushResamplerTest, EqualRatesCopyWithoutDelay) {
  PushResampler<int16_t> resampler;
  ASSERT_EQ(0, resampler.InitializeIfNeeded(44100, 44100, 2));
  EXPECT_EQ(0, resampler.InputDelaySamples());
  std::vector<int16_t> in = Tone(44100, 2, 440, 5000, 0, 441), out(882);
  ASSERT_EQ(882, resampler.Resample(in.data(), in.size(), out.data(), out.size()));
  EXPECT_EQ(in, out);
}

// Asking again for the same conversion keeps the filter state; a new one
// starts from silence.
TEST(PushResamplerTest, ReinitialisingKeepsStateOnlyForTheSameConversion) {
  PushResampler<int16_t> a, b;
  ASSERT_EQ(0, a.InitializeIfNeeded(16000, 48000, 1));
  ASSERT_EQ(0, b.InitializeIfNeeded(16000, 48000, 1));
  const std::vector<int16_t> first = Tone(16000, 1, 500, 8000, 0, 160);
  const std::vector<int16_t> second = Tone(16000, 1, 500, 8000, 160, 160);
  std::vector<int16_t> out_a(480), out_b(480);
  a.Resample(first.data(), 160, out_a.data(), 480);
  b.Resample(first.data(), 160, out_b.data(), 480);
  ASSERT_EQ(0, a.InitializeIfNeeded(16000, 48000, 1));
  ASSERT_EQ(0, b.InitializeIfNeeded(16000, 48000, 2));
  ASSERT_EQ(0, b.InitializeIfNeeded(16000, 48000, 1));
  a.Resample(second.data(), 160, out_a.data(), 480);
  b.Resample(second.data(), 160, out_b.data(), 480);
  // |a| continues the tone from the first block; |b| forgot it, so its
  // first outputs are the filter's silence.
  EXPECT_GT(abs(out_a[1]), 400);
  EXPECT_EQ(0, out_b[1]);
}

TEST(PushResamplerTest, RefusesBadSettingsAndBadBlocks) {
  PushResampler<int16_t> resampler;
  std::vector<int16_t> in(960), out(1920);
  // Nothing initialised yet.
  EXPECT_EQ(-1, resampler.Resample(in.data(), 160, out.data(), out.size()));
  struct {
    int src, dst, channels;
  } bad[] = {{0, 16000, 1},     {16000, 0, 1},      {-8000, 16000, 1},
             {16000, 99, 1},    {192001, 48000, 1}, {16000, 48000, 0},
             {16000, 48000, 3}};
  for (const auto& b : bad)
    EXPECT_EQ(-1, resampler.InitializeIfNeeded(b.src, b.dst, b.channels))
        << b.src << " " << b.dst << " " << b.channels;
  ASSERT_EQ(0, resampler.InitializeIfNeeded(16000, 48000, 2));
  EXPECT_EQ(-1, resampler.Resample(in.data(), 160, out.data(), out.size()));
  EXPECT_EQ(-1, resampler.Resample(in.data(), 321, out.data(), out.size()));
  EXPECT_EQ(-1, resampler.Resample(in.data(), 320, out.data(), 959));
  EXPECT_EQ(-1, resampler.Resample(nullptr, 320, out.data(), out.size()));
  EXPECT_EQ(960, resampler.Resample(in.data(), 320, out.data(), 960));
  // Equal rates still check the block and the room for it.
  ASSERT_EQ(0, resampler.InitializeIfNeeded(8000, 8000, 1));
  EXPECT_EQ(-1, resampler.Resample(in.data(), 80, out.data(), 79));
  EXPECT_EQ(-1, resampler.Resample(in.data(), 81, out.data(), 80));
}

TEST(PushResamplerTest, FloatSamplesFollowTheSameFilter) {
  PushResampler<float> f;
  PushResampler<int16_t> i;
  ASSERT_EQ(0, f.InitializeIfNeeded(48000, 32000, 1));
  ASSERT_EQ(0, i.InitializeIfNeeded(48000, 32000, 1));
  for (int b = 0; b < 3; ++b) {
    const std::vector<int16_t> in = Tone(48000, 1, 1200, 9000, b * 480, 480);
    std::vector<float> fin(in.begin(), in.end()), fout(320);
    std::vector<int16_t> iout(320);
    ASSERT_EQ(320, f.Resample(fin.data(), 480, fout.data(), 320));
    ASSERT_EQ(320, i.Resample(in.data(), 480, iout.data(), 320));
    for (size_t k = 0; k < 320; ++k)
      EXPECT_NEAR(fout[k], iout[k], 0.51f);
  }
}

}  // namespace
}  // namespace webrtc
