#include "webrtc/modules/audio_device/win/wave_audio_device.h"

#include <algorithm>
#include <deque>
#include <set>

#include "gtest/gtest.h"
#include "nyx_os/audio_system.h"
#include "nyx_os/virtual_audio_system.h"
#include "nyx_os/virtual_wave_audio.h"
#include "nyx_os/virtual_wave_mixer.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/modules/audio_device/audio_device_buffer.h"
#include "webrtc/modules/audio_device/testing/recording_audio_transport.h"
#include "webrtc/system_wrappers/include/event_wrapper.h"

namespace webrtc {
namespace {

class WaveAudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system_.AddDevice(true, {"Speakers", "{out-0}"});
    system_.AddDevice(true, {"Headset", ""});
    system_.AddDevice(false, {"Microphone", "{in-0}"});
    previous_ = nyx_os::SetWaveAudioSystem(&system_);
  }
  void TearDown() override {
    device_.Terminate();
    nyx_os::SetWaveAudioSystem(previous_);
  }
  void StartPlayout() {
    ASSERT_EQ(0, device_.Init());
    ASSERT_EQ(0, device_.SetPlayoutDevice(AudioDeviceModule::kDefaultDevice));
    ASSERT_EQ(0, device_.InitPlayout());
    ASSERT_EQ(0, device_.StartPlayout());
  }
  // Runs the device pass every 2 ms of the device's clock.
  void Run(int ms) {
    for (int i = 0; i < ms; i += 2) {
      system_.Advance(2);
      now_ms_ += 2;
      device_.Process(now_ms_);
    }
  }

  nyx_os::VirtualWaveAudioSystem system_;
  nyx_os::WaveAudioSystem* previous_ = nullptr;
  WaveAudioDevice device_{7, false};
  int64_t now_ms_ = 0;
};

TEST_F(WaveAudioDeviceTest, NamesDevicesAndSelectsByIndex) {
  char name[kAdmMaxDeviceNameSize];
  char guid[kAdmMaxGuidSize];
  EXPECT_EQ(2, device_.PlayoutDevices());
  EXPECT_EQ(1, device_.RecordingDevices());
  ASSERT_EQ(0, device_.PlayoutDeviceName(0xFFFF, name, guid));
  EXPECT_STREQ("Speakers", name);
  EXPECT_STREQ("{out-0}", guid);
  // Without an endpoint id the name stands in for it.
  ASSERT_EQ(0, device_.PlayoutDeviceName(1, name, guid));
  EXPECT_STREQ("Headset", guid);
  EXPECT_EQ(-1, device_.PlayoutDeviceName(2, name, guid));
  ASSERT_EQ(0, device_.RecordingDeviceName(0, name, guid));
  EXPECT_STREQ("{in-0}", guid);

  EXPECT_EQ(-1, device_.InitPlayout());  // nothing selected yet
  EXPECT_EQ(-1, device_.SetPlayoutDevice(uint16_t{2}));
  ASSERT_EQ(0, device_.SetPlayoutDevice(uint16_t{1}));
  ASSERT_EQ(0, device_.InitPlayout());
  EXPECT_EQ(1, system_.OpenedDevice(system_.OpenHandle(true)));
  EXPECT_EQ(-1, device_.SetPlayoutDevice(uint16_t{0}));
  AudioDeviceGeneric::AudioLayer layer;
  ASSERT_EQ(0, device_.ActiveAudioLayer(layer));
  EXPECT_EQ(AudioDeviceModule::kWindowsWaveAudio, layer);
}

TEST_F(WaveAudioDeviceTest, PlayoutKeepsTheQueueBetweenMinimumAndCeiling) {
  StartPlayout();
  EXPECT_FALSE(device_.Playing());  // until the audio pass picks it up
  device_.Process(0);
  EXPECT_TRUE(device_.Playing());
  EXPECT_EQ(3, system_.QueuedHeaders(system_.OpenHandle(true)));
  Run(10000);
  // Every frame the device played over 10 s was written, and the queue
  // never ran dry once primed: the device played exactly 10 s.
  std::vector<int16_t> played = system_.Played(system_.OpenHandle(true));
  EXPECT_EQ(480000u * 2, played.size());
  uint16_t delay = 0;
  ASSERT_EQ(0, device_.PlayoutDelay(delay));
  EXPECT_GE(delay, 20);
  EXPECT_LE(delay, 150);
  EXPECT_FALSE(device_.PlayoutError());
}

