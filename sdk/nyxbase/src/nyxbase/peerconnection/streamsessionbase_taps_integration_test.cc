// A sox tone through a named tap: the media stack's 10 ms frames (48 kHz
// stereo, as the playout mixes them, and 16 kHz mono, as a microphone
// sends) come out of the tap in the listener's format, 10 ms a block, with
// the tone's frequency kept.

#include <math.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/recording_audio_listener.h"
#include "src/nyxbase/peerconnection/testing/tap_session_test_base.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/modules/include/module_common_types.h"

namespace rtcimp {
namespace {

using testing::FakePeerConnection;
using testing::RecordingAudioListener;

// Feeds a generated tone frame by frame into the sink that a local tap registered with the fake
// peer connection, and measures what its listener received. Each source tone is made once and then
// sent through a new tap for each of the six formats. The listener's blocks are read after the tap
// is stopped, checked for count, name and size, then joined and split by channel so that a
// Goertzel filter can compare the power at the tone with that at another frequency.
constexpr double kToneHz = 1000;

// The interleaved samples of a sox sine at |rate| with |channels|.
std::vector<int16_t> SoxTone(int rate, int channels) {
  // Half a second of tone: 48000 * 0.5 * 2 = 48000 samples for the stereo source, 8000 for the
  // mono one.
  webrtc::testing::TempFile raw(".raw");
  int status = 0;
  webrtc::testing::RunCommand(
      "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
          " -b 16 -e signed-integer -t raw '" + raw.path() +
          "' synth 0.5 sine " + std::to_string(static_cast<int>(kToneHz)) +
          " gain -6 2>&1",
      &status);
  EXPECT_EQ(0, status);
  return webrtc::testing::ReadSamples(raw.path());
}

// One channel of interleaved samples.
std::vector<int16_t> Channel(const std::vector<int16_t>& samples,
                             int channels,
                             int channel) {
  std::vector<int16_t> out;
  // Starts at the channel's own offset and steps by the channel count: channel 1 of 2 takes
  // samples 1, 3, 5.
  for (size_t i = channel; i < samples.size(); i += channels)
    out.push_back(samples[i]);
  return out;
}

class TapToneTest : public testing::TapSessionTestBase {};

TEST_F(TapToneTest, SoxToneKeepsItsFrequencyInEveryFormat) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("sox"), "sox");
  const struct {
    int rate;
    int channels;
  } sources[] = {{48000, 2}, {16000, 1}};
  const struct {
    int rate;
    int channels;
  } formats[] = {{16000, 1}, {16000, 2}, {44100, 1},
                 {44100, 2}, {48000, 1}, {48000, 2}};
  for (const auto& source : sources) {
    const std::vector<int16_t> tone = SoxTone(source.rate, source.channels);
    // Samples of a 10 ms frame over all channels: 48000 / 100 * 2 = 960, or 160 for 16 kHz mono.
    // Both tones then make 50 frames.
    const size_t frameSamples =
        static_cast<size_t>(source.rate / 100 * source.channels);
    ASSERT_GT(tone.size(), frameSamples * 10);
    for (const auto& f : formats) {
      SCOPED_TRACE(std::to_string(source.rate) + "/" +
                   std::to_string(source.channels) + " -> " +
                   std::to_string(f.rate) + "/" + std::to_string(f.channels));
      RecordingAudioListener listener;
      const vexo::nyx::AudioCodecInst format(0, "L16", f.rate, f.rate / 100,
                                             f.channels, f.rate * 16);
      ASSERT_EQ(0, session_->startLocalAudioFrameCallback(
                       MediaId("me", "mic", MediaId::kAudio), "me", &listener,
                       format));
      auto* sink =
          dynamic_cast<webrtc::AudioFrameOutStream*>(pc_->local_audio_sink());
      ASSERT_TRUE(sink);
      size_t frames = 0;
      for (size_t at = 0; at + frameSamples <= tone.size();
           at += frameSamples, ++frames) {
        webrtc::AudioFrame frame;
        frame.sample_rate_hz_ = source.rate;
        frame.num_channels_ = source.channels;
        // Per channel, so 480 for the stereo source although 960 values are copied.
        frame.samples_per_channel_ = static_cast<size_t>(source.rate / 100);
        std::copy(tone.begin() + at, tone.begin() + at + frameSamples,
                  frame.data_);
        sink->Write(frame);
      }
      // Frees the name and the microphone's place, without which the next format's start would be
      // refused.
      ASSERT_EQ(0, session_->stopLocalAudioFrameCallback("me"));

      const std::vector<RecordingAudioListener::Block> blocks =
          listener.blocks();
      ASSERT_EQ(frames, blocks.size());
      std::vector<int16_t> out;
      for (const auto& block : blocks) {
        ASSERT_EQ("me", block.name);
        // For 44.1 kHz stereo a block is 441 * 2 = 882 samples, or 1764 bytes.
        ASSERT_EQ(static_cast<size_t>(f.rate / 100 * f.channels),
                  block.samples.size());
        ASSERT_EQ(block.samples.size() * 2, block.bytes);
        out.insert(out.end(), block.samples.begin(), block.samples.end());
      }
      // Past the resampler's start, each channel carries the tone and
      // nothing at other frequencies.
      for (int c = 0; c < f.channels; ++c) {
        std::vector<int16_t> one = Channel(out, f.channels, c);
        // The first 50 ms are left out: 2205 of 22050 samples at 44.1 kHz.
        const size_t skip = static_cast<size_t>(f.rate / 20);
        const int16_t* tail = one.data() + skip;
        const size_t n = one.size() - skip;
        // The floor for this is 16400 * 16400 / 4 * 0.7, about 47 million, so a channel left
        // silent or much too quiet fails.
        const double at_tone =
            webrtc::test::GoertzelPower(tail, n, f.rate, kToneHz);
        // At 1370 Hz, away from the tone and its multiples, little should be left: the tone has to
        // be 1000 times, or 30 dB, stronger.
        const double off_tone =
            webrtc::test::GoertzelPower(tail, n, f.rate, kToneHz * 1.37);
        // -6 dB of full scale: an amplitude of about 16400.
        EXPECT_GT(at_tone, 16400.0 * 16400.0 / 4 * 0.7) << "channel " << c;
        EXPECT_GT(at_tone, 1000 * off_tone) << "channel " << c;
      }
    }
  }
}

}  // namespace
}  // namespace rtcimp
