#include "webrtc/modules/audio_device/win/core_audio_device.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_audio_system.h"
#include "webrtc/modules/audio_device/audio_device_buffer.h"
#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_device/testing/audio_device_observer_spy.h"
#include "webrtc/modules/audio_device/testing/recording_audio_transport.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/sleep.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace {

using nyx_os::AudioDirection;
using nyx_os::AudioFormat;
using nyx_os::VirtualAudioSystem;
using testing::AudioDeviceObserverSpy;
using testing::RecordingAudioTransport;

bool WaitUntil(const std::function<bool()>& condition) {
  const int64_t end = TickTime::MillisecondTimestamp() + 5000;
  while (!condition()) {
    if (TickTime::MillisecondTimestamp() > end)
      return false;
    SleepMs(1);
  }
  return true;
}

VirtualAudioSystem::Endpoint Endpoint(AudioDirection direction,
                                      const std::string& id,
                                      std::vector<AudioFormat> formats) {
  VirtualAudioSystem::Endpoint e;
  e.direction = direction;
  e.id = id;
  e.name = id + " friendly";
  e.formats = std::move(formats);
  return e;
}

// A virtual system installed for the test's lifetime with one speaker and
// one microphone, and a module over the Core Audio device.
class CoreAudioDeviceTest : public ::testing::Test {
 protected:
  CoreAudioDeviceTest() {
    previous_ = nyx_os::SetAudioSystem(&system_);
    auto speaker = Endpoint(AudioDirection::kRender, "spk", {{48000, 2}});
    speaker.latency_ms = 5;
    speaker.loopback_format = {48000, 2};
    system_.AddEndpoint(speaker);
    auto mic = Endpoint(AudioDirection::kCapture, "mic", {{16000, 1}});
    mic.source = VirtualAudioSystem::Constant(1000);
    system_.AddEndpoint(mic);
  }
  ~CoreAudioDeviceTest() override {
    if (adm_) {
      adm_->StopRecording();
      adm_->StopPlayout();
      adm_->Terminate();
      adm_->Release();
    }
    nyx_os::SetAudioSystem(previous_);
  }

  void CreateModule() {
    adm_ =
        AudioDeviceModuleImpl::Create(5, AudioDeviceModule::kWindowsCoreAudio);
    ASSERT_TRUE(adm_);
    adm_->AddRef();
    adm_->RegisterAudioCallback(&transport_);
    ASSERT_EQ(0, adm_->Init());
  }

  void StartRecording() {
    ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{0}));
    ASSERT_EQ(0, adm_->InitRecording());
    ASSERT_EQ(0, adm_->StartRecording());
  }

  // Advances device time by |ms| and waits until |blocks| recorded blocks
  // arrived in all.
  void AdvanceAndWaitForBlocks(int ms, size_t blocks) {
    for (int i = 0; i < ms; i += 10) {
      const size_t expected = std::min(blocks, transport_.RecordedCount() + 1);
      system_.Advance(10);
      ASSERT_TRUE(
          WaitUntil([&] { return transport_.RecordedCount() >= expected; }));
    }
    ASSERT_TRUE(
        WaitUntil([&] { return transport_.RecordedCount() >= blocks; }));
  }

  // Advances 10 ms at a time, each time until the capture thread has read
  // the microphone's frames; blocks may be dropped on the way.
  void AdvanceDraining(int ms) {
    for (int i = 0; i < ms; i += 10) {
      system_.Advance(10);
      ASSERT_TRUE(WaitUntil([&] { return system_.QueuedFrames("mic") == 0; }));
    }
  }

  VirtualAudioSystem system_;
  nyx_os::AudioSystem* previous_ = nullptr;
  AudioDeviceModule* adm_ = nullptr;
  RecordingAudioTransport transport_;
};

