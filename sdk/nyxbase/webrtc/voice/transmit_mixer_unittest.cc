#include "webrtc/voice/transmit_mixer.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_apm/audio_processor.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/voice/channel.h"
#include "webrtc/voice/channel_manager.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/statistics.h"
#include "webrtc/voice/voice_engine_observer.h"

namespace webrtc {
namespace voe {
namespace {

// Near-end processing that halves the signal and reports a scripted voice
// activity and saturation.
class ScriptedProcessor : public nyx_apm::AudioProcessor {
 public:
  int ProcessCapture(int16_t* samples, int rate, int channels, int delay_ms) override {
    ++calls;
    last_delay = delay_ms;
    for (int i = 0; i < rate / 100 * channels; ++i)
      samples[i] /= 2;
    return result;
  }
  int AnalyzeRender(const int16_t*, int, int) override { return 0; }
  int LastVoiceActivity() const override { return activity; }
  bool StreamSaturated() const override { return saturated; }
  int calls = 0, last_delay = -1, result = 0, activity = 2;
  bool saturated = false;
};

class RecordingObserver : public VoiceEngineObserver {
 public:
  void OnError(int channel, int err_code) override {
    channels.push_back(channel);
    codes.push_back(err_code);
  }
  std::vector<int> channels, codes;
};

class FirstSampleProcessor : public ExternalMediaProcessor {
 public:
  void Process(int channel, int type, int16_t audio[], size_t length, int rate,
               bool stereo) override {
    this->channel = channel;
    this->type = type;
    first = audio[0];
    this->length = length;
    this->rate = rate;
    this->stereo = stereo;
  }
  int channel = 0, type = 0, rate = 0;
  int16_t first = 0;
  size_t length = 0;
  bool stereo = true;
};

class CountingSink : public AudioFrameOutStream {
 public:
  void Write(const AudioFrame& frame) override {
    ++writes;
    first = frame.data_[0];
    time_ms = frame.ntp_time_ms_;
  }
  int writes = 0;
  int16_t first = 0;
  int64_t time_ms = -1;
};

class TransmitMixerTest : public ::testing::Test {
 protected:
  TransmitMixerTest() : stats_(2), mixer_(2) {}

  // One 10 ms block of 16 kHz mono microphone samples of |value|; without
  // sending channels the capture frame is 8 kHz mono.
  void Capture(int16_t value, bool key_pressed = false) {
    int16_t block[160];
    for (int16_t& s : block)
      s = value;
    ASSERT_EQ(0, mixer_.PrepareDemux(block, 160, 1, 16000, 40, 0, 100, key_pressed));
  }
  int16_t Middle() const { return mixer_.capture_frame().data_[40]; }

