#include "webrtc/voice/utility.h"

#include <math.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/include/module_common_types.h"

namespace webrtc {
namespace voe {
namespace {

// Interleaved 10 ms block number |block| of a |hz| tone of |amplitude| at
// |rate|; the right channel carries |right_scale| × the left.
std::vector<int16_t> ToneBlock(int rate, int channels, double hz, int amplitude,
                               int block, double right_scale = 1.0) {
  const int n = rate / 100;
  std::vector<int16_t> out;
  for (int i = 0; i < n; ++i) {
    const double v = amplitude * sin(2 * M_PI * hz * (block * n + i) / rate);
    out.push_back(static_cast<int16_t>(lround(v)));
    if (channels == 2)
      out.push_back(static_cast<int16_t>(lround(v * right_scale)));
  }
  return out;
}

void Load(AudioFrame* f, const std::vector<int16_t>& s, int rate, int channels) {
  f->sample_rate_hz_ = rate;
  f->num_channels_ = channels;
  f->samples_per_channel_ = s.size() / channels;
  std::copy(s.begin(), s.end(), f->data_);
}

// Amplitude of the |hz| component of channel |ch| (Goertzel).
double AmplitudeAt(const std::vector<int16_t>& x, int channels, int ch, double hz, int rate) {
  const double w = 2 * M_PI * hz / rate, c = 2 * cos(w);
  double s1 = 0, s2 = 0;
  size_t n = 0;
  for (size_t i = ch; i < x.size(); i += channels, ++n) {
    const double s = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return 2 * sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) / n;
}

TEST(DownConvertToCodecFormatTest, NeverUpSamplesOrUpMixes) {
  struct Case {
    int rate, channels, codec_rate, codec_channels;
    int out_rate, out_channels;
  };
  const Case cases[] = {
      {48000, 2, 16000, 1, 16000, 1}, {48000, 1, 48000, 1, 48000, 1},
      {16000, 1, 48000, 1, 16000, 1}, {16000, 1, 16000, 2, 16000, 1},
      {44100, 2, 32000, 2, 32000, 2}, {32000, 2, 8000, 1, 8000, 1},
      {8000, 2, 48000, 2, 8000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << "/" << c.channels << " -> "
                                      << c.codec_rate << "/" << c.codec_channels);
    PushResampler<int16_t> resampler;
    int16_t mono[AudioFrame::kMaxDataSizeSamples];
    AudioFrame dst;
    std::vector<int16_t> out;
    for (int block = 0; block < 20; ++block) {
      const std::vector<int16_t> in = ToneBlock(c.rate, c.channels, 1000, 8000, block);
      DownConvertToCodecFormat(in.data(), in.size() / c.channels, c.channels, c.rate,
                               c.codec_channels, c.codec_rate, mono, &resampler, &dst);
      ASSERT_EQ(c.out_rate, dst.sample_rate_hz_);
      ASSERT_EQ(c.out_channels, dst.num_channels_);
      ASSERT_EQ(static_cast<size_t>(c.out_rate / 100), dst.samples_per_channel_);
      EXPECT_EQ(-1, dst.id_);
      EXPECT_EQ(AudioFrame::kVadUnknown, dst.vad_activity_);
      if (block >= 10)
        out.insert(out.end(), dst.data_, dst.data_ + dst.samples_per_channel_ * dst.num_channels_);
    }
    // The tone survives at its level on every channel.
    for (int ch = 0; ch < c.out_channels; ++ch)
      EXPECT_NEAR(8000, AmplitudeAt(out, c.out_channels, ch, 1000, c.out_rate), 400);
  }
}

TEST(DownConvertToCodecFormatTest, DownMixesByAveragingPairs) {
  PushResampler<int16_t> resampler;
  int16_t mono[160];
  std::vector<int16_t> in;
  for (int i = 0; i < 160; ++i) {
    in.push_back(1000);
    in.push_back(3001);
  }
  AudioFrame dst;
  // Equal rates copy, so the down-mix shows exactly.
  DownConvertToCodecFormat(in.data(), 160, 2, 16000, 1, 16000, mono, &resampler, &dst);
  ASSERT_EQ(160u, dst.samples_per_channel_);
  for (int i = 0; i < 160; ++i)
    ASSERT_EQ(2000, dst.data_[i]) << i;
}

TEST(DownConvertToCodecFormatTest, FailuresLeaveAnEmptyResetFrame) {
  rtc::LogCapture log(rtc::LS_ERROR);
  PushResampler<int16_t> resampler;
  int16_t mono[480];
  std::vector<int16_t> in(480, 5);
  AudioFrame dst;
  dst.samples_per_channel_ = 77;
  dst.id_ = 3;
  // A rate the resampler cannot take.
  DownConvertToCodecFormat(in.data(), 1, 1, 50, 1, 16000, mono, &resampler, &dst);
  EXPECT_EQ(0u, dst.samples_per_channel_);
  EXPECT_EQ(-1, dst.id_);
  EXPECT_TRUE(log.Contains(
      "InitializeIfNeeded failed: sample_rate_hz=50, destination_rate=50, num_channels=1"))
      << log.Text();
  // A block that is not 10 ms long.
  dst.samples_per_channel_ = 77;
  DownConvertToCodecFormat(in.data(), 100, 1, 16000, 1, 16000, mono, &resampler, &dst);
  EXPECT_EQ(0u, dst.samples_per_channel_);
  EXPECT_TRUE(log.Contains("Resample failed: src_data=")) << log.Text();
  EXPECT_TRUE(log.Contains(", in_length=100, dst_af->data_=")) << log.Text();
}

TEST(RemixAndResampleTest, ConvertsChannelsAndRatesKeepingTheTimes) {
  struct Case {
    int src_rate, src_channels, dst_rate, dst_channels;
  };
  const Case cases[] = {
      {48000, 2, 16000, 1}, {16000, 1, 48000, 2}, {32000, 2, 32000, 2},
      {8000, 1, 44100, 1},  {44100, 2, 16000, 2}, {16000, 2, 16000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.src_rate << "/" << c.src_channels << " -> "
                                      << c.dst_rate << "/" << c.dst_channels);
    PushResampler<int16_t> resampler;
    AudioFrame src, dst;
    std::vector<int16_t> out;
    for (int block = 0; block < 20; ++block) {
      // Right at half the left: a down-mix gives 3/4 of the left.
      Load(&src, ToneBlock(c.src_rate, c.src_channels, 1000, 8000, block, 0.5),
           c.src_rate, c.src_channels);
      src.timestamp_ = 1000u + block;
      src.elapsed_time_ms_ = 10 * block;
      src.ntp_time_ms_ = 5000 + block;
      dst.sample_rate_hz_ = c.dst_rate;
      dst.num_channels_ = c.dst_channels;
      RemixAndResample(src, &resampler, &dst);
      ASSERT_EQ(c.dst_channels, dst.num_channels_);
      ASSERT_EQ(static_cast<size_t>(c.dst_rate / 100), dst.samples_per_channel_);
      EXPECT_EQ(1000u + block, dst.timestamp_);
      EXPECT_EQ(10 * block, dst.elapsed_time_ms_);
      EXPECT_EQ(5000 + block, dst.ntp_time_ms_);
      if (block >= 10)
        out.insert(out.end(), dst.data_, dst.data_ + dst.samples_per_channel_ * dst.num_channels_);
    }
    double left = 8000, right = 8000;
    if (c.src_channels == 2 && c.dst_channels == 1)
      left = 6000;
    else if (c.src_channels == 2)
      right = 4000;
    EXPECT_NEAR(left, AmplitudeAt(out, c.dst_channels, 0, 1000, c.dst_rate), 400);
    if (c.dst_channels == 2) {
      EXPECT_NEAR(right, AmplitudeAt(out, 2, 1, 1000, c.dst_rate), 400);
    }
  }
}

TEST(RemixAndResampleTest, MonoIntoStereoDuplicatesEverySample) {
  PushResampler<int16_t> resampler;
  AudioFrame src, dst;
  std::vector<int16_t> s;
  for (int i = 0; i < 160; ++i)
    s.push_back(static_cast<int16_t>(i * 100 - 8000));
  Load(&src, s, 16000, 1);
  dst.sample_rate_hz_ = 16000;
  dst.num_channels_ = 2;
  RemixAndResample(src, &resampler, &dst);
  ASSERT_EQ(160u, dst.samples_per_channel_);
  for (int i = 0; i < 160; ++i) {
    EXPECT_EQ(s[i], dst.data_[2 * i]);
    EXPECT_EQ(s[i], dst.data_[2 * i + 1]);
  }
}

TEST(RemixAndResampleTest, AFailedResampleLeavesNoSamples) {
  rtc::LogCapture log(rtc::LS_ERROR);
  PushResampler<int16_t> resampler;
  AudioFrame src, dst;
  // A source rate the resampler refuses, and nothing initialised before.
  Load(&src, std::vector<int16_t>(100, 1), 50, 1);
  dst.sample_rate_hz_ = 16000;
  dst.num_channels_ = 2;
  dst.samples_per_channel_ = 160;
  src.timestamp_ = 77;
  RemixAndResample(src, &resampler, &dst);
  EXPECT_EQ(0u, dst.samples_per_channel_);
  EXPECT_EQ(2, dst.num_channels_);
  EXPECT_EQ(77u, dst.timestamp_);
  EXPECT_TRUE(log.Contains("InitializeIfNeeded failed: src_frame.sample_rate_hz_=50, "
                           "dst_frame->sample_rate_hz_=16000, audio_ptr_num_channels=1"))
      << log.Text();
  EXPECT_TRUE(log.Contains("Resample failed: audio_ptr=")) << log.Text();
  EXPECT_TRUE(log.Contains(", src_length=100, dst_frame->data_=")) << log.Text();

  // A block of the wrong length after a good one.
  Load(&src, std::vector<int16_t>(160, 1), 16000, 1);
  RemixAndResample(src, &resampler, &dst);
  EXPECT_EQ(160u, dst.samples_per_channel_);
  Load(&src, std::vector<int16_t>(150, 1), 16000, 1);
  RemixAndResample(src, &resampler, &dst);
  EXPECT_EQ(0u, dst.samples_per_channel_);
}

TEST(MixWithSatTest, AddsWithSaturationAcrossChannelLayouts) {
  struct Case {
    int target_channels;
    std::vector<int16_t> target;
    int source_channels;
    std::vector<int16_t> source;
    std::vector<int16_t> result;
  };
  const Case cases[] = {
      {1, {30000, -30000, 5}, 1, {10000, -10000, -6}, {32767, -32768, -1}},
      // Mono into stereo: each source sample into both channels.
      {2, {1, 2, 30000, -30000}, 1, {10, 5000}, {11, 12, 32767, -25000}},
      // Stereo into mono: (l + r) >> 1; a stereo length 4 touches two.
      {1, {100, 100, 100}, 2, {-1, 0, 32767, 32767}, {99, 32767, 100}},
      {1, {0}, 2, {-3, 0}, {-2}},
      {2, {1, 1}, 2, {-32768, 32767}, {-32767, 32767}},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> target = c.target;
    MixWithSat(target.data(), c.target_channels, c.source.data(), c.source_channels,
               c.source.size());
    EXPECT_EQ(c.result, target);
  }
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