TEST_F(CoreAudioDeviceTest, ModuleReportsTheCoreAudioLayerAndItsEndpoints) {
  CreateModule();
  AudioDeviceModule::AudioLayer layer = AudioDeviceModule::kDummyAudio;
  ASSERT_EQ(0, adm_->ActiveAudioLayer(&layer));
  EXPECT_EQ(AudioDeviceModule::kWindowsCoreAudio, layer);
  EXPECT_EQ(1, adm_->PlayoutDevices());
  EXPECT_EQ(1, adm_->RecordingDevices());
  char name[kAdmMaxDeviceNameSize];
  char guid[kAdmMaxGuidSize];
  ASSERT_EQ(0, adm_->PlayoutDeviceName(0, name, guid));
  EXPECT_STREQ("spk friendly", name);
  EXPECT_STREQ("spk", guid);
  EXPECT_EQ(-1, adm_->PlayoutDeviceName(1, name, guid));
}

TEST_F(CoreAudioDeviceTest, IndexMinusOneNamesTheDefaultEndpointOfTheRole) {
  system_.AddEndpoint(
      Endpoint(AudioDirection::kRender, "headset", {{16000, 1}}));
  system_.SetDefault(AudioDirection::kRender,
                     nyx_os::AudioRole::kCommunications, "headset");
  CoreAudioDevice device(1);
  device.Init();
  char name[kAdmMaxDeviceNameSize];
  char guid[kAdmMaxGuidSize];
  ASSERT_EQ(0, device.PlayoutDeviceName(0xFFFF, name, guid));
  EXPECT_STREQ("spk", guid);
  ASSERT_EQ(0, device.SetPlayoutDevice(
                   AudioDeviceModule::kDefaultCommunicationDevice));
  ASSERT_EQ(0, device.PlayoutDeviceName(0xFFFF, name, guid));
  EXPECT_STREQ("headset", guid);
}

TEST_F(CoreAudioDeviceTest, FormatWalkTakesTheFirstRateThenChannelPreference) {
  struct Case {
    std::vector<AudioFormat> formats;
    bool stereo;
    AudioFormat expected;
    int buffer_frames;
  } cases[] = {
      {{{44100, 2}}, true, {44100, 2}, 1323},  // 30 ms at 44.1 kHz
      {{{48000, 1}, {44100, 2}}, false, {48000, 1}, 960},
      {{{48000, 1}, {44100, 2}}, true, {48000, 1}, 960},
      {{{48000, 2}, {48000, 1}}, false, {48000, 1}, 960},
      {{{48000, 2}, {48000, 1}}, true, {48000, 2}, 960},
      {{{8000, 1}, {96000, 2}, {16000, 2}}, true, {16000, 2}, 320},
      {{{32000, 2}, {8000, 1}}, false, {32000, 2}, 640},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "out" + std::to_string(n++);
    system_.AddEndpoint(Endpoint(AudioDirection::kRender, id, c.formats));
    CoreAudioDevice device(1);
    AudioDeviceBuffer buffer;
    device.AttachAudioBuffer(&buffer);
    device.Init();
    const int16_t index = device.PlayoutDevices() - 1;
    ASSERT_EQ(0, device.SetPlayoutDevice(static_cast<uint16_t>(index)));
    device.SetStereoPlayout(c.stereo);
    ASSERT_EQ(0, device.InitPlayout()) << id;
    EXPECT_EQ(static_cast<uint32_t>(c.expected.sample_rate),
              buffer.PlayoutSampleRate())
        << id;
    EXPECT_EQ(c.expected.channels, buffer.PlayoutChannels()) << id;
  }
  // No acceptable format: the endpoint cannot play.
  system_.AddEndpoint(Endpoint(AudioDirection::kRender, "odd", {{22050, 2}}));
  CoreAudioDevice device(1);
  device.Init();
  ASSERT_EQ(0, device.SetPlayoutDevice(
                   static_cast<uint16_t>(device.PlayoutDevices() - 1)));
  bool available = true;
  EXPECT_EQ(0, device.PlayoutIsAvailable(available));
  EXPECT_FALSE(available);
}

TEST_F(CoreAudioDeviceTest, CaptureDeliversOneBlockPer10msOfDeviceTime) {
  CreateModule();
  StartRecording();
  EXPECT_TRUE(adm_->Recording());
  AdvanceAndWaitForBlocks(100, 10);
  const auto blocks = transport_.Recorded();
  ASSERT_EQ(10u, blocks.size());
  EXPECT_EQ(160u, blocks[0].n_samples);
  EXPECT_EQ(16000u, blocks[0].sample_rate);
  EXPECT_EQ(1000, blocks[9].samples[159]);
  EXPECT_EQ(0, adm_->StopRecording());
  EXPECT_FALSE(adm_->Recording());
}

