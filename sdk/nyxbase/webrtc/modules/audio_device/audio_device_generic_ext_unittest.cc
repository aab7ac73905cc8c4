#include "webrtc/modules/audio_device/audio_device_generic_ext.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/audio_device/audio_device_impl_ext.h"
#include "webrtc/modules/audio_device/testing/recording_audio_device_generic.h"
#include "webrtc/modules/audio_device/testing/recording_audio_transport.h"
#include "webrtc/system_wrappers/include/clock.h"
#include "webrtc/system_wrappers/include/sleep.h"
#include "webrtc/system_wrappers/include/tick_util.h"

namespace webrtc {
namespace {

using testing::RecordingAudioTransport;

// A platform with two microphones whose recording state follows the calls.
class TwoMicrophonePlatform : public testing::RecordingAudioDeviceGeneric {
 public:
  int16_t RecordingDevices() override { return 2; }
  int32_t InitRecording() override {
    recording_initialized_ = true;
    return 0;
  }
  int32_t StartRecording() override {
    recording_ = true;
    starts_++;
    return 0;
  }
  int32_t StopRecording() override {
    recording_ = false;
    recording_initialized_ = false;
    return 0;
  }
  int32_t RecordingDeviceName(uint16_t index, char* name, char* guid) override {
    snprintf(name, kAdmMaxDeviceNameSize, "mic %d", index);
    snprintf(guid, kAdmMaxGuidSize, "guid %d", index);
    return 0;
  }
  int starts_ = 0;
};

// Waits, bounded, for a condition the capture thread makes true.
bool WaitUntil(const std::function<bool()>& condition) {
  const int64_t end = TickTime::MillisecondTimestamp() + 5000;
  while (!condition()) {
    if (TickTime::MillisecondTimestamp() > end)
      return false;
    SleepMs(1);
  }
  return true;
}

std::vector<uint8_t> Pcm(size_t frames, int channels, int16_t value) {
  std::vector<int16_t> samples(frames * channels, value);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(samples.data());
  return std::vector<uint8_t>(p, p + samples.size() * 2);
}

class AudioDeviceGenericExtTest : public ::testing::Test {
 protected:
  AudioDeviceGenericExtTest()
      : clock_(1000000),
        platform_(new TwoMicrophonePlatform()),
        adm_(AudioDeviceModuleImplExt::CreateForTesting(0, platform_, &clock_)),
        ext_(static_cast<AudioDeviceModuleImplExt*>(adm_)
                 ->ExtDeviceForTesting()) {
    adm_->AddRef();
    adm_->RegisterAudioCallback(&transport_);
    EXPECT_EQ(0, adm_->Init());
  }
  ~AudioDeviceGenericExtTest() override {
    adm_->StopRecording();
    adm_->Release();
  }

  // Selects the application-fed device and starts it; the first block is
  // due at once and delivered (silent) before this returns.
  void StartExternal() {
    ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{2}));
    ASSERT_EQ(0, adm_->InitRecording());
    ASSERT_EQ(0, adm_->StartRecording());
    ASSERT_TRUE(WaitUntil([this] { return transport_.RecordedCount() >= 1; }));
  }

  // Moves the pacing clock by 10 ms and waits for the block it makes due.
  RecordingAudioTransport::RecordedBlock NextBlock() {
    const size_t before = transport_.RecordedCount();
    clock_.AdvanceTimeMilliseconds(10);
    EXPECT_TRUE(WaitUntil([&] { return transport_.RecordedCount() > before; }));
    return transport_.Recorded().back();
  }

  SimulatedClock clock_;
  TwoMicrophonePlatform* platform_;  // owned by the wrapper
  AudioDeviceModule* adm_;
  AudioDeviceGenericExt* ext_;
  RecordingAudioTransport transport_;
};

TEST_F(AudioDeviceGenericExtTest, ListsTheFakeDeviceAfterThePlatformOnes) {
  EXPECT_EQ(3, adm_->RecordingDevices());
  char name[kAdmMaxDeviceNameSize];
  char guid[kAdmMaxGuidSize];
  ASSERT_EQ(0, adm_->RecordingDeviceName(2, name, guid));
  EXPECT_STREQ("fake_audio_device", name);
  EXPECT_STREQ("fake_audio_device_unique_id", guid);
  ASSERT_EQ(0, adm_->RecordingDeviceName(1, name, guid));
  EXPECT_STREQ("mic 1", name);

  ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{2}));
  ASSERT_EQ(0, adm_->CurrentRecordingDeviceName(name, guid));
  EXPECT_STREQ("fake_audio_device", name);
}