  Statistics stats_;
  TransmitMixer mixer_;
};

TEST_F(TransmitMixerTest, WithoutSendingChannelsTheFrameIs8kHzMono) {
  int16_t block[480 * 2];
  for (size_t i = 0; i < 480; ++i) {
    block[2 * i] = 1000;
    block[2 * i + 1] = 3000;
  }
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(0, mixer_.PrepareDemux(block, 480, 2, 48000, 0, 0, 0, false));
  const AudioFrame& frame = mixer_.capture_frame();
  EXPECT_EQ(8000, frame.sample_rate_hz_);
  EXPECT_EQ(1, frame.num_channels_);
  EXPECT_EQ(80u, frame.samples_per_channel_);
  EXPECT_NEAR(2000, frame.data_[40], 20);  // the two channels averaged
}

TEST_F(TransmitMixerTest, MuteTimerZeroesWhole10MsStepsThenPasses) {
  // 25 ms: zeroed with 25, 15 and 5 left; the fourth frame passes.
  mixer_.UpdateMuteMicrophoneTime(25);
  const bool want_zero[] = {true, true, true, false, false};
  for (size_t i = 0; i < sizeof(want_zero); ++i) {
    SCOPED_TRACE(i);
    Capture(1000);
    if (want_zero[i]) {
      EXPECT_EQ(0, Middle());
    } else {
      EXPECT_NEAR(1000, Middle(), 10);
    }
  }
}

TEST_F(TransmitMixerTest, MuteZeroesUntilCleared) {
  mixer_.SetMute(true);
  EXPECT_TRUE(mixer_.Mute());
  Capture(1000);
  EXPECT_EQ(0, Middle());
  mixer_.SetMute(false);
  Capture(1000);
  Capture(1000);
  EXPECT_NEAR(1000, Middle(), 10);
}

TEST_F(TransmitMixerTest, ProcessingRunsBetweenPreAndPostProcessors) {
  ScriptedProcessor apm;
  FirstSampleProcessor pre, post;
  mixer_.SetAudioProcessingModule(&apm);
  EXPECT_EQ(-1, mixer_.RegisterExternalMediaProcessing(nullptr, 3));
  EXPECT_EQ(-1, mixer_.RegisterExternalMediaProcessing(&pre, 2));
  EXPECT_EQ(-1, mixer_.RegisterExternalMediaProcessing(&pre, 5));
  ASSERT_EQ(0, mixer_.RegisterExternalMediaProcessing(&pre, 4));
  ASSERT_EQ(0, mixer_.RegisterExternalMediaProcessing(&post, 3));
  // A 8 kHz block needs no resampling, so the values are exact.
  int16_t block[80];
  for (int16_t& s : block)
    s = 1000;
  ASSERT_EQ(0, mixer_.PrepareDemux(block, 80, 1, 8000, 55, 0, 0, false));
  EXPECT_EQ(1, apm.calls);
  EXPECT_EQ(55, apm.last_delay);
  EXPECT_EQ(4, pre.type);
  EXPECT_EQ(-1, pre.channel);
  EXPECT_EQ(1000, pre.first);
  EXPECT_EQ(3, post.type);
  EXPECT_EQ(500, post.first);
  EXPECT_EQ(80u, post.length);
  EXPECT_EQ(8000, post.rate);
  EXPECT_FALSE(post.stereo);

  EXPECT_EQ(-1, mixer_.DeRegisterExternalMediaProcessing(1));
  ASSERT_EQ(0, mixer_.DeRegisterExternalMediaProcessing(4));
  pre.first = 0;
  ASSERT_EQ(0, mixer_.PrepareDemux(block, 80, 1, 8000, 55, 0, 0, false));
  EXPECT_EQ(0, pre.first);
}

TEST_F(TransmitMixerTest, ProcessingErrorsDoNotStopTheCapturePath) {
  ScriptedProcessor apm;
  apm.result = -11;
  mixer_.SetAudioProcessingModule(&apm);
  CountingSink sink;
  mixer_.StartLocalAudioFrameCallback(&sink);
  Capture(1000);
  EXPECT_EQ(1, sink.writes);
}

TEST_F(TransmitMixerTest, MonitorReportsTypingStartAndEndAndSaturationOnce) {
  ScriptedProcessor apm;
  RecordingObserver observer;
  mixer_.SetAudioProcessingModule(&apm);
  ASSERT_EQ(0, mixer_.RegisterVoiceEngineObserver(observer));

  struct Step {
    int activity;
    bool key;
    bool saturated;
    std::vector<int> want_codes;  // reported at the next tick
  } steps[] = {
      {2, true, false, {}},       // VAD unknown: typing flags untouched
      {1, true, false, {}},       // passive voice: no typing
      {0, true, false, {8107}},   // key during voice
      {0, true, false, {8107}},   // still typing
      {0, false, false, {8116}},  // stopped
      {0, false, false, {}},      // said once only
      {1, false, true, {8108}},
      {1, false, false, {}},
  };
  for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
    SCOPED_TRACE(i);
    apm.activity = steps[i].activity;
    apm.saturated = steps[i].saturated;
    Capture(1000, steps[i].key);
    observer.codes.clear();
    observer.channels.clear();
    mixer_.OnMonitorTick();
    EXPECT_EQ(steps[i].want_codes, observer.codes);
    for (int channel : observer.channels)
      EXPECT_EQ(-1, channel);
  }
  int seconds = -1;
  EXPECT_EQ(0, mixer_.TimeSinceLastTyping(seconds));
  EXPECT_EQ(0, seconds);
}

TEST_F(TransmitMixerTest, ObserverOnlyOnceAndNothingAfterDeregistration) {
  ScriptedProcessor apm;
  ChannelConfig config;
  ChannelManager manager(2, config);
  mixer_.SetEngineInformation(nullptr, stats_, manager);
  RecordingObserver first, second;
  mixer_.SetAudioProcessingModule(&apm);
  ASSERT_EQ(0, mixer_.RegisterVoiceEngineObserver(first));
  EXPECT_EQ(-1, mixer_.RegisterVoiceEngineObserver(second));
  EXPECT_EQ(VE_INVALID_OPERATION, stats_.LastError());
  ASSERT_EQ(0, mixer_.DeRegisterVoiceEngineObserver());
  apm.saturated = true;
  Capture(1000);
  mixer_.OnMonitorTick();
  EXPECT_TRUE(first.codes.empty());
}

TEST_F(TransmitMixerTest, OnlyOneLocalSinkAndLevelsOfTheSentFrame) {
  CountingSink a, b;
  EXPECT_EQ(0, mixer_.StartLocalAudioFrameCallback(&a));
  EXPECT_EQ(0, mixer_.StartLocalAudioFrameCallback(&b));  // changes nothing
  for (int i = 0; i < 11; ++i)
    Capture(32767);
  EXPECT_EQ(11, a.writes);
  EXPECT_EQ(0, b.writes);
  EXPECT_EQ(9, mixer_.AudioLevel());
  EXPECT_GT(mixer_.AudioLevelFullRange(), 32000);
  EXPECT_EQ(100u, mixer_.CaptureLevel());
  mixer_.StopSend();
  EXPECT_EQ(0, mixer_.AudioLevel());

  EXPECT_EQ(0, mixer_.StopLocalAudioFrameCallback(&a));
  Capture(1);
  EXPECT_EQ(11, a.writes);
  EXPECT_EQ(0, mixer_.StartLocalAudioFrameCallback(&b));
  Capture(1);
  EXPECT_EQ(1, b.writes);
}

// Each block reaches the local sink with the time it was captured.
TEST_F(TransmitMixerTest, TheLocalSinkGetsEachBlockWithItsCaptureTime) {
  rtc::ScopedFakeClock clock;
  clock.AdvanceMs(123456);
  const int64_t now_ms = static_cast<int64_t>(rtc::TimeMicros() / 1000);
  CountingSink sink;
  ASSERT_EQ(0, mixer_.StartLocalAudioFrameCallback(&sink));
  Capture(1);
  EXPECT_EQ(now_ms, sink.time_ms);
  clock.AdvanceMs(10);
  Capture(1);
  EXPECT_EQ(now_ms + 10, sink.time_ms);
  EXPECT_EQ(0, mixer_.StopLocalAudioFrameCallback(&sink));
}

class CountingStream : public OutStream {
 public:
  bool Write(const void*, size_t len) override {
    bytes += len;
    return true;
  }
  size_t bytes = 0;
};

std::string TempName(const char* tag) {
  return std::string(::testing::TempDir()) + "transmit_mixer_" + tag + "_" +
         std::to_string(getpid());
}

TEST_F(TransmitMixerTest, RecordingMicrophoneChecksTheCodecChannels) {
  ChannelConfig config;
  ChannelManager manager(2, config);
  mixer_.SetEngineInformation(nullptr, stats_, manager);
  CodecInst stereo = {0, "PCMU", 8000, 160, 2, 64000};
  CountingStream stream;
  EXPECT_EQ(-1, mixer_.StartRecordingMicrophone(&stream, &stereo));
  EXPECT_EQ(VE_BAD_SAMPLE_RATE, stats_.LastError());
  EXPECT_FALSE(mixer_.IsRecordingMic());

  const std::string name = TempName("mic.wav");
  ASSERT_EQ(0, mixer_.StartRecordingMicrophone(name.c_str(), &stereo));
  EXPECT_TRUE(mixer_.IsRecordingMic());
  EXPECT_EQ(0, mixer_.StopRecordingMicrophone());
  EXPECT_FALSE(mixer_.IsRecordingMic());
  EXPECT_EQ(0, mixer_.StopRecordingMicrophone());  // not recording: fine
  unlink(name.c_str());
}

TEST_F(TransmitMixerTest, RecordsTheSentFrameAs16kHzPcm) {
  const std::string name = TempName("mic.pcm");
  ASSERT_EQ(0, mixer_.StartRecordingMicrophone(name.c_str(), nullptr));
  for (int i = 0; i < 10; ++i)
    Capture(800);
  ASSERT_EQ(0, mixer_.StopRecordingMicrophone());
  FILE* f = fopen(name.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  fseek(f, 0, SEEK_END);
  EXPECT_EQ(10 * 320, ftell(f));  // 16-bit samples at 16 kHz
  fclose(f);
  unlink(name.c_str());
}

// A raw 16 kHz PCM file of a constant.
std::string WritePcmFile(const char* tag, int16_t value, int ms) {
  const std::string name = TempName(tag);
  FILE* f = fopen(name.c_str(), "wb");
  std::vector<int16_t> samples(static_cast<size_t>(16 * ms), value);
  fwrite(samples.data(), 2, samples.size(), f);
  fclose(f);
  return name;
}

TEST_F(TransmitMixerTest, FileAsMicrophoneReplacesOrMixes) {
  ChannelConfig config;
  ChannelManager manager(2, config);
  mixer_.SetEngineInformation(nullptr, stats_, manager);
  const std::string name = WritePcmFile("file.pcm", 1000, 1000);
  struct Case {
    bool mix;
    int16_t want;
  } cases[] = {{false, 1000}, {true, 1300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mix);
    mixer_.SetMixWithMicStatus(c.mix);
    ASSERT_EQ(0, mixer_.StartPlayingFileAsMicrophone(name.c_str(), true,
                                                     kFileFormatPcm16kHzFile, 0, 1.0f,
                                                     0, nullptr));
    EXPECT_TRUE(mixer_.IsPlayingFileAsMicrophone());
    // Playing already: accepted with a warning code.
    EXPECT_EQ(0, mixer_.StartPlayingFileAsMicrophone(name.c_str(), true,
                                                     kFileFormatPcm16kHzFile, 0, 1.0f,
                                                     0, nullptr));
    EXPECT_EQ(VE_ALREADY_PLAYING, stats_.LastError());
    for (int i = 0; i < 5; ++i)
      Capture(300);
    EXPECT_NEAR(c.want, Middle(), 15);
    if (!c.mix) {
      EXPECT_EQ(-1, mixer_.capture_frame().id_);
      EXPECT_EQ(0xFFFFFFFFu, mixer_.capture_frame().timestamp_);
    }
    ASSERT_EQ(0, mixer_.StopPlayingFileAsMicrophone());
    EXPECT_FALSE(mixer_.IsPlayingFileAsMicrophone());
  }
  EXPECT_EQ(0, mixer_.StopPlayingFileAsMicrophone());
  EXPECT_EQ(VE_INVALID_OPERATION, stats_.LastError());
  EXPECT_EQ(-1, mixer_.StartPlayingFileAsMicrophone(static_cast<InStream*>(nullptr),
                                                    kFileFormatPcm16kHzFile, 0, 1.0f, 0,
                                                    nullptr));
  EXPECT_EQ(VE_BAD_FILE, stats_.LastError());
  unlink(name.c_str());
}

TEST(TransmitMixerCreateTest, CreateAndDestroyNullTheReference) {
  TransmitMixer* mixer = nullptr;
  ASSERT_EQ(0, TransmitMixer::Create(mixer, 4));
  ASSERT_NE(nullptr, mixer);
  TransmitMixer::Destroy(mixer);
  EXPECT_EQ(nullptr, mixer);
}

}  // namespace
}  // namespace voe
}  // namespace webrtc