TEST_F(CoreAudioDeviceTest, RenderStartsOnSilenceAndPlaysTheTransportsAudio) {
  CreateModule();
  transport_.SetPlayoutAnswer(1234, -1);
  ASSERT_EQ(0, adm_->InitPlayout());
  ASSERT_EQ(0, adm_->StartPlayout());
  // Latency 5 + period 10 + 10 ms per block in the 20 ms buffer.
  uint16_t delay = 0;
  ASSERT_EQ(0, adm_->PlayoutDelay(&delay));
  EXPECT_EQ(35, delay);
  // Each 10 ms played makes room for one block, which the thread fetches.
  for (int i = 1; i <= 4; ++i) {
    system_.Advance(10);
    ASSERT_TRUE(WaitUntil([&] { return transport_.PlayoutRequests() >= i; }));
  }
  ASSERT_EQ(40u * 48 * 2, system_.Rendered("spk").size());
  const std::vector<int16_t> rendered = system_.Rendered("spk");
  EXPECT_EQ(0, rendered[0]);
  EXPECT_EQ(0, rendered[960 * 2 - 1]);
  EXPECT_EQ(1234, rendered[960 * 2]);
  EXPECT_EQ(0, adm_->StopPlayout());
  EXPECT_EQ(0, system_.OpenStreams());
}

// A device of the test's own on a simulated clock, delivering to
// |transport| through its own buffer.
struct ClockedDevice {
  explicit ClockedDevice(AudioTransport* transport) {
    device.AttachAudioBuffer(&buffer);
    buffer.RegisterAudioCallback(transport);
  }
  SimulatedClock clock{1000000};
  AudioDeviceBuffer buffer;
  CoreAudioDevice device{0, &clock};
};

// A speaker that keeps nothing it is given (ALSA's null PCM) is always
// ready; the render thread then asks for one block per 10 ms of the clock,
// not as fast as it can run.
TEST_F(CoreAudioDeviceTest, ASpeakerThatKeepsNothingIsPacedByTheClock) {
  auto null_speaker = Endpoint(AudioDirection::kRender, "null", {{48000, 2}});
  null_speaker.unpaced = true;
  system_.AddEndpoint(null_speaker);
  ClockedDevice clocked(&transport_);
  SimulatedClock& clock = clocked.clock;
  CoreAudioDevice& device = clocked.device;
  transport_.SetPlayoutAnswer(77, -1);
  ASSERT_EQ(0, device.Init());
  ASSERT_EQ(0, device.SetPlayoutDevice(uint16_t{1}));
  ASSERT_EQ(0, device.InitPlayout());
  ASSERT_EQ(0, device.StartPlayout());
  // Block i is due after 10 (i - 1) ms, and block i + 1 only 10 ms later:
  // each step finds exactly i.
  ASSERT_TRUE(WaitUntil([&] { return transport_.PlayoutRequests() >= 1; }));
  EXPECT_EQ(1, transport_.PlayoutRequests());
  for (int i = 2; i <= 30; ++i) {
    clock.AdvanceTimeMilliseconds(10);
    ASSERT_TRUE(WaitUntil([&] { return transport_.PlayoutRequests() >= i; }));
    ASSERT_EQ(i, transport_.PlayoutRequests());
  }
  EXPECT_EQ(30, transport_.PlayoutRequests());
  EXPECT_EQ(0, device.StopPlayout());
  EXPECT_EQ(30, transport_.PlayoutRequests());
  // The buffer's silence, then the thirty blocks.
  const std::vector<int16_t> rendered = system_.Rendered("null");
  ASSERT_EQ(0u, rendered.size() % 960);
  EXPECT_EQ(30u, rendered.size() / 960 - 2);
  EXPECT_EQ(77, rendered.back());
  device.Terminate();
}