TEST_F(AudioDeviceGenericExtTest, ExternalDeviceAnswersForTheMicrophone) {
  ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{2}));
  uint32_t volume = 0;
  EXPECT_EQ(0, adm_->MicrophoneVolume(&volume));
  EXPECT_EQ(255u, volume);
  EXPECT_EQ(0, adm_->SetMicrophoneVolume(100));
  EXPECT_EQ(0, adm_->MicrophoneVolume(&volume));
  EXPECT_EQ(100u, volume);
  bool available = true;
  EXPECT_EQ(0, adm_->MicrophoneVolumeIsAvailable(&available));
  EXPECT_FALSE(available);
  EXPECT_EQ(0, adm_->MaxMicrophoneVolume(&volume));
  EXPECT_EQ(255u, volume);
  bool stereo = false;
  EXPECT_EQ(0, adm_->StereoRecording(&stereo));
  EXPECT_TRUE(stereo);
  EXPECT_TRUE(adm_->AGC());
  EXPECT_EQ(0, adm_->SetMicrophoneMute(true));
  bool muted = false;
  EXPECT_EQ(0, adm_->MicrophoneMute(&muted));
  EXPECT_TRUE(muted);
  uint16_t delay = 9;
  EXPECT_EQ(0, adm_->RecordingDelay(&delay));
  EXPECT_EQ(0, delay);
}

TEST_F(AudioDeviceGenericExtTest, InitRecordingTwiceFailsTheSecondTime) {
  ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{2}));
  EXPECT_EQ(0, adm_->InitRecording());
  EXPECT_TRUE(adm_->RecordingIsInitialized());
  EXPECT_EQ(-1, adm_->InitRecording());
}

TEST_F(AudioDeviceGenericExtTest, PushesOutsideTheRunningStateAreRefused) {
  const std::vector<uint8_t> pcm = Pcm(441, 1, 1);
  EXPECT_EQ(-1, adm_->InputExternalAudio(44100, 1, pcm.data(), pcm.size()));
  ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{2}));
  ASSERT_EQ(0, adm_->InitRecording());
  EXPECT_EQ(-1, adm_->InputExternalAudio(44100, 1, pcm.data(), pcm.size()));
  EXPECT_EQ(-1, adm_->InputExternalEncodedAudio(0, 100, 44100, 1024, 2,
                                                pcm.data(), 10));
}

TEST_F(AudioDeviceGenericExtTest, RefusesFormatsWhoseBlockDoesNotFit) {
  StartExternal();
  struct Case {
    int32_t rate;
    int32_t channels;
    int32_t result;
  } cases[] = {
      {0, 2, -1},     {-48000, 2, -1}, {48000, 0, -1}, {48000, -2, -1},
      {96000, 3, -1}, {192000, 2, -1}, {96000, 2, 0},  {8000, 1, 0},
  };
  const std::vector<uint8_t> pcm = Pcm(10, 2, 1);
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, adm_->InputExternalAudio(c.rate, c.channels, pcm.data(),
                                                 pcm.size()))
        << c.rate << "/" << c.channels;
    EXPECT_EQ(c.result,
              adm_->InputExternalEncodedAudio(0, 100, c.rate, 1024, c.channels,
                                              pcm.data(), pcm.size()))
        << c.rate << "/" << c.channels;
  }
  EXPECT_EQ(-1, adm_->InputExternalAudio(48000, 2, nullptr, 100));
}