namespace webrtc {
namespace voe {
namespace {

// The capture thread sets the typing flags and saturation while the process
// thread ticks and the API thread swaps the observer.
TEST(TransmitMixerThreadsTest, CaptureTickAndObserverChangesRace) {
  class Processor : public nyx_apm::AudioProcessor {
   public:
    int ProcessCapture(int16_t*, int, int, int) override { return 0; }
    int AnalyzeRender(const int16_t*, int, int) override { return 0; }
    int LastVoiceActivity() const override { return 0; }
    bool StreamSaturated() const override { return true; }
  } apm;
  class Observer : public VoiceEngineObserver {
   public:
    void OnError(int, int) override { calls.fetch_add(1); }
    std::atomic<int> calls{0};
  } observer;
  TransmitMixer mixer(3);
  mixer.SetAudioProcessingModule(&apm);
  std::atomic<bool> done{false};
  std::thread capture([&] {
    int16_t block[80] = {};
    for (int i = 0; i < 2000; ++i)
      mixer.PrepareDemux(block, 80, 1, 8000, 0, 0, 0, (i / 50) % 2 == 0);
    done = true;
  });
  std::thread ticks([&] {
    while (!done)
      mixer.OnMonitorTick();
  });
  while (!done) {
    mixer.RegisterVoiceEngineObserver(observer);
    mixer.DeRegisterVoiceEngineObserver();
  }
  capture.join();
  ticks.join();
  mixer.RegisterVoiceEngineObserver(observer);
  int16_t block[80] = {};
  mixer.PrepareDemux(block, 80, 1, 8000, 0, 0, 0, false);
  const int before = observer.calls.load();
  mixer.OnMonitorTick();
  // The saturation of the last blocks is still pending and reported.
  EXPECT_GT(observer.calls.load(), before);
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