// A microphone that always has a full buffer ready (ALSA's null PCM) gives
// its first buffer at once and then one block per 10 ms of the clock.
TEST_F(CoreAudioDeviceTest, AMicrophoneAlwaysReadyIsPacedByTheClock) {
  auto null_mic = Endpoint(AudioDirection::kCapture, "null", {{16000, 1}});
  null_mic.unpaced = true;
  null_mic.source = VirtualAudioSystem::Constant(5);
  system_.AddEndpoint(null_mic);
  ClockedDevice clocked(&transport_);
  SimulatedClock& clock = clocked.clock;
  CoreAudioDevice& device = clocked.device;
  ASSERT_EQ(0, device.Init());
  ASSERT_EQ(0, device.SetRecordingDevice(uint16_t{1}));
  ASSERT_EQ(0, device.InitRecording());
  ASSERT_EQ(0, device.StartRecording());
  // The 20 ms buffer: two blocks, the next one due 20 ms on.
  ASSERT_TRUE(WaitUntil([&] { return transport_.RecordedCount() >= 2; }));
  EXPECT_EQ(2u, transport_.RecordedCount());
  for (size_t k = 1; k <= 30; ++k) {
    clock.AdvanceTimeMilliseconds(10);
    ASSERT_TRUE(WaitUntil([&] { return transport_.RecordedCount() >= k + 1; }));
    ASSERT_EQ(k + 1, transport_.RecordedCount());
  }
  EXPECT_EQ(0, device.StopRecording());
  const auto blocks = transport_.Recorded();
  EXPECT_EQ(31u, blocks.size());
  EXPECT_EQ(160u, blocks.back().n_samples);
  EXPECT_EQ(5, blocks.back().samples[159]);
  device.Terminate();
}

TEST_F(CoreAudioDeviceTest, AStalledMicrophoneRaisesOneRecordingError) {
  CreateModule();
  AudioDeviceObserverSpy spy;
  adm_->RegisterEventObserver(&spy);
  StartRecording();
  AdvanceAndWaitForBlocks(10, 1);
  system_.Modify("mic",
                 [](VirtualAudioSystem::Endpoint* e) { e->stalled = true; });
  system_.Advance(499);
  SleepMs(5);
  adm_->Process();
  EXPECT_TRUE(spy.Errors().empty());
  system_.Advance(1);
  ASSERT_TRUE(WaitUntil([&] {
    adm_->Process();
    return !spy.Errors().empty();
  }));
  adm_->Process();
  EXPECT_EQ(std::vector<int>{AudioDeviceObserver::kRecordingError},
            spy.Errors());
}