TEST_F(AudioDeviceGenericExtTest,
       PacesPushedPcmInto10msBlocksWithSilenceOnUnderrun) {
  StartExternal();
  EXPECT_EQ(0, transport_.Recorded()[0].samples[0]);
  // 20 ms of 48 kHz stereo: two blocks of 1920 bytes.
  const std::vector<uint8_t> pcm = Pcm(960, 2, 1000);
  ASSERT_EQ(0, adm_->InputExternalAudio(48000, 2, pcm.data(), pcm.size()));
  for (int i = 0; i < 2; ++i) {
    const auto block = NextBlock();
    EXPECT_EQ(480u, block.n_samples);
    EXPECT_EQ(2, block.channels);
    EXPECT_EQ(48000u, block.sample_rate);
    EXPECT_EQ(960u, block.samples.size());
    EXPECT_EQ(1000, block.samples[0]);
    EXPECT_EQ(1000, block.samples[959]);
  }
  // Nothing more pushed: silent blocks at the same pace.
  const auto silent = NextBlock();
  EXPECT_EQ(480u, silent.n_samples);
  EXPECT_EQ(0, silent.samples[0]);
  // No block before its time.
  const size_t count = transport_.RecordedCount();
  SleepMs(20);
  EXPECT_EQ(count, transport_.RecordedCount());
}

TEST_F(AudioDeviceGenericExtTest,
       AShortRingYieldsSilenceAndDropsThePartialAudio) {
  StartExternal();
  const std::vector<uint8_t> five_ms = Pcm(240, 2, 7);
  ASSERT_EQ(0,
            adm_->InputExternalAudio(48000, 2, five_ms.data(), five_ms.size()));
  EXPECT_EQ(0, NextBlock().samples[0]);
  const std::vector<uint8_t> ten_ms = Pcm(480, 2, 9);
  ASSERT_EQ(0,
            adm_->InputExternalAudio(48000, 2, ten_ms.data(), ten_ms.size()));
  const auto block = NextBlock();
  EXPECT_EQ(9, block.samples[0]);
  EXPECT_EQ(9, block.samples[959]);
}

TEST_F(AudioDeviceGenericExtTest,
       AFormatChangeSwitchesTheBufferAndFlushesTheRing) {
  StartExternal();
  const std::vector<uint8_t> stereo = Pcm(960, 2, 1000);
  ASSERT_EQ(0,
            adm_->InputExternalAudio(48000, 2, stereo.data(), stereo.size()));
  const std::vector<uint8_t> mono = Pcm(80, 1, 5);
  ASSERT_EQ(0, adm_->InputExternalAudio(16000, 1, mono.data(), mono.size()));
  uint32_t rate = 0;
  ASSERT_EQ(0, adm_->RecordingSampleRate(&rate));
  EXPECT_EQ(16000u, rate);
  // 5 ms of the new format is all there is: the stereo audio is gone.
  const auto block = NextBlock();
  EXPECT_EQ(160u, block.n_samples);
  EXPECT_EQ(1, block.channels);
  EXPECT_EQ(0, block.samples[0]);
  const std::vector<uint8_t> full = Pcm(160, 1, 6);
  ASSERT_EQ(0, adm_->InputExternalAudio(16000, 1, full.data(), full.size()));
  EXPECT_EQ(6, NextBlock().samples[159]);
}

// Holds the first encoded delivery until released, so that pushes pile up
// in the queue meanwhile.
class BlockingTransport : public RecordingAudioTransport {
 public:
  int DeliverEncodedData(const uint8_t* payload,
                         size_t length,
                         int payload_type,
                         int sample_rate,
                         int channels,
                         int samples_per_channel) override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      entered_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return released_; });
    }
    return RecordingAudioTransport::DeliverEncodedData(
        payload, length, payload_type, sample_rate, channels,
        samples_per_channel);
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return entered_; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool entered_ = false;
  bool released_ = false;
};

TEST_F(AudioDeviceGenericExtTest, EncodedFramesGoToTheTransportNewest24Kept) {
  BlockingTransport blocking;
  adm_->RegisterAudioCallback(&blocking);
  ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{2}));
  ASSERT_EQ(0, adm_->InitRecording());
  ASSERT_EQ(0, adm_->StartRecording());
  for (uint8_t i = 0; i <= 30; ++i) {
    const uint8_t payload[3] = {i, 0xAA, 0xBB};
    ASSERT_EQ(0, adm_->InputExternalEncodedAudio(i, 100, 44100, 1024, 2,
                                                 payload, sizeof(payload)));
    if (i == 0) {
      // The thread's first pass may have made a PCM block and set the next
      // pass 10 ms later.
      clock_.AdvanceTimeMilliseconds(10);
      blocking.WaitEntered();
    }
  }
  EXPECT_EQ(24u, ext_->QueuedFramesForTesting());
  blocking.Release();
  ASSERT_TRUE(WaitUntil([&] { return blocking.Encoded().size() == 25; }));
  const auto frames = blocking.Encoded();
  EXPECT_EQ(0, frames[0].payload[0]);
  for (size_t k = 1; k < frames.size(); ++k)
    EXPECT_EQ(6 + k, frames[k].payload[0]) << k;
  EXPECT_EQ(100, frames[1].payload_type);
  EXPECT_EQ(44100, frames[1].sample_rate);
  EXPECT_EQ(2, frames[1].channels);
  EXPECT_EQ(1024, frames[1].samples_per_channel);
  EXPECT_EQ(3u, frames[1].payload.size());
  adm_->StopRecording();
  adm_->RegisterAudioCallback(nullptr);
}

