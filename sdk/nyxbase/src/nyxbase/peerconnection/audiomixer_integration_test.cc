// The mixer on the real clock: its thread's pacing against wall time is
// what this checks, so it waits for real time (five seconds).

#include "src/nyxbase/peerconnection/audiomixer.h"

#include <stdint.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/recording_audio_listener.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"
#include "webrtc/modules/include/module_common_types.h"

namespace rtcimp {
namespace {

using testing::RecordingAudioListener;
using Clock = std::chrono::steady_clock;

constexpr int kFrames = 500;  // 5 s

// Writes |kFrames| 10 ms frames of a tone, one every 10 ms from |start|.
void WriteTone(webrtc::AudioFrameOutStream* input,
               int rate,
               int channels,
               double hz,
               Clock::time_point start) {
  const int perChannel = rate / 100;
  for (int f = 0; f < kFrames; ++f) {
    webrtc::AudioFrame frame;
    frame.sample_rate_hz_ = rate;
    frame.num_channels_ = channels;
    frame.samples_per_channel_ = perChannel;
    for (int i = 0; i < perChannel; ++i) {
      const double t = static_cast<double>(f * perChannel + i) / rate;
      const int16_t s = static_cast<int16_t>(6000 * std::sin(2 * M_PI * hz * t));
      for (int c = 0; c < channels; ++c)
        frame.data_[i * channels + c] = s;
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * f));
    input->Write(frame);
  }
}

TEST(AudioMixerRealTimeTest, TwoWritersReachA16kMonoListenerAtTenMsAFrame) {
  auto mixer = AudioMixer::Create();
  RecordingAudioListener listener;
  mixer->addProxy("mix", vexo::nyx::AudioCodecInst(108, "L16", 16000, 160, 1, 0),
                  &listener);
  FakeMixerParticipant* music = mixer->OutStream(
      "music", vexo::nyx::AudioCodecInst(0, "L16", 48000, 480, 2, 0));
  FakeMixerParticipant* voice = mixer->OutStream(
      "voice", vexo::nyx::AudioCodecInst(0, "L16", 16000, 160, 1, 0));

  const Clock::time_point start = Clock::now() + std::chrono::milliseconds(20);
  std::thread a(WriteTone, music, 48000, 2, 440.0, start);
  std::thread b(WriteTone, voice, 16000, 1, 1000.0, start);
  std::this_thread::sleep_until(start);
  const size_t first = listener.count();
  std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * kFrames));
  const size_t last = listener.count();
  a.join();
  b.join();
  mixer->uninit();

  const size_t heard = last - first;
  EXPECT_GE(heard, 490u);
  EXPECT_LE(heard, 510u);
  const std::vector<RecordingAudioListener::Block> blocks = listener.blocks();
  ASSERT_GT(blocks.size(), 300u);
  std::vector<int16_t> pcm;
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_EQ(160u, blocks[i].samples.size());
    if (i > 0) {
      ASSERT_EQ(10000000, blocks[i].timestampNs - blocks[i - 1].timestampNs)
          << "block " << i;
    }
    // The last three seconds of the writers' five.
    if (i >= first + 200 && i < first + kFrames)
      pcm.insert(pcm.end(), blocks[i].samples.begin(), blocks[i].samples.end());
  }
  ASSERT_GT(pcm.size(), 16000u);
  const double music440 =
      webrtc::test::GoertzelPower(pcm.data(), pcm.size(), 16000, 440);
  const double voice1000 =
      webrtc::test::GoertzelPower(pcm.data(), pcm.size(), 16000, 1000);
  const double between =
      webrtc::test::GoertzelPower(pcm.data(), pcm.size(), 16000, 700);
  EXPECT_GT(music440, 1e6);
  EXPECT_GT(voice1000, 1e6);
  EXPECT_GT(music440, 100 * between);
  EXPECT_GT(voice1000, 100 * between);
}

}  // namespace
}  // namespace rtcimp