TEST_F(CoreAudioDeviceTest, VolumeUsesThe255ScaleWithItsRounding) {
  struct Case {
    float scalar;
    uint32_t volume;
  } cases[] = {{0.0f, 0},    {1.0f, 255}, {0.5f, 128}, {0.3f, 77},
               {0.298f, 76}, {0.2f, 51},  {0.001f, 0}, {0.002f, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(c.volume, CoreAudioDevice::ScalarToVolume(c.scalar)) << c.scalar;

  CreateModule();
  EXPECT_EQ(-1, adm_->SetMicrophoneVolume(128));  // microphone not initialised
  ASSERT_EQ(0, adm_->InitMicrophone());
  EXPECT_EQ(-1, adm_->SetMicrophoneVolume(256));
  ASSERT_EQ(0, adm_->SetMicrophoneVolume(128));
  uint32_t volume = 0;
  ASSERT_EQ(0, adm_->MicrophoneVolume(&volume));
  EXPECT_EQ(128u, volume);
  ASSERT_EQ(0, adm_->InitSpeaker());
  ASSERT_EQ(0, adm_->SetSpeakerMute(true));
  bool mute = false;
  ASSERT_EQ(0, adm_->SpeakerMute(&mute));
  EXPECT_TRUE(mute);
}

TEST_F(CoreAudioDeviceTest, GainControlSeesTheMicrophoneLevelEachSecond) {
  system_.Modify("mic",
                 [](VirtualAudioSystem::Endpoint* e) { e->volume = 0.5f; });
  CreateModule();
  ASSERT_EQ(0, adm_->SetAGC(true));
  StartRecording();
  AdvanceAndWaitForBlocks(10, 1);
  EXPECT_EQ(128u, transport_.Recorded()[0].mic_level);
  system_.Modify("mic",
                 [](VirtualAudioSystem::Endpoint* e) { e->volume = 0.2f; });
  AdvanceAndWaitForBlocks(990, 100);
  EXPECT_EQ(128u, transport_.Recorded()[99].mic_level);
  AdvanceAndWaitForBlocks(10, 101);
  EXPECT_EQ(51u, transport_.Recorded()[100].mic_level);
}

TEST(CoreAudioMixTest, MixesOrReplacesWithChannelConversionAndSaturation) {
  const int16_t mic_mono[2] = {1000, 30000};
  const int16_t spk_stereo[4] = {3000, 1000, 10000, 6000};
  int16_t out[4];
  CoreAudioDevice::BuildMixedBlock(mic_mono, 1, spk_stereo, 2, 2, true, out);
  EXPECT_EQ(3000, out[0]);   // 1000 + (3000 + 1000) / 2
  EXPECT_EQ(32767, out[1]);  // 30000 + 8000 saturates

  const int16_t mic_stereo[4] = {100, 200, -30000, -30000};
  const int16_t spk_mono[2] = {50, -5000};
  CoreAudioDevice::BuildMixedBlock(mic_stereo, 2, spk_mono, 1, 2, true, out);
  EXPECT_EQ(150, out[0]);
  EXPECT_EQ(250, out[1]);
  EXPECT_EQ(-32768, out[2]);
  CoreAudioDevice::BuildMixedBlock(mic_stereo, 2, spk_mono, 1, 2, false, out);
  EXPECT_EQ(50, out[0]);
  EXPECT_EQ(50, out[1]);
}

TEST_F(CoreAudioDeviceTest, MixedSpeakerIsResampledAndAddedToTheMicrophone) {
  system_.Modify("spk", [](VirtualAudioSystem::Endpoint* e) {
    e->loopback_source = [](int64_t, int channel) -> int16_t {
      return channel == 0 ? 3000 : 1000;
    };
  });
  CreateModule();
  StartRecording();
  ASSERT_TRUE(adm_->MixSpeakerWithMicrophone(true, true));
  AdvanceAndWaitForBlocks(200, 15);
  const auto mixed = transport_.Recorded().back();
  // 1000 from the microphone and the speaker's pair averaged to 2000, once
  // the resampler has settled.
  EXPECT_NEAR(3000, mixed.samples[80], 3);

  ASSERT_TRUE(adm_->MixSpeakerWithMicrophone(false, false));
  const size_t before = transport_.RecordedCount();
  AdvanceAndWaitForBlocks(30, before + 3);
  // Neither speaker nor microphone: silence.
  EXPECT_EQ(0, transport_.Recorded().back().samples[80]);
}

TEST_F(CoreAudioDeviceTest, ReplacingTheMicrophoneDeliversTheDownmixedSpeaker) {
  system_.Modify("spk", [](VirtualAudioSystem::Endpoint* e) {
    e->loopback_source = [](int64_t, int channel) -> int16_t {
      return channel == 0 ? 3000 : 1000;
    };
  });
  CreateModule();
  StartRecording();
  ASSERT_TRUE(adm_->MixSpeakerWithMicrophone(true, false));
  // Without a staged speaker block the first microphone block is dropped.
  AdvanceDraining(200);
  ASSERT_TRUE(WaitUntil([&] { return transport_.RecordedCount() >= 15; }));
  EXPECT_NEAR(2000, transport_.Recorded().back().samples[80], 3);
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// Start and stop on one thread while the process thread's Process and a
// second thread's queries run: checked under ThreadSanitizer.
TEST_F(CoreAudioDeviceTest, StartStopRacesProcessAndQueries) {
  CreateModule();
  std::atomic<bool> done(false);
  std::thread process([&] {
    while (!done) {
      adm_->Process();
      uint16_t delay = 0;
      adm_->RecordingDelay(&delay);
      adm_->PlayoutDelay(&delay);
      adm_->Recording();
      system_.Advance(1);
    }
  });
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(0, adm_->InitRecording());
    ASSERT_EQ(0, adm_->StartRecording());
    ASSERT_EQ(0, adm_->InitPlayout());
    ASSERT_EQ(0, adm_->StartPlayout());
    EXPECT_EQ(0, adm_->StopPlayout());
    EXPECT_EQ(0, adm_->StopRecording());
  }
  done = true;
  process.join();
}

TEST_F(CoreAudioDeviceTest, RecordingDelayCountsLatencyAndStagedBlocks) {
  // Each block's delay: the stream's latency, plus 10 ms per block staged
  // with it, less the 10 ms of the block itself.
  system_.Modify("mic", [](VirtualAudioSystem::Endpoint* e) {
    e->latency_ms = 30;
  });
  CreateModule();
  StartRecording();
  AdvanceAndWaitForBlocks(10, 1);
  // Two blocks (the stream's whole 20 ms buffer) arrive at once: staged 2,
  // then 1.
  system_.Advance(20);
  ASSERT_TRUE(WaitUntil([&] { return transport_.RecordedCount() >= 3; }));
  const auto blocks = transport_.Recorded();
  ASSERT_EQ(3u, blocks.size());
  EXPECT_EQ(30u, blocks[0].total_delay_ms);
  EXPECT_EQ(40u, blocks[1].total_delay_ms);
  EXPECT_EQ(30u, blocks[2].total_delay_ms);
  uint16_t delay = 0;
  ASSERT_EQ(0, adm_->RecordingDelay(&delay));
  EXPECT_EQ(20, delay);  // what is left after the last block went out
}

TEST_F(CoreAudioDeviceTest, AStreamThatNeverStartsFailsTheStartCall) {
  // The driver hangs in its start: the call gives up after its bound of
  // 1000 ms (real time: the device waits on its own event), and a later
  // stop still joins the thread once the driver returns.
  system_.Modify("spk", [](VirtualAudioSystem::Endpoint* e) {
    e->start_held = true;
  });
  CreateModule();
  ASSERT_EQ(0, adm_->InitPlayout());
  EXPECT_EQ(-1, adm_->StartPlayout());
  EXPECT_FALSE(adm_->Playing());
  system_.Modify("spk", [](VirtualAudioSystem::Endpoint* e) {
    e->start_held = false;
  });
  EXPECT_EQ(0, adm_->StopPlayout());
  EXPECT_FALSE(adm_->PlayoutIsInitialized());
  EXPECT_EQ(0, system_.OpenStreams());
}

TEST_F(CoreAudioDeviceTest, LoopbackThreadDrainsTheSpeakerUntilMixingStarts) {
  system_.Modify("spk", [](VirtualAudioSystem::Endpoint* e) {
    e->loopback_source = VirtualAudioSystem::Constant(500);
  });
  CreateModule();
  bool available = false;
  ASSERT_EQ(0, adm_->LoopbackRecordingIsAvailable(&available));
  EXPECT_TRUE(available);
  EXPECT_FALSE(adm_->LoopbackRecordingIsInitialized());
  ASSERT_EQ(0, adm_->InitLoopbackRecording());
  ASSERT_EQ(0, adm_->StartLoopbackRecording());
  EXPECT_TRUE(adm_->LoopbackRecording());
  // Every 10 ms the speaker plays back, and the thread throws it away.
  for (int i = 0; i < 5; ++i) {
    system_.Advance(10);
    ASSERT_TRUE(
        WaitUntil([&] { return system_.QueuedLoopbackFrames("spk") == 0; }))
        << i;
  }
  // Mixing takes the packets over: they now wait for the capture thread.
  StartRecording();
  ASSERT_TRUE(adm_->MixSpeakerWithMicrophone(true, true));
  AdvanceAndWaitForBlocks(100, 8);
  EXPECT_EQ(1500, transport_.Recorded().back().samples[80]);
  ASSERT_TRUE(adm_->MixSpeakerWithMicrophone(false, true));
  EXPECT_EQ(0, adm_->StopRecording());
  EXPECT_EQ(0, adm_->StopLoopbackRecording());
  EXPECT_FALSE(adm_->LoopbackRecording());
  EXPECT_FALSE(adm_->LoopbackRecordingIsInitialized());
}

}  // namespace
}  // namespace webrtc
