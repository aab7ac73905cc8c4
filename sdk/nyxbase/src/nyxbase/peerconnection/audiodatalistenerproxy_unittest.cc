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

// Keeps where the samples of the last call lay, and their first value.
class PointerListener : public IAudioDataListener {
 public:
  int onAudioData(const std::string&,
                  int64_t timestampNs,
                  const char* data,
                  unsigned length) override {
    last = data;
    bytes = length;
    stamp = timestampNs;
    first = length ? reinterpret_cast<const int16_t*>(data)[0] : 0;
    ++calls;
    return 0;
  }
  const char* last = nullptr;
  unsigned bytes = 0;
  int64_t stamp = 0;
  int16_t first = 0;
  int calls = 0;
};

webrtc::AudioFrame* MakeFrame(webrtc::AudioFrame* frame,
                              int rate,
                              int channels,
                              size_t samplesPerChannel,
                              int16_t left,
                              int16_t right) {
  frame->sample_rate_hz_ = rate;
  frame->num_channels_ = channels;
  frame->samples_per_channel_ = samplesPerChannel;
  for (size_t i = 0; i < samplesPerChannel; ++i) {
    frame->data_[i * channels] = left;
    if (channels == 2)
      frame->data_[i * channels + 1] = right;
  }
  return frame;
}

TEST(AudioDataListenerProxyManagerTest, KeepsOneTapPerName) {
  auto taps = AudioDataListenerProxyManager::Create();
  Listener first, second;
  const vexo::nyx::AudioCodecInst pcm16(0, "L16", 16000, 160, 1, 256000);
  EXPECT_FALSE(taps->hasProxies());
  EXPECT_FALSE(taps->firstProxy());
  auto b = taps->addProxy("b", pcm16, &first);
  ASSERT_TRUE(b);
  EXPECT_EQ("b", b->name());
  EXPECT_EQ(16000, b->format().plfreq);
  EXPECT_EQ(&first, b->listener());
  // The name is taken: the tap made first is returned unchanged.
  EXPECT_EQ(b, taps->addProxy("b", vexo::nyx::AudioCodecInst(), &second));
  EXPECT_EQ(&first, taps->getProxy("b")->listener());
  auto a = taps->addProxy("a", pcm16, &second);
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
      {"96 kHz stereo, 3840 bytes", 96000, 2, 960, 16000, 1, 160, nullptr},
      {"larger than 3840 bytes", 48000, 2, 1000, 48000, 2, 0, "srclen=4000"},
      {"3842 bytes once widened", 96000, 1, 961, 96000, 2, 0, "srclen=3844"},
      {"three channels", 16000, 3, 160, 16000, 1, 0, "channels=3"},
      {"no 10 ms to resample", 48000, 1, 300, 16000, 1, 0, "Resample failed."},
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
    frame.ntp_time_ms_ = 20;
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

TEST(AudioDataListenerProxyTest, AFrameInTheTapsFormatIsHandedOnUncopied) {
  PointerListener listener;
  auto tap = AudioDataListenerProxy::Create(
      "t", vexo::nyx::AudioCodecInst(0, "L16", 48000, 480, 2, 0), &listener);
  webrtc::AudioFrame frame;
  MakeFrame(&frame, 48000, 2, 480, 5, 6);
  frame.ntp_time_ms_ = 1234;
  EXPECT_TRUE(tap->WriteInternal(frame));
  EXPECT_EQ(reinterpret_cast<const char*>(frame.data_), listener.last);
  EXPECT_EQ(1920u, listener.bytes);
  EXPECT_EQ(1234000000, listener.stamp);
}

TEST(AudioDataListenerProxyTest, StampsAreTheFramesNtpMillisecondsInNanoseconds) {
  struct Case {
    int64_t ntpMs;
    int64_t expectedNs;
  } cases[] = {
      {0, 0},
      {10, 10000000},
      {-1, -1000000},  // unset
      {5000000000, 5000000000000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ntpMs);
    PointerListener listener;
    auto tap = AudioDataListenerProxy::Create(
        "t", vexo::nyx::AudioCodecInst(0, "L16", 16000, 160, 1, 0), &listener);
    webrtc::AudioFrame frame;
    // 48 kHz mono for a 16 kHz mono tap: 320 bytes.
    MakeFrame(&frame, 48000, 1, 480, 100, 0);
    frame.ntp_time_ms_ = c.ntpMs;
    EXPECT_TRUE(tap->WriteInternal(frame));
    EXPECT_EQ(320u, listener.bytes);
    EXPECT_EQ(c.expectedNs, listener.stamp);
  }
}

// Taps of one producer each take the frame as it came: one that matches
// the channels leaves the next its stereo.
TEST(AudioDataListenerProxyTest, AConvertingTapLeavesTheFrameForTheNext) {
  PointerListener mono, stereo;
  auto toMono = AudioDataListenerProxy::Create(
      "a", vexo::nyx::AudioCodecInst(0, "L16", 48000, 480, 1, 0), &mono);
  auto toStereo = AudioDataListenerProxy::Create(
      "b", vexo::nyx::AudioCodecInst(0, "L16", 48000, 480, 2, 0), &stereo);
  webrtc::AudioFrame frame;
  MakeFrame(&frame, 48000, 2, 480, 1000, 3000);
  EXPECT_TRUE(toMono->WriteInternal(frame));
  EXPECT_EQ(960u, mono.bytes);
  EXPECT_EQ(2000, mono.first);
  EXPECT_EQ(2, frame.num_channels_);
  EXPECT_EQ(480u, frame.samples_per_channel_);
  EXPECT_EQ(3000, frame.data_[1]);
  EXPECT_TRUE(toStereo->WriteInternal(frame));
  EXPECT_EQ(1920u, stereo.bytes);
  EXPECT_EQ(reinterpret_cast<const char*>(frame.data_), stereo.last);
}

TEST(AudioDataListenerProxyTest, StereoToMonoShiftsTheSumLikeTheMediaStack) {
  PointerListener listener;
  auto tap = AudioDataListenerProxy::Create(
      "t", vexo::nyx::AudioCodecInst(0, "L16", 16000, 160, 1, 0), &listener);
  webrtc::AudioFrame frame;
  // (-1 + 0) >> 1 is -1, where halving would give 0.
  MakeFrame(&frame, 16000, 2, 160, -1, 0);
  EXPECT_TRUE(tap->WriteInternal(frame));
  EXPECT_EQ(-1, listener.first);
}

}  // namespace
}  // namespace rtcimp
