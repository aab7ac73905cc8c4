#include "gtest/gtest.h"
#include "talk/media/base/audiooptions.h"
#include "talk/media/base/videooptions.h"

namespace cricket {
namespace {

TEST(AudioOptionsTest, TextSetAllAndEquality) {
  AudioOptions options;
  EXPECT_EQ("AudioOptions {}", options.ToString());
  options.echo_cancellation.Set(true);
  options.audio_jitter_buffer_max_packets.Set(50);
  EXPECT_EQ("AudioOptions {aec: true, audio_jitter_buffer_max_packets: 50, }",
            options.ToString());
  AudioOptions change;
  change.echo_cancellation.Set(false);
  change.adjust_agc_delta.Set(-3);
  change.tx_agc_target_dbov.Set(3);
  change.playout_sample_rate.Set(48000);
  options.SetAll(change);
  EXPECT_EQ(
      "AudioOptions {aec: false, audio_jitter_buffer_max_packets: 50, "
      "agc_delta: -3, tx_agc_target_dbov: 3, playout_sample_rate: 48000, }",
      options.ToString());
  AudioOptions copy = options;
  EXPECT_EQ(options, copy);
  copy.use_srtp.Set(false);
  EXPECT_NE(options, copy);
  // Unset fields compare equal whatever they once held.
  AudioOptions a, b;
  a.dscp.Set(true);
  a.dscp.Clear();
  EXPECT_EQ(a, b);
}

TEST(VideoOptionsTest, NewRecordTextAndSetAll) {
  VideoOptions options;
  EXPECT_EQ(
      "VideoOptions {process: 0.1, low: 0.65, high: 0.85, num channels for "
      "early receive: 0, use srtp: true, }",
      options.ToString());
  VideoOptions change = VideoOptions();
  change.use_srtp.Set(false);
  change.noise_reduction.Set(true);
  options.SetAll(change);
  EXPECT_FALSE(options.use_srtp.GetWithDefaultIfUnset(true));
  EXPECT_TRUE(options.noise_reduction.GetWithDefaultIfUnset(false));
  int bitrate = 7;
  EXPECT_FALSE(options.screencast_min_bitrate.Get(&bitrate));
  EXPECT_EQ(7, bitrate);
}

}  // namespace
}  // namespace cricket
