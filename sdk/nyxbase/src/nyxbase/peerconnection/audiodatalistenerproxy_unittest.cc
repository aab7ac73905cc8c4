#include "src/nyxbase/peerconnection/audiodatalistenerproxy.h"

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/recording_audio_listener.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/include/module_common_types.h"

namespace rtcimp {
namespace {

class Listener : public IAudioDataListener {
 public:
  int onAudioData(const std::string&, int64_t, const char*, unsigned) override {
    return 0;
  }
};

TEST(AudioDataListenerProxyManagerTest, KeepsOneTapPerName) {
  auto taps = AudioDataListenerProxyManager::Create();
  Listener first, second;
  const vexo::nyx::AudioCodecInst pcm16(0, "L16", 16000, 160, 1, 256000);
  EXPECT_FALSE(taps->hasProxies());
  EXPECT_FALSE(taps->firstProxy());
  auto b = taps->createProxy("b", pcm16, &first);
  ASSERT_TRUE(b);
  EXPECT_EQ("b", b->name());
  EXPECT_EQ(16000, b->format().plfreq);
  EXPECT_EQ(&first, b->listener());
  // The name is taken: the tap made first is returned unchanged.
  EXPECT_EQ(b, taps->createProxy("b", vexo::nyx::AudioCodecInst(), &second));
  EXPECT_EQ(&first, taps->getProxy("b")->listener());
  auto a = taps->createProxy("a", pcm16, &second);
  EXPECT_EQ(a, taps->firstProxy());
  EXPECT_TRUE(taps->hasProxy("a"));
  taps->removeProxy("a");
  EXPECT_FALSE(taps->hasProxy("a"));
  EXPECT_FALSE(taps->getProxy("a"));
  EXPECT_EQ(b, taps->firstProxy());
  taps->clearProxies();
  EXPECT_FALSE(taps->hasProxies());
}

// What the media stack hands a tap, and what the tap makes of it.
TEST(AudioDataListenerProxyTest, ConvertsFramesIntoBlocksOfTheFormat) {
  struct Case {
    const char* name;
    int src_rate, src_channels, src_samples_per_channel;
    int rate, channels;
    size_t block_samples;  // 0: refused
    const char* log;
  } cases[] = {
      {"same format", 16000, 1, 160, 16000, 1, 160, nullptr},
      {"mono to stereo", 16000, 1, 160, 16000, 2, 320, nullptr},
      {"stereo to mono, 48 to 16 kHz", 48000, 2, 480, 16000, 1, 160, nullptr},
      {"16 to 44.1 kHz stereo", 16000, 1, 160, 44100, 2, 882, nullptr},
      {"48 kHz stereo", 48000, 2, 480, 48000, 2, 960, nullptr},
      {"larger than 3840 bytes", 48000, 2, 1000, 48000, 2, 0, "srclen=4000"},
      {"no 10 ms", 48000, 1, 300, 48000, 1, 0, "Resample failed."},
      {"rate the resampler refuses", 50, 1, 10, 16000, 1, 0,
       "InitializeIfNeeded failed. src_sample=50"},
      {"format of no block", 16000, 1, 160, 0, 1, 0, "invalid params. plfreq=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtc::LogCapture log(rtc::LS_ERROR);
    testing::RecordingAudioListener listener;
    const vexo::nyx::AudioCodecInst format(0, "L16", c.rate, c.rate / 100,
                                           c.channels, 0);
    auto tap = AudioDataListenerProxy::Create("t", format, &listener);
    webrtc::AudioFrame frame;
    frame.sample_rate_hz_ = c.src_rate;
    frame.num_channels_ = c.src_channels;
    frame.samples_per_channel_ = c.src_samples_per_channel;
    frame.elapsed_time_ms_ = 20;
    for (int i = 0; i < c.src_samples_per_channel * c.src_channels; ++i)
      frame.data_[i] = 1000;
    // Through the sink, as the media stack calls it.
    tap->sink()->Write(frame);
    tap->sink()->Write(frame);
    if (!c.block_samples) {
      EXPECT_EQ(0u, listener.count());
      EXPECT_TRUE(log.Contains(c.log)) << log.Text();
      continue;
    }
    ASSERT_EQ(2u, listener.count());
    const auto block = listener.blocks()[1];
    EXPECT_EQ("t", block.name);
    EXPECT_EQ(20000000, block.timestampNs);
    EXPECT_EQ(c.block_samples * 2, block.bytes);
    // A constant stays that constant once the resampler has started.
    EXPECT_NEAR(1000, block.samples[c.block_samples / 2], 20);
  }
}

}  // namespace
}  // namespace rtcimp
