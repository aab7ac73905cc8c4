// The mixer's threads together on the real clock: voice-engine writers
// feed two inputs while another thread adds and removes taps and mutes,
// the joiner's thread holds and sets the time base, and the mixer thread
// mixes and delivers. Run under ThreadSanitizer, this is what shows the
// hand-overs race-free.

#include "src/nyxbase/peerconnection/audiomixer.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/recording_audio_listener.h"
#include "webrtc/modules/include/module_common_types.h"

namespace rtcimp {
namespace {

using testing::RecordingAudioListener;

const vexo::nyx::AudioCodecInst kMono16k(108, "L16", 16000, 160, 1, 0);
const vexo::nyx::AudioCodecInst kStereo48k(0, "L16", 48000, 480, 2, 0);

TEST(AudioMixerThreadsTest, WritersWhileTapsAndInputsChange) {
  auto mixer = AudioMixer::Create();
  RecordingAudioListener steady;
  RecordingAudioListener changing[3];
  mixer->addProxy("steady", kMono16k, &steady);
  FakeMixerParticipant* inputs[] = {mixer->OutStream("a", kStereo48k),
                                    mixer->OutStream("b", kMono16k)};
  std::atomic<bool> stop(false);

  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      webrtc::AudioFrame frame;
      frame.sample_rate_hz_ = w == 0 ? 48000 : 16000;
      frame.num_channels_ = w == 0 ? 2 : 1;
      frame.samples_per_channel_ = frame.sample_rate_hz_ / 100;
      for (int i = 0; !stop.load(); ++i) {
        frame.data_[0] = static_cast<int16_t>(i);
        inputs[w]->Write(frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 5 * w));
      }
    });
  }
  // The owner: taps come and go, inputs are muted, an input nobody writes
  // to is added and removed.
  threads.emplace_back([&] {
    for (int i = 0; !stop.load(); ++i) {
      const std::string name = "tap" + std::to_string(i % 3);
      if (mixer->hasProxy(name))
        mixer->removeProxy(name);
      else
        mixer->addProxy(name, i % 2 ? kMono16k : kStereo48k, &changing[i % 3]);
      mixer->muteStream(i % 2 ? "a" : "b", i % 4 < 2);
      if (i % 5 == 0) {
        mixer->OutStream("idle", kMono16k);
        mixer->removeStream("idle");
      }
      mixer->hasProxies();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  // The joiner: holds the cycles and gives the time base.
  threads.emplace_back([&] {
    for (uint64_t i = 1; !stop.load(); ++i) {
      mixer->setWaitForBaseTS(i % 3 == 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
      if (i % 3 == 0)
        mixer->setBaseTS(i * 1000000000ull);
    }
  });

  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  stop.store(true);
  for (std::thread& t : threads)
    t.join();
  mixer->setBaseTS(1);
  ASSERT_TRUE(steady.WaitFor(steady.count() + 2));
  mixer->uninit();
  EXPECT_GT(steady.count(), 10u);
  EXPECT_FALSE(mixer->getStream("a"));
}

}  // namespace
}  // namespace rtcimp
