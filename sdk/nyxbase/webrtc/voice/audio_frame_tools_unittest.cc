/*
 * Checks the channel and gain arithmetic of AudioFrameTools and the level steps and decay of
 * SpeechLevelMeter, mostly against literal numbers. Fill lays interleaved samples into a frame and
 * Samples reads back just the ones in use, so that a test can compare whole vectors. Feed drives
 * the meter frame by frame, because its published level changes on the eleventh frame and not
 * before.
 */
#include "webrtc/voice/audio_frame_tools.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/speech_level_meter.h"

namespace webrtc {
namespace {

// The sample count must be a multiple of the channel count, since the division drops a remainder.
// Samples past the given ones keep their old content, which the mute test relies on.
void Fill(AudioFrame* frame, int channels, const std::vector<int16_t>& samples) {
  frame->num_channels_ = channels;
  frame->samples_per_channel_ = samples.size() / channels;
  for (size_t i = 0; i < samples.size(); ++i)
    frame->data_[i] = samples[i];
}

std::vector<int16_t> Samples(const AudioFrame& frame) {
  return std::vector<int16_t>(
      frame.data_, frame.data_ + frame.samples_per_channel_ * frame.num_channels_);
}

TEST(AudioFrameToolsTest, MonoToStereoNeedsRoomForTheDoubledFrame) {
  struct Case {
    int channels;
    size_t samples_per_channel;
    int result;
  };
  // 1919 samples double to 3838, still below the capacity, while 1920 double to 3840 and are
  // refused. An empty mono frame converts too and just becomes stereo.
  const Case cases[] = {{1, 1919, 0}, {1, 1920, -1}, {2, 160, -1}, {1, 0, 0}};
  for (const Case& c : cases) {
    AudioFrame frame;
    frame.num_channels_ = c.channels;
    frame.samples_per_channel_ = c.samples_per_channel;
    for (size_t i = 0; i < c.samples_per_channel * c.channels; ++i)
      frame.data_[i] = static_cast<int16_t>(i + 1);
    EXPECT_EQ(c.result, AudioFrameTools::MonoToStereo(&frame))
        << c.channels << " " << c.samples_per_channel;
    EXPECT_EQ(c.result == 0 ? 2 : c.channels, frame.num_channels_);
    if (c.result == 0 && c.samples_per_channel > 0) {
      const size_t last = c.samples_per_channel - 1;
      EXPECT_EQ(1, frame.data_[0]);
      EXPECT_EQ(1, frame.data_[1]);
      EXPECT_EQ(static_cast<int16_t>(last + 1), frame.data_[2 * last]);
      EXPECT_EQ(static_cast<int16_t>(last + 1), frame.data_[2 * last + 1]);
    }
  }
}

TEST(AudioFrameToolsTest, StereoToMonoAveragesWithAnArithmeticShift) {
  AudioFrame frame;
  // The pair sums are -1, -1, 3, 65534, -65536 and -1. They are formed in int, so the two loudest
  // pairs do not overflow before the shift halves them.
  Fill(&frame, 2, {-1, 0, 3, -4, 1, 2, 32767, 32767, -32768, -32768, -32768, 32767});
  ASSERT_EQ(0, AudioFrameTools::StereoToMono(&frame));
  EXPECT_EQ(1, frame.num_channels_);
  EXPECT_EQ(std::vector<int16_t>({-1, -1, 1, 32767, -32768, -1}), Samples(frame));
  // Mono stays mono.
  EXPECT_EQ(-1, AudioFrameTools::StereoToMono(&frame));
  EXPECT_EQ(6u, frame.samples_per_channel_);

  int16_t dst[2];
  // The odd sums show the rounding direction: -3 >> 1 is -2, not -1, and 301 >> 1 is 150.
  const int16_t src[4] = {-3, 0, 100, 201};
  AudioFrameTools::StereoToMono(src, 2, dst);
  EXPECT_EQ(-2, dst[0]);
  EXPECT_EQ(150, dst[1]);
}

// Into a buffer of its own the down-mix runs in blocks: every length around
// a block's edge gives each sample its pair's average and writes nothing
// past the end.
TEST(AudioFrameToolsTest, StereoToMonoIntoAnotherBufferAtEveryLength) {
  // With blocks of 16, length 15 runs only the tail loop, 16 only the block loop, and 17, 31 and
  // 33 run both.
  for (size_t length : {1u, 15u, 16u, 17u, 31u, 33u, 480u}) {
    SCOPED_TRACE(length);
    std::vector<int16_t> src(2 * length);
    for (size_t i = 0; i < src.size(); ++i)
      src[i] = static_cast<int16_t>((i % 2 ? -7919 : 7907) * (i + 1));
    // The extra last element is a sentinel that shows a write past the end.
    std::vector<int16_t> dst(length + 1, 1234);
    AudioFrameTools::StereoToMono(src.data(), length, dst.data());
    for (size_t i = 0; i < length; ++i) {
      ASSERT_EQ(static_cast<int16_t>((src[2 * i] + src[2 * i + 1]) >> 1),
                dst[i])
          << i;
    }
    EXPECT_EQ(1234, dst[length]);
  }
}

TEST(AudioFrameToolsTest, SwapAndMuteTouchOnlyTheSamplesInUse) {
  AudioFrame frame;
  Fill(&frame, 2, {1, 2, 3, 4});
  // Index 4 is the first sample outside the frame's 2 × 2 in use, so neither operation may change
  // it.
  frame.data_[4] = 99;
  AudioFrameTools::SwapLeftRight(&frame);
  EXPECT_EQ(std::vector<int16_t>({2, 1, 4, 3}), Samples(frame));
  AudioFrameTools::Mute(&frame);
  EXPECT_EQ(std::vector<int16_t>({0, 0, 0, 0}), Samples(frame));
  EXPECT_EQ(99, frame.data_[4]);

  Fill(&frame, 1, {1, 2});
  AudioFrameTools::SwapLeftRight(&frame);
  EXPECT_EQ(std::vector<int16_t>({1, 2}), Samples(frame));
}

TEST(AudioFrameToolsTest, ScaleWrapsWhereScaleSaturatingClamps) {
  struct Case {
    float scale;
    int16_t in;
    int16_t scaled;     // Scale, 16-bit wrap
    int16_t saturated;  // ScaleSaturating
  };
  // 2 × 20000 is 40000, which wraps to 40000 - 65536 = -25536 or clamps to 32767. 1.5 × 32767 is
  // 49150.5, cut to 49150 and wrapped to -16386. The ±3 rows show that halves are cut towards
  // zero.
  const Case cases[] = {
      {2.0f, 20000, -25536, 32767},
      {2.0f, -20000, 25536, -32768},
      {1.0f, 32767, 32767, 32767},
      {1.0f, -32767, -32767, -32767},
      {1.5f, 32767, -16386, 32767},
      {0.5f, -3, -1, -1},
      {0.5f, 3, 1, 1},
      {0.0f, -32768, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scale << " × " << c.in);
    AudioFrame frame;
    // The 7 sits in the channel scaled by 1.0, so a gain applied to the wrong side shows up.
    Fill(&frame, 2, {c.in, 7});
    ASSERT_EQ(0, AudioFrameTools::Scale(c.scale, 1.0f, frame));
    EXPECT_EQ(c.scaled, frame.data_[0]);
    EXPECT_EQ(7, frame.data_[1]);
    Fill(&frame, 2, {7, c.in});
    ASSERT_EQ(0, AudioFrameTools::Scale(1.0f, c.scale, frame));
    EXPECT_EQ(c.scaled, frame.data_[1]);
    Fill(&frame, 1, {c.in});
    ASSERT_EQ(0, AudioFrameTools::ScaleSaturating(c.scale, frame));
    EXPECT_EQ(c.saturated, frame.data_[0]);
  }
}

TEST(AudioFrameToolsTest, ScaleRefusesMonoAndLeavesItAlone) {
  AudioFrame frame;
  Fill(&frame, 1, {1000, -1000});
  EXPECT_EQ(-1, AudioFrameTools::Scale(0.5f, 1.0f, frame));
  EXPECT_EQ(std::vector<int16_t>({1000, -1000}), Samples(frame));
}

// Frames of 80 mono samples whose peak is |peak| (as a negative sample, to
// see the absolute value taken).
void Feed(SpeechLevelMeter* meter, int16_t peak, int frames) {
  AudioFrame frame;
  frame.num_channels_ = 1;
  frame.samples_per_channel_ = 80;
  for (int n = 0; n < frames; ++n) {
    for (int i = 0; i < 80; ++i)
      frame.data_[i] = 0;
    // The peak moves one place with each frame of a call, so the result cannot depend on where in
    // the frame it lies.
    frame.data_[n % 80] = static_cast<int16_t>(-peak);
    meter->ComputeLevel(frame);
  }
}

TEST(SpeechLevelMeterTest, UpdatesOnTheEleventhFrame) {
  struct Case {
    int16_t peak;
    int level;
  };
  // 0..9 bar over thousands of the peak, anything above 250 showing a bar.
  const Case cases[] = {{0, 0},     {250, 0},    {251, 1},    {999, 1},
                        {1000, 1},  {4999, 4},   {5000, 4},   {6000, 5},   {9999, 5},
                        {14999, 6}, {18999, 7},  {21999, 8},  {22000, 9},
                        {32767, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.peak);
    SpeechLevelMeter meter;
    // Ten frames leave both figures at 0; the eleventh publishes the peak gathered so far.
    Feed(&meter, c.peak, 10);
    EXPECT_EQ(0, meter.Level());
    EXPECT_EQ(0, meter.LevelFullRange());
    Feed(&meter, c.peak, 1);
    EXPECT_EQ(c.level, meter.Level());
    EXPECT_EQ(c.peak, meter.LevelFullRange());
  }
}

TEST(SpeechLevelMeterTest, DecaysByFourBetweenUpdatesAndClears) {
  SpeechLevelMeter meter;
  Feed(&meter, 32767, 11);
  EXPECT_EQ(9, meter.Level());
  EXPECT_EQ(32767, meter.LevelFullRange());
  // Silence: the kept peak shrinks to a quarter per update.
  Feed(&meter, 0, 11);
  // 32767 / 4 is 8191 and 8191 / 4 is 2047, each cut to a whole number. The bars follow from 8 and
  // 2 thousands.
  EXPECT_EQ(8191, meter.LevelFullRange());
  EXPECT_EQ(5, meter.Level());
  Feed(&meter, 0, 11);
  EXPECT_EQ(2047, meter.LevelFullRange());
  EXPECT_EQ(2, meter.Level());

  meter.Clear();
  EXPECT_EQ(0, meter.Level());
  EXPECT_EQ(0, meter.LevelFullRange());
  // Clear also restarts the frame count, so ten loud frames publish nothing. The silent eleventh
  // then publishes the loud peak seen before it.
  Feed(&meter, 32767, 10);
  EXPECT_EQ(0, meter.Level());
  Feed(&meter, 0, 1);
  EXPECT_EQ(9, meter.Level());
}

TEST(SpeechLevelMeterTest, CountsEveryChannel) {
  SpeechLevelMeter meter;
  AudioFrame frame;
  frame.num_channels_ = 2;
  frame.samples_per_channel_ = 80;
  for (int i = 0; i < 160; ++i)
    frame.data_[i] = 0;
  // Index 159 is reached only if the meter scans 80 × 2 values and not just samples_per_channel_.
  frame.data_[159] = 12000;  // last right sample
  for (int n = 0; n < 11; ++n)
    meter.ComputeLevel(frame);
  EXPECT_EQ(12000, meter.LevelFullRange());
  EXPECT_EQ(6, meter.Level());
}

}  // namespace
}  // namespace webrtc