TEST_F(WaveAudioDeviceTest, FailedWritesInARowRaiseThePlayoutError) {
  StartPlayout();
  device_.Process(0);
  system_.SetWriteFails(true);
  Run(400);
  EXPECT_TRUE(device_.PlayoutError());
  device_.ClearPlayoutError();
  EXPECT_FALSE(device_.PlayoutError());
  ASSERT_EQ(0, device_.StopPlayout());
  EXPECT_FALSE(device_.Playing());
  EXPECT_EQ(-1, system_.OpenHandle(true));
}

TEST_F(WaveAudioDeviceTest, WaveOutVolumeCarriesLeftLowAndRightHigh) {
  uint16_t left = 0, right = 0;
  EXPECT_EQ(-1, device_.WaveOutVolume(left, right));  // no output open
  StartPlayout();
  ASSERT_EQ(0, device_.SetWaveOutVolume(0x1234, 0xABCD));
  uint32_t raw = 0;
  ASSERT_TRUE(system_.GetVolume(system_.OpenHandle(true), &raw));
  EXPECT_EQ(0xABCD1234u, raw);
  ASSERT_EQ(0, device_.WaveOutVolume(left, right));
  EXPECT_EQ(0x1234, left);
  EXPECT_EQ(0xABCD, right);
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// Counts what the device hands to the engine.
class CountingBuffer : public AudioDeviceBuffer {
 public:
  int32_t SetRecordedBuffer(const void* audio_buffer,
                            uint32_t n_samples) override {
    const int16_t* s = static_cast<const int16_t*>(audio_buffer);
    first_values.push_back(s[0]);
    frames += n_samples;
    return 0;
  }
  void SetDelayData(int, int rec_delay_ms, int) override {
    last_recording_delay_ms = rec_delay_ms;
  }
  int32_t DeliverRecordedData() override {
    ++delivered;
    return 0;
  }
  std::vector<int16_t> first_values;
  uint32_t frames = 0;
  int delivered = 0;
  int last_recording_delay_ms = -1;
};

class WaveAudioDeviceRecordingTest : public WaveAudioDeviceTest {
 protected:
  void StartRecording() {
    device_.AttachAudioBuffer(&buffer_);
    ASSERT_EQ(0, device_.Init());
    ASSERT_EQ(0, device_.SetRecordingDevice(
                     AudioDeviceModule::kDefaultCommunicationDevice));
    ASSERT_EQ(0, device_.InitRecording());
    ASSERT_EQ(0, device_.StartRecording());
    device_.Process(now_ms_);
    ASSERT_TRUE(device_.Recording());
  }
  CountingBuffer buffer_;
};

TEST_F(WaveAudioDeviceRecordingTest, DeliversEveryBlockInOrderOnlyWhenFull) {
  StartRecording();
  system_.Advance(5);  // half a header: nothing delivered yet
  now_ms_ += 5;
  device_.Process(now_ms_);
  EXPECT_EQ(0, buffer_.delivered);
  Run(1000);
  // 1005 ms recorded: 100 full blocks, the 101st still filling.
  EXPECT_EQ(100, buffer_.delivered);
  EXPECT_EQ(48000u, buffer_.frames);
  ASSERT_EQ(100u, buffer_.first_values.size());
  // The virtual input carries the frame number: block k starts at 480 k.
  for (int k = 0; k < 100; ++k)
    EXPECT_EQ((480 * k) & 0x7FFF, buffer_.first_values[k]) << k;
  EXPECT_GE(buffer_.last_recording_delay_ms, 0);
  EXPECT_LE(buffer_.last_recording_delay_ms, 20);
  EXPECT_FALSE(device_.RecordingError());
  // Headers go back to the device: it keeps all of them queued.
  EXPECT_EQ(200, system_.QueuedHeaders(system_.OpenHandle(false)));
}

TEST_F(WaveAudioDeviceRecordingTest, StalledInputRaisesTheRecordingError) {
  StartRecording();
  system_.SetStalled(true);
  Run(9000);
  EXPECT_TRUE(device_.RecordingError());
  ASSERT_EQ(0, device_.StopRecording());
  EXPECT_FALSE(device_.Recording());
  EXPECT_EQ(-1, system_.OpenHandle(false));
}

TEST_F(WaveAudioDeviceRecordingTest, CurrentRecordingDeviceNameOpensForQuery) {
  char name[kAdmMaxDeviceNameSize];
  char guid[kAdmMaxGuidSize];
  ASSERT_EQ(0, device_.SetRecordingDevice(AudioDeviceModule::kDefaultDevice));
  ASSERT_EQ(0, device_.CurrentRecordingDeviceName(name, guid));
  EXPECT_STREQ("Microphone", name);
  EXPECT_STREQ("{in-0}", guid);
  EXPECT_EQ(-1, system_.OpenHandle(false));  // closed after the query
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

using nyx_os::MixerComponent;
using nyx_os::MixerControl;
using nyx_os::MixerControlType;
using MixerLineDef = nyx_os::VirtualWaveMixerSystem::Line;
using MixerDef = nyx_os::VirtualWaveMixerSystem::Mixer;
using DestinationDef = nyx_os::VirtualWaveMixerSystem::Destination;

MixerControl MakeControl(uint32_t id, MixerControlType type,
                         uint32_t min = 0, uint32_t max = 1,
                         uint32_t steps = 0) {
  MixerControl c;
  c.id = id;
  c.type = type;
  c.minimum = min;
  c.maximum = max;
  c.steps = steps;
  return c;
}

MixerLineDef MakeMixerLine(uint32_t id, MixerComponent component,
                            std::vector<MixerControl> controls,
                            uint32_t connections) {
  MixerLineDef l;
  l.line.id = id;
  l.line.component = component;
  l.line.connections = connections;
  l.line.controls = static_cast<uint32_t>(controls.size());
  l.controls = std::move(controls);
  return l;
}

// Speakers with volume (id base+0, 0..65535 in 32 steps) and mute (base+1);
// a wave input whose microphone source has volume (base+10, 10..200 in 16
// steps), mute (base+11) and, with |boost|, loudness (base+12).
MixerDef SoundCardMixer(uint32_t base, bool boost) {
  MixerDef m;
  DestinationDef speakers;
  speakers.line = MakeMixerLine(
      base + 100, MixerComponent::kSpeakers,
      {MakeControl(base, MixerControlType::kVolume, 0, 65535, 32),
       MakeControl(base + 1, MixerControlType::kMute)},
      1);
  m.destinations.push_back(speakers);
  DestinationDef wave_in;
  wave_in.line = MakeMixerLine(base + 101, MixerComponent::kWaveIn, {}, 1);
  std::vector<MixerControl> mic = {
      MakeControl(base + 10, MixerControlType::kVolume, 10, 200, 16),
      MakeControl(base + 11, MixerControlType::kMute)};
  if (boost)
    mic.push_back(MakeControl(base + 12, MixerControlType::kLoudness));
  wave_in.sources.push_back(
      MakeMixerLine(base + 102, MixerComponent::kMicrophone, mic, 0));
  m.destinations.push_back(wave_in);
  return m;
}

class WaveAudioDeviceMixerTest : public WaveAudioDeviceTest {
 protected:
  void SetUp() override {
    WaveAudioDeviceTest::SetUp();
    // Mixer 0 serves the first devices and the wave mapper; mixer 1, without
    // a boost control, the headset.
    mixers_.AddMixer(SoundCardMixer(0, true));
    mixers_.AddMixer(SoundCardMixer(1000, false));
    mixers_.MapWaveDevice(true, 1, 1);
    previous_mixers_ = nyx_os::SetWaveMixerSystem(&mixers_);
  }
  void TearDown() override {
    WaveAudioDeviceTest::TearDown();
    nyx_os::SetWaveMixerSystem(previous_mixers_);
  }

  nyx_os::VirtualWaveMixerSystem mixers_;
  nyx_os::WaveMixerSystem* previous_mixers_ = nullptr;
};

TEST_F(WaveAudioDeviceMixerTest, SpeakerControlsGoThroughTheOpenMixerLine) {
  ASSERT_EQ(0, device_.Init());
  uint32_t volume = 0;
  uint16_t steps = 0;
  bool mute = false;
  // Nothing works before the speaker line is open.
  EXPECT_FALSE(device_.SpeakerIsInitialized());
  EXPECT_EQ(-1, device_.SetSpeakerVolume(100));
  EXPECT_EQ(-1, device_.MaxSpeakerVolume(volume));
  EXPECT_EQ(-1, device_.SpeakerMute(mute));

  // An availability query opens the line and closes it again.
  bool available = false;
  ASSERT_EQ(0, device_.SpeakerVolumeIsAvailable(available));
  EXPECT_TRUE(available);
  ASSERT_EQ(0, device_.SpeakerMuteIsAvailable(available));
  EXPECT_TRUE(available);
  EXPECT_FALSE(device_.SpeakerIsInitialized());
  EXPECT_FALSE(mixers_.IsOpen(0));

  ASSERT_EQ(0, device_.InitSpeaker());
  EXPECT_TRUE(device_.SpeakerIsInitialized());
  ASSERT_EQ(0, device_.SetSpeakerVolume(40000));
  EXPECT_EQ(40000u, mixers_.Value(0, 0));
  mixers_.SetValue(0, 0, 1234);
  ASSERT_EQ(0, device_.SpeakerVolume(volume));
  EXPECT_EQ(1234u, volume);
  ASSERT_EQ(0, device_.MaxSpeakerVolume(volume));
  EXPECT_EQ(65535u, volume);
  ASSERT_EQ(0, device_.MinSpeakerVolume(volume));
  EXPECT_EQ(0u, volume);
  ASSERT_EQ(0, device_.SpeakerVolumeStepSize(steps));
  EXPECT_EQ(32, steps);
  ASSERT_EQ(0, device_.SetSpeakerMute(true));
  EXPECT_EQ(1u, mixers_.Value(0, 1));
  ASSERT_EQ(0, device_.SpeakerMute(mute));
  EXPECT_TRUE(mute);

  // The headset (wave-out 1) belongs to the second mixer.
  ASSERT_EQ(0, device_.SetPlayoutDevice(uint16_t{1}));
  ASSERT_EQ(0, device_.InitSpeaker());
  ASSERT_EQ(0, device_.SetSpeakerVolume(777));
  EXPECT_EQ(777u, mixers_.Value(1, 1000));
  EXPECT_EQ(1234u, mixers_.Value(0, 0));

  // Playout opens the speaker line itself, and a playing device keeps it.
  ASSERT_EQ(0, device_.InitPlayout());
  EXPECT_TRUE(device_.SpeakerIsInitialized());
  ASSERT_EQ(0, device_.StartPlayout());
  device_.Process(0);
  ASSERT_TRUE(device_.Playing());
  EXPECT_EQ(-1, device_.InitSpeaker());
  ASSERT_EQ(0, device_.Terminate());
  EXPECT_FALSE(mixers_.IsOpen(1));
}

TEST_F(WaveAudioDeviceMixerTest, MicrophoneRangeIsReadWhenItsLineOpens) {
  ASSERT_EQ(0, device_.Init());
  uint32_t volume = 0;
  uint16_t steps = 0;
  EXPECT_EQ(-1, device_.MaxMicrophoneVolume(volume));
  EXPECT_EQ(-1, device_.SetMicrophoneVolume(50));
  bool available = false;
  ASSERT_EQ(0, device_.MicrophoneBoostIsAvailable(available));
  EXPECT_TRUE(available);
  ASSERT_EQ(0, device_.MicrophoneVolumeIsAvailable(available));
  EXPECT_TRUE(available);
  EXPECT_FALSE(device_.MicrophoneIsInitialized());

  ASSERT_EQ(0, device_.SetRecordingDevice(AudioDeviceModule::kDefaultDevice));
  ASSERT_EQ(0, device_.InitRecording());
  EXPECT_TRUE(device_.MicrophoneIsInitialized());
  ASSERT_EQ(0, device_.MaxMicrophoneVolume(volume));
  EXPECT_EQ(200u, volume);
  ASSERT_EQ(0, device_.MinMicrophoneVolume(volume));
  EXPECT_EQ(10u, volume);
  ASSERT_EQ(0, device_.MicrophoneVolumeStepSize(steps));
  EXPECT_EQ(16, steps);
  ASSERT_EQ(0, device_.SetMicrophoneVolume(150));
  EXPECT_EQ(150u, mixers_.Value(0, 10));
  ASSERT_EQ(0, device_.MicrophoneVolume(volume));
  EXPECT_EQ(150u, volume);
  ASSERT_EQ(0, device_.SetMicrophoneMute(true));
  EXPECT_EQ(1u, mixers_.Value(0, 11));
  ASSERT_EQ(0, device_.SetMicrophoneBoost(true));
  EXPECT_EQ(1u, mixers_.Value(0, 12));
  bool enabled = false;
  ASSERT_EQ(0, device_.MicrophoneBoost(enabled));
  EXPECT_TRUE(enabled);
}

TEST_F(WaveAudioDeviceMixerTest, AMixerWithoutTheControlAnswersUnavailable) {
  // Wave-in 1 belongs to the mixer without a boost control.
  system_.AddDevice(false, {"Headset microphone", ""});
  mixers_.MapWaveDevice(false, 1, 1);
  ASSERT_EQ(0, device_.Init());
  ASSERT_EQ(0, device_.SetRecordingDevice(uint16_t{1}));
  bool available = true;
  ASSERT_EQ(0, device_.MicrophoneBoostIsAvailable(available));
  EXPECT_FALSE(available);
  ASSERT_EQ(0, device_.InitMicrophone());
  EXPECT_EQ(-1, device_.SetMicrophoneBoost(true));
  ASSERT_EQ(0, device_.SetMicrophoneVolume(99));
  EXPECT_EQ(99u, mixers_.Value(1, 1010));

  // Without any mixer line, every query answers unavailable and the
  // controls fail.
  nyx_os::VirtualWaveMixerSystem empty;
  nyx_os::SetWaveMixerSystem(&empty);
  WaveAudioDevice bare(8, false);
  ASSERT_EQ(0, bare.Init());
  EXPECT_EQ(-1, bare.InitSpeaker());
  EXPECT_EQ(-1, bare.InitMicrophone());
  for (auto query : {&WaveAudioDevice::SpeakerVolumeIsAvailable,
                     &WaveAudioDevice::SpeakerMuteIsAvailable,
                     &WaveAudioDevice::MicrophoneVolumeIsAvailable,
                     &WaveAudioDevice::MicrophoneMuteIsAvailable,
                     &WaveAudioDevice::MicrophoneBoostIsAvailable}) {
    available = true;
    EXPECT_EQ(0, (bare.*query)(available));
    EXPECT_FALSE(available);
  }
  uint32_t volume = 5;
  EXPECT_EQ(-1, bare.SpeakerVolume(volume));
  EXPECT_EQ(-1, bare.MicrophoneVolume(volume));
  EXPECT_EQ(5u, volume);
  nyx_os::SetWaveMixerSystem(&mixers_);
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// Answers true for the queries listed by number.
class ScriptedKeys : public nyx_os::KeyPressProvider {
 public:
  explicit ScriptedKeys(std::set<int> pressed) : pressed_(std::move(pressed)) {}
  bool KeyPressedSinceLastQuery() override {
    return pressed_.count(queries_++) > 0;
  }

 private:
  std::set<int> pressed_;
  int queries_ = 0;
};

// A timer whose waits answer from a script (then "signalled") and which
// counts its restarts.
class ScriptedTimer : public EventTimerWrapper {
 public:
  explicit ScriptedTimer(std::deque<EventTypeWrapper> waits)
      : waits_(std::move(waits)) {}
  bool Set() override { return true; }
  EventTypeWrapper Wait(uint32_t) override {
    if (waits_.empty())
      return kEventSignaled;
    EventTypeWrapper next = waits_.front();
    waits_.pop_front();
    return next;
  }
  bool StartTimer(bool periodic, uint32_t time) override {
    if (periodic && time == 2)
      ++starts;
    return true;
  }
  bool StopTimer() override { return true; }
  int starts = 0;

 private:
  std::deque<EventTypeWrapper> waits_;
};

// The device over a real device buffer and a recording transport.
class WaveAudioDeviceEngineTest : public WaveAudioDeviceMixerTest {
 protected:
  void SetUp() override {
    WaveAudioDeviceMixerTest::SetUp();
    buffer_.RegisterAudioCallback(&transport_);
    device_.AttachAudioBuffer(&buffer_);
    ASSERT_EQ(0, device_.Init());
  }
  void StartRecording() {
    ASSERT_EQ(0, device_.SetRecordingDevice(AudioDeviceModule::kDefaultDevice));
    ASSERT_EQ(0, device_.InitRecording());
    ASSERT_EQ(0, device_.StartRecording());
    device_.Process(now_ms_);
    ASSERT_TRUE(device_.Recording());
  }
  void StartPlayout() {
    ASSERT_EQ(0, device_.SetPlayoutDevice(AudioDeviceModule::kDefaultDevice));
    ASSERT_EQ(0, device_.InitPlayout());
    ASSERT_EQ(0, device_.StartPlayout());
    device_.Process(now_ms_);
    ASSERT_TRUE(device_.Playing());
  }

  AudioDeviceBuffer buffer_;
  testing::RecordingAudioTransport transport_;
};

TEST_F(WaveAudioDeviceEngineTest, GainControlLevelsTravelThroughTheVolumeThreads) {
  StartRecording();
  mixers_.SetValue(0, 10, 123);
  transport_.SetRecordedAnswer(0, 77);
  // Without AGC neither thread touches the mixer.
  Run(100);
  device_.VolumeGetterPass();
  device_.VolumeSetterPass();
  EXPECT_EQ(123u, mixers_.Value(0, 10));
  EXPECT_EQ(0u, transport_.Recorded().back().mic_level);

  ASSERT_EQ(0, device_.SetAGC(true));
  // The getter tells the engine the microphone's level...
  device_.VolumeGetterPass();
  Run(20);
  EXPECT_EQ(123u, transport_.Recorded().back().mic_level);
  // ...and the engine's wish reaches the mixer through the setter only.
  EXPECT_EQ(123u, mixers_.Value(0, 10));
  device_.VolumeSetterPass();
  EXPECT_EQ(77u, mixers_.Value(0, 10));
  // A wish applied once is not applied again.
  mixers_.SetValue(0, 10, 50);
  device_.VolumeSetterPass();
  EXPECT_EQ(50u, mixers_.Value(0, 10));
  // A level of 0 is no wish at all.
  transport_.SetRecordedAnswer(0, 0);
  Run(20);
  device_.VolumeSetterPass();
  EXPECT_EQ(50u, mixers_.Value(0, 10));
}

TEST_F(WaveAudioDeviceEngineTest, CpuLoadIsTheShareOfTimeTheEngineTakes) {
  // Every reading of the tick counter moves it by one tick of 1 ms, so each
  // delivery of a 10 ms block costs 1 ms: a tenth of the time. The load
  // after n blocks is 0.001 (1 - 0.99^n) / 0.01.
  int64_t ticks = 0;
  device_.SetTicksForTesting([&ticks] { return ticks++; }, 1000);
  uint16_t load = 99;
  ASSERT_EQ(0, device_.CpuLoad(load));
  EXPECT_EQ(0, load);
  StartRecording();
  // Recording passes come every 6 ms: the one at 96 ms takes the 9th block.
  Run(100);
  ASSERT_EQ(9u, transport_.RecordedCount());
  ASSERT_EQ(0, device_.CpuLoad(load));
  EXPECT_EQ(0, load);  // 100 x 0.00865
  Run(10000);
  ASSERT_EQ(1009u, transport_.RecordedCount());
  ASSERT_EQ(0, device_.CpuLoad(load));
  EXPECT_EQ(9, load);  // 100 x 0.099996
  // A device that stops recording reports no load.
  ASSERT_EQ(0, device_.StopRecording());
  device_.Process(now_ms_ + 2);
  ASSERT_EQ(0, device_.CpuLoad(load));
  EXPECT_EQ(0, load);
}

TEST_F(WaveAudioDeviceEngineTest, DriftIsPlayedMinusRecordedSamples) {
  StartPlayout();
  StartRecording();
  Run(5000);
  int64_t sum = 0;
  for (const auto& block : transport_.Recorded())
    sum += block.clock_drift;
  EXPECT_EQ(0, sum);  // one clock for both directions

  // Input 1000 ppm slower than output: about 48 samples a second.
  const size_t before = transport_.RecordedCount();
  system_.SetInputDriftPpm(-1000);
  Run(10000);
  const auto blocks = transport_.Recorded();
  sum = 0;
  for (size_t i = before; i < blocks.size(); ++i)
    sum += blocks[i].clock_drift;
  EXPECT_GE(sum, 470);
  EXPECT_LE(sum, 490);
}

TEST_F(WaveAudioDeviceEngineTest, TypingIsReportedWithTheBlockItHappenedIn) {
  ScriptedKeys keys({3, 7});
  nyx_os::KeyPressProvider* previous = nyx_os::SetKeyPressProvider(&keys);
  StartRecording();
  Run(110);
  nyx_os::SetKeyPressProvider(previous);
  const auto blocks = transport_.Recorded();
  ASSERT_EQ(10u, blocks.size());
  for (size_t i = 0; i < blocks.size(); ++i)
    EXPECT_EQ(i == 3 || i == 7, blocks[i].key_pressed) << i;
}

TEST_F(WaveAudioDeviceEngineTest, PartlyFilledHeaderIsTakenOnTheFifthPass) {
  StartRecording();
  system_.Advance(5);  // 240 frames into the first header, then a stall
  system_.SetStalled(true);
  for (int pass = 1; pass <= 4; ++pass) {
    now_ms_ += 5;
    device_.Process(now_ms_);
  }
  uint16_t delay = 0;
  EXPECT_EQ(0u, transport_.RecordedCount());
  now_ms_ += 5;
  device_.Process(now_ms_);
  // Taken, not delivered; the device went on in the next header.
  EXPECT_EQ(0u, transport_.RecordedCount());
  EXPECT_EQ(200, system_.QueuedHeaders(system_.OpenHandle(false)));
  ASSERT_EQ(0, device_.RecordingDelay(delay));
  EXPECT_EQ(0, delay);  // all 240 recorded frames were read
  system_.SetStalled(false);
  Run(20);
  const auto blocks = transport_.Recorded();
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ(240, blocks[0].samples[0]);  // the ramp goes on from frame 240
  EXPECT_EQ(480u, blocks[0].n_samples);
}

TEST_F(WaveAudioDeviceEngineTest, CountersWrappingAtTwoToTheSeventeenthKeepFlowing) {
  // 2^17 frames is 2.7 s: both positions wrap three times in 10 s.
  system_.SetCounterWrap(1u << 17);
  StartPlayout();
  StartRecording();
  uint16_t max_play = 0, max_rec = 0;
  for (int s = 0; s < 10; ++s) {
    Run(1000);
    uint16_t delay = 0;
    ASSERT_EQ(0, device_.PlayoutDelay(delay));
    max_play = std::max(max_play, delay);
    ASSERT_EQ(0, device_.RecordingDelay(delay));
    max_rec = std::max(max_rec, delay);
  }
  EXPECT_LE(max_play, 150);
  EXPECT_LE(max_rec, 20);
  // Nothing was lost: every 10 ms of the device clock was played and
  // recorded (the last recording pass, at 9996 ms, saw 999 full blocks).
  EXPECT_EQ(480000u * 2, system_.Played(system_.OpenHandle(true)).size());
  EXPECT_EQ(999u, transport_.RecordedCount());
  EXPECT_FALSE(device_.PlayoutError());
  EXPECT_FALSE(device_.RecordingError());
  EXPECT_FALSE(device_.RecordingWarning());
}

TEST_F(WaveAudioDeviceEngineTest, TimerIsRestartedAfterAFailedWaitAndAfterGaps) {
  rtc::ScopedFakeClock clock;
  auto* timer = new ScriptedTimer({kEventError, kEventTimeout});
  device_.SetTimerForTesting(std::unique_ptr<EventTimerWrapper>(timer));
  ASSERT_EQ(0, device_.SetPlayoutDevice(AudioDeviceModule::kDefaultDevice));
  ASSERT_EQ(0, device_.InitPlayout());
  ASSERT_EQ(0, device_.StartPlayout());
  // A failed wait restarts the timer and runs no pass; a timed-out one
  // runs no pass either.
  EXPECT_TRUE(device_.ThreadPass());
  EXPECT_EQ(1, timer->starts);
  EXPECT_TRUE(device_.ThreadPass());
  EXPECT_FALSE(device_.Playing());
  EXPECT_EQ(1, timer->starts);
  clock.AdvanceMs(2);
  EXPECT_TRUE(device_.ThreadPass());
  EXPECT_TRUE(device_.Playing());

  // Passes 10 ms apart: the sixth late pass restarts the timer, which then
  // gets 20 passes to settle; after the second restart it is left alone
  // until a pass comes on time again.
  const int before = timer->starts;
  for (int i = 0; i < 6; ++i) {
    clock.AdvanceMs(10);
    device_.ThreadPass();
  }
  EXPECT_EQ(before + 1, timer->starts);
  for (int i = 0; i < 26; ++i) {
    clock.AdvanceMs(10);
    device_.ThreadPass();
  }
  EXPECT_EQ(before + 2, timer->starts);
  for (int i = 0; i < 100; ++i) {
    clock.AdvanceMs(10);
    device_.ThreadPass();
  }
  EXPECT_EQ(before + 2, timer->starts);
  clock.AdvanceMs(2);
  device_.ThreadPass();
  for (int i = 0; i < 6; ++i) {
    clock.AdvanceMs(10);
    device_.ThreadPass();
  }
  EXPECT_EQ(before + 3, timer->starts);
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// Without a wave system of its own the device runs on the sound system's
// endpoints: their volume and mute are its mixer controls.
TEST(WaveAudioDeviceOnEndpointsTest, MixerControlsReachTheEndpoints) {
  nyx_os::VirtualAudioSystem sound;
  for (const char* id : {"spk", "headset"}) {
    nyx_os::VirtualAudioSystem::Endpoint e;
    e.direction = nyx_os::AudioDirection::kRender;
    e.id = id;
    e.name = id;
    e.formats = {{48000, 2}};
    sound.AddEndpoint(e);
  }
  nyx_os::VirtualAudioSystem::Endpoint mic;
  mic.direction = nyx_os::AudioDirection::kCapture;
  mic.id = "mic";
  mic.name = "Microphone";
  mic.formats = {{48000, 1}};
  sound.AddEndpoint(mic);
  sound.SetDefault(nyx_os::AudioDirection::kRender,
                   nyx_os::AudioRole::kCommunications, "headset");
  nyx_os::AudioSystem* previous = nyx_os::SetAudioSystem(&sound);
  {
    WaveAudioDevice device(3, false);
    ASSERT_EQ(0, device.Init());
    EXPECT_EQ(2, device.PlayoutDevices());
    ASSERT_EQ(0, device.SetPlayoutDevice(
                     AudioDeviceModule::kDefaultCommunicationDevice));
    ASSERT_EQ(0, device.InitSpeaker());
    uint32_t volume = 0;
    ASSERT_EQ(0, device.MaxSpeakerVolume(volume));
    EXPECT_EQ(65535u, volume);
    ASSERT_EQ(0, device.SetSpeakerVolume(32768));
    ASSERT_EQ(0, device.SetSpeakerMute(true));
    float scalar = 0;
    bool mute = false;
    ASSERT_TRUE(
        sound.GetVolume("headset", nyx_os::AudioDirection::kRender, &scalar));
    EXPECT_NEAR(0.5, scalar, 1e-4);
    ASSERT_TRUE(sound.GetMute("headset", nyx_os::AudioDirection::kRender, &mute));
    EXPECT_TRUE(mute);
    ASSERT_TRUE(sound.GetVolume("spk", nyx_os::AudioDirection::kRender, &scalar));
    EXPECT_EQ(1.0f, scalar);  // the console speaker untouched

    ASSERT_EQ(0, device.SetRecordingDevice(uint16_t{0}));
    ASSERT_EQ(0, device.InitMicrophone());
    ASSERT_EQ(0, device.MaxMicrophoneVolume(volume));
    EXPECT_EQ(65535u, volume);
    sound.Modify("mic", [](nyx_os::VirtualAudioSystem::Endpoint* e) {
      e->volume = 0.25f;
    });
    ASSERT_EQ(0, device.MicrophoneVolume(volume));
    EXPECT_EQ(16384u, volume);
    ASSERT_EQ(0, device.SetMicrophoneMute(true));
    ASSERT_TRUE(sound.GetMute("mic", nyx_os::AudioDirection::kCapture, &mute));
    EXPECT_TRUE(mute);
    bool available = true;
    ASSERT_EQ(0, device.MicrophoneBoostIsAvailable(available));
    EXPECT_FALSE(available);
    ASSERT_EQ(0, device.Terminate());
  }
  nyx_os::SetAudioSystem(previous);
}

}  // namespace
}  // namespace webrtc
