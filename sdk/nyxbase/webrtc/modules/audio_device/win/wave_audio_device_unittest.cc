#include "webrtc/modules/audio_device/win/wave_audio_device.h"

#include "gtest/gtest.h"
#include "nyx_os/virtual_wave_audio.h"
#include "webrtc/modules/audio_device/audio_device_buffer.h"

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