TEST_F(AudioDeviceGenericExtTest,
       AnEncodedFramePushedAfterABlockOfSoundGoesOutAtOnce) {
  // A block of sound went out; the next one is 10 ms away on a clock that
  // does not move.
  StartExternal();
  const uint8_t payload[3] = {1, 2, 3};
  ASSERT_EQ(0, adm_->InputExternalEncodedAudio(0, 100, 44100, 1024, 2, payload,
                                               sizeof(payload)));
  EXPECT_TRUE(WaitUntil([&] { return transport_.Encoded().size() == 1; }));
}

TEST_F(AudioDeviceGenericExtTest,
       SwitchingDevicesRestartsRecordingWithANewThread) {
  ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{0}));
  ASSERT_EQ(0, adm_->InitRecording());
  ASSERT_EQ(0, adm_->StartRecording());
  EXPECT_TRUE(platform_->recording_);
  // To the fake device: the platform stops, external recording starts.
  ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{2}));
  EXPECT_FALSE(platform_->recording_);
  EXPECT_TRUE(adm_->Recording());
  const std::string first = ext_->CaptureThreadNameForTesting();
  ASSERT_EQ(0u, first.find("webrtc_audio_module_capture_thread"));
  const int n =
      std::stoi(first.substr(strlen("webrtc_audio_module_capture_thread")));
  EXPECT_GE(n, 1);
  // Back to a platform microphone and again to the fake one: the next
  // thread's number is one higher.
  ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{1}));
  EXPECT_TRUE(platform_->recording_);
  EXPECT_TRUE(adm_->Recording());
  ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{2}));
  EXPECT_EQ("webrtc_audio_module_capture_thread" + std::to_string(n + 1),
            ext_->CaptureThreadNameForTesting());
  // Selecting the running device again changes nothing.
  ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{2}));
  EXPECT_EQ("webrtc_audio_module_capture_thread" + std::to_string(n + 1),
            ext_->CaptureThreadNameForTesting());
}

TEST_F(AudioDeviceGenericExtTest, MixingIsRefusedOnTheFakeDevice) {
  ASSERT_EQ(0, adm_->SetRecordingDevice(uint16_t{2}));
  EXPECT_FALSE(adm_->MixSpeakerWithMicrophone(true, true));
  // The platform microphone was started for the mix all the same.
  EXPECT_TRUE(platform_->recording_);
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// The application pushes PCM and AAC from two threads while the capture
// thread consumes and the engine's thread switches devices: checked under
// ThreadSanitizer.
TEST_F(AudioDeviceGenericExtTest,
       PushersRaceTheCaptureThreadAndDeviceSwitches) {
  StartExternal();
  std::atomic<bool> done(false);
  std::thread pcm([&] {
    const std::vector<uint8_t> block = Pcm(480, 2, 3);
    while (!done)
      adm_->InputExternalAudio(48000, 2, block.data(), block.size());
  });
  std::thread aac([&] {
    const uint8_t frame[4] = {1, 2, 3, 4};
    while (!done)
      adm_->InputExternalEncodedAudio(0, 100, 48000, 1024, 2, frame,
                                      sizeof(frame));
  });
  for (int i = 0; i < 20; ++i) {
    clock_.AdvanceTimeMilliseconds(10);
    adm_->SetRecordingDevice(static_cast<uint16_t>(i % 2 == 0 ? 0 : 2));
  }
  done = true;
  pcm.join();
  aac.join();
}

}  // namespace
}  // namespace webrtc
