// The hardware, volume and file interfaces against a scripted device
// module: which device steps an operation takes, and how the engine's
// 0..255 volume scale meets the device's.

#include <stdio.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/voice/include/voe_file.h"
#include "webrtc/voice/include/voe_hardware.h"
#include "webrtc/voice/include/voe_volume_control.h"
#include "webrtc/voice/testing/voice_engine_fixture.h"

namespace webrtc {
namespace {

using testing::VoiceEngineFixture;
using Calls = std::vector<std::string>;

class VoEHardwareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hw_ = VoEHardware::GetInterface(f_.engine());
    volume_ = VoEVolumeControl::GetInterface(f_.engine());
    file_ = VoEFile::GetInterface(f_.engine());
  }
  void TearDown() override {
    hw_->Release();
    volume_->Release();
    file_->Release();
  }

  VoiceEngineFixture f_;
  VoEHardware* hw_ = nullptr;
  VoEVolumeControl* volume_ = nullptr;
  VoEFile* file_ = nullptr;
};

// Before Init the layer is stored (1..4 as they are, anything else as the
// platform default) and read back without a device module; after Init it
// can no longer be set and reads as the device module's.
TEST_F(VoEHardwareTest, AudioLayerOnlyBeforeInit) {
  // 5 and 7 name no layer but lie within the type's values (three bits):
  // a value beyond them would itself be undefined.
  struct Case {
    int layer;
    AudioLayers stored;
  } const cases[] = {{1, kAudioWindowsWave},      {2, kAudioWindowsCore},
                     {4, kAudioLinuxPulse},       {5, kAudioPlatformDefault},
                     {7, kAudioPlatformDefault}, {3, kAudioLinuxAlsa}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layer);
    ASSERT_EQ(0, hw_->SetAudioDeviceLayer(static_cast<AudioLayers>(c.layer)));
    AudioLayers layer = kAudioWindowsWave;
    ASSERT_EQ(0, hw_->GetAudioDeviceLayer(layer));
    EXPECT_EQ(c.stored, layer);
  }
  ASSERT_EQ(0, f_.Init());
  EXPECT_EQ(-1, hw_->SetAudioDeviceLayer(kAudioWindowsWave));
  EXPECT_EQ(VE_ALREADY_INITIALIZED, f_.LastError());
  AudioLayers layer = kAudioPlatformDefault;
  ASSERT_EQ(0, hw_->GetAudioDeviceLayer(layer));
  EXPECT_EQ(kAudioWindowsCore, layer);  // the scripted module's
  // A layer this interface has no name for: 10009, output unchanged, 0.
  f_.adm().layer = AudioDeviceModule::kDummyAudio;
  EXPECT_EQ(0, hw_->GetAudioDeviceLayer(layer));
  EXPECT_EQ(VE_AUDIO_LAYER_ERROR, f_.LastError());
  EXPECT_EQ(kAudioWindowsCore, layer);
  f_.adm().fail.insert("ActiveAudioLayer");
  f_.ClearError();
  EXPECT_EQ(-1, hw_->GetAudioDeviceLayer(layer));
  EXPECT_EQ(VE_AUDIO_LAYER_ERROR, f_.LastError());
}

TEST_F(VoEHardwareTest, DeviceNames) {
  ASSERT_EQ(0, f_.Init());
  char name[128] = {0}, guid[128] = {0};
  ASSERT_EQ(0, hw_->GetRecordingDeviceName(1, name, guid));
  EXPECT_STREQ("mic 1", name);
  EXPECT_STREQ("{mic 1}", guid);
  ASSERT_EQ(0, hw_->GetPlayoutDeviceName(0, name, nullptr));
  EXPECT_STREQ("speaker 0", name);
  ASSERT_EQ(0, hw_->GetRecordingDeviceName(name, guid));
  EXPECT_STREQ("current mic", name);
  EXPECT_EQ(-1, hw_->GetRecordingDeviceName(1, nullptr, guid));
  EXPECT_EQ(VE_INVALID_ARGUMENT, f_.LastError());
  f_.adm().fail.insert("PlayoutDeviceName");
  EXPECT_EQ(-1, hw_->GetPlayoutDeviceName(0, name, guid));
  EXPECT_EQ(VE_DEVICE_NAME_QUERY_FAILED, f_.LastError());
  int count = 0;
  ASSERT_EQ(0, hw_->GetNumOfPlayoutDevices(count));
  EXPECT_EQ(2, count);
}

// A recording device is switched while stopped, then restarted; the
// default devices are selected by type, numbered ones by index.
TEST_F(VoEHardwareTest, SwitchingTheRecordingDevice) {
  ASSERT_EQ(0, f_.Init());
  f_.adm().recording = true;
  ASSERT_EQ(0, hw_->SetRecordingDevice(1, kStereoLeft));
  EXPECT_EQ((Calls{"StopRecording", "SetRecordingChannel",
                   "SetRecordingDevice(1)", "InitMicrophone",
                   "SetStereoRecording", "InitRecording", "StartRecording"}),
            f_.adm().Calls());
  EXPECT_EQ(AudioDeviceModule::kChannelLeft, f_.adm().recording_channel);
  EXPECT_TRUE(f_.adm().recording);

  struct Case {
    int index;
    StereoChannel channel;
    int selected;
    AudioDeviceModule::ChannelType device_channel;
  } const cases[] = {
      {-1, kStereoRight, -1, AudioDeviceModule::kChannelRight},
      {-2, kStereoBoth, -2, AudioDeviceModule::kChannelBoth},
      {0, static_cast<StereoChannel>(7), 0, AudioDeviceModule::kChannelBoth}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_EQ(0, hw_->SetRecordingDevice(c.index, c.channel));
    EXPECT_EQ(c.selected, f_.adm().recording_device);
    EXPECT_EQ(c.device_channel, f_.adm().recording_channel);
  }

  // The selection fails: 10028, and the device stays stopped.
  f_.adm().fail.insert("SetRecordingDevice");
  EXPECT_EQ(-1, hw_->SetRecordingDevice(1, kStereoBoth));
  EXPECT_EQ(VE_AUDIO_DEVICE_ERROR, f_.LastError());
  EXPECT_FALSE(f_.adm().recording);
  // Microphone and stereo failures are recorded and the switch goes on.
  f_.adm().fail = {"InitMicrophone"};
  f_.ClearError();
  EXPECT_EQ(0, hw_->SetRecordingDevice(1, kStereoBoth));
  EXPECT_EQ(VE_MICROPHONE_INIT_FAILED, f_.LastError());
  f_.adm().fail = {"SetStereoRecording"};
  EXPECT_EQ(0, hw_->SetRecordingDevice(1, kStereoBoth));
  EXPECT_EQ(VE_AUDIO_DEVICE_SETTING_FAILED, f_.LastError());
}

TEST_F(VoEHardwareTest, SwitchingThePlayoutDevice) {
  ASSERT_EQ(0, f_.Init());
  f_.adm().playing = true;
  ASSERT_EQ(0, hw_->SetPlayoutDevice(-1));
  EXPECT_EQ((Calls{"StopPlayout", "SetPlayoutDevice(-1)", "InitSpeaker",
                   "SetStereoPlayout", "InitPlayout", "StartPlayout"}),
            f_.adm().Calls());
  EXPECT_TRUE(f_.adm().playing);
  f_.adm().ClearCalls();
  // Not playing: nothing is stopped or started.
  f_.adm().playing = false;
  ASSERT_EQ(0, hw_->SetPlayoutDevice(1));
  EXPECT_EQ((Calls{"SetPlayoutDevice(1)", "InitSpeaker", "SetStereoPlayout"}),
            f_.adm().Calls());
  f_.adm().fail = {"SetPlayoutDevice"};
  EXPECT_EQ(-1, hw_->SetPlayoutDevice(0));
  EXPECT_EQ(VE_AUDIO_DEVICE_SETTING_FAILED, f_.LastError());
  f_.adm().fail = {"StopPlayout"};
  f_.adm().playing = true;
  EXPECT_EQ(-1, hw_->SetPlayoutDevice(0));
  EXPECT_EQ(VE_AUDIO_DEVICE_ERROR, f_.LastError());
}

// The engine's 0..255 against device scales: set = (v × max + 127) / 255,
// read = (level × 255 + max / 2) / max.
TEST_F(VoEHardwareTest, SpeakerVolumeScales) {
  ASSERT_EQ(0, f_.Init());
  struct Case {
    uint32_t volume, maximum, device_level, read_back;
  } const cases[] = {{255, 255, 255, 255},     {128, 255, 128, 128},
                     {0, 65535, 0, 0},         {100, 1000, 392, 100},
                     {255, 65535, 65535, 255}, {1, 65535, 257, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume);
    f_.adm().max_speaker_volume = c.maximum;
    ASSERT_EQ(0, volume_->SetSpeakerVolume(c.volume));
    EXPECT_EQ(c.device_level, f_.adm().speaker_volume);
    unsigned int read = 999;
    ASSERT_EQ(0, volume_->GetSpeakerVolume(read));
    EXPECT_EQ(c.read_back, read);
  }
  EXPECT_EQ(-1, volume_->SetSpeakerVolume(256));
  EXPECT_EQ(VE_INVALID_ARGUMENT, f_.LastError());
  // A device without a volume range: no level to read.
  f_.adm().max_speaker_volume = 0;
  unsigned int read = 7;
  f_.ClearError();
  EXPECT_EQ(-1, volume_->GetSpeakerVolume(read));
  EXPECT_EQ(VE_VOLUME_QUERY_FAILED, f_.LastError());
  EXPECT_EQ(7u, read);
  struct Failure {
    const char* operation;
    bool set;
    int error;
  } const failures[] = {{"MaxSpeakerVolume", true, VE_VOLUME_SETTING_FAILED},
                        {"SetSpeakerVolume", true, VE_VOLUME_SETTING_FAILED},
                        {"SpeakerVolume", false, VE_VOLUME_QUERY_FAILED},
                        {"MaxSpeakerVolume", false, VE_VOLUME_QUERY_FAILED}};
  f_.adm().max_speaker_volume = 255;
  for (const Failure& c : failures) {
    SCOPED_TRACE(c.operation);
    f_.adm().fail = {c.operation};
    f_.ClearError();
    EXPECT_EQ(-1, c.set ? volume_->SetSpeakerVolume(10)
                        : volume_->GetSpeakerVolume(read));
    EXPECT_EQ(c.error, f_.LastError());
  }
}

// Full scale never pulls a boosted microphone (above its nominal maximum)
// down; a level at or above the maximum reads as 255.
TEST_F(VoEHardwareTest, MicrophoneVolumeScales) {
  ASSERT_EQ(0, f_.Init());
  struct Case {
    uint32_t maximum, level_before, volume, level_after, read_back;
  } const cases[] = {
      {255, 300, 255, 300, 255},  // boosted: unchanged
      {255, 255, 255, 255, 255},  // at the maximum: unchanged
      {255, 100, 255, 255, 255},
      {1000, 0, 128, 502, 128},  // (128 × 1000 + 127) / 255
      {1000, 0, 100, 392, 100},
      {1000, 1100, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.maximum << " " << c.level_before << " " << c.volume);
    f_.adm().max_mic_volume = c.maximum;
    f_.adm().mic_volume = c.level_before;
    f_.adm().ClearCalls();
    ASSERT_EQ(0, volume_->SetMicVolume(c.volume));
    EXPECT_EQ(c.level_after, f_.adm().mic_volume);
    unsigned int read = 999;
    ASSERT_EQ(0, volume_->GetMicVolume(read));
    EXPECT_EQ(c.read_back, read);
  }
  f_.adm().max_mic_volume = 1000;
  f_.adm().mic_volume = 1100;
  unsigned int read = 0;
  ASSERT_EQ(0, volume_->GetMicVolume(read));
  EXPECT_EQ(255u, read);
  EXPECT_EQ(-1, volume_->SetMicVolume(256));
  EXPECT_EQ(VE_INVALID_ARGUMENT, f_.LastError());
  f_.adm().fail = {"MicrophoneVolume"};
  EXPECT_EQ(-1, volume_->SetMicVolume(255));
  EXPECT_EQ(VE_VOLUME_QUERY_FAILED, f_.LastError());
  f_.adm().fail = {"MaxMicrophoneVolume"};
  EXPECT_EQ(-1, volume_->SetMicVolume(10));
  EXPECT_EQ(VE_VOLUME_SETTING_FAILED, f_.LastError());
}

// Pan needs a device that plays stereo, tested before the values; channel
// -1 pans the whole mix.
TEST_F(VoEHardwareTest, PanNeedsStereoPlayout) {
  ASSERT_EQ(0, f_.Init());
  f_.adm().stereo_playout_available = false;
  float left = 0, right = 0;
  EXPECT_EQ(-1, volume_->SetOutputVolumePan(-1, 5.0f, 1.0f));
  EXPECT_EQ(VE_STEREO_PLAYOUT_NOT_SUPPORTED, f_.LastError());
  EXPECT_EQ(-1, volume_->GetOutputVolumePan(-1, left, right));
  EXPECT_EQ(VE_STEREO_PLAYOUT_NOT_SUPPORTED, f_.LastError());
  f_.adm().stereo_playout_available = true;
  ASSERT_EQ(0, volume_->SetOutputVolumePan(-1, 0.25f, 0.75f));
  ASSERT_EQ(0, volume_->GetOutputVolumePan(-1, left, right));
  EXPECT_FLOAT_EQ(0.25f, left);
  EXPECT_FLOAT_EQ(0.75f, right);
  const int channel = f_.NewChannel();
  ASSERT_EQ(0, volume_->SetOutputVolumePan(channel, 1.0f, 0.0f));
  ASSERT_EQ(0, volume_->GetOutputVolumePan(channel, left, right));
  EXPECT_FLOAT_EQ(1.0f, left);
  EXPECT_FLOAT_EQ(0.0f, right);
}

TEST_F(VoEHardwareTest, MuteOfTheMixAndOfAChannel) {
  ASSERT_EQ(0, f_.Init());
  const int channel = f_.NewChannel();
  bool muted = true;
  ASSERT_EQ(0, volume_->SetInputMute(-1, true));
  ASSERT_EQ(0, volume_->GetInputMute(channel, muted));
  EXPECT_FALSE(muted);
  ASSERT_EQ(0, volume_->GetInputMute(-1, muted));
  EXPECT_TRUE(muted);
  ASSERT_EQ(0, volume_->SetInputMute(channel, true));
  ASSERT_EQ(0, volume_->GetInputMute(channel, muted));
  EXPECT_TRUE(muted);
  float scaling = 0;
  ASSERT_EQ(0, volume_->SetChannelOutputVolumeScaling(channel, 0.5f));
  ASSERT_EQ(0, volume_->GetChannelOutputVolumeScaling(channel, scaling));
  EXPECT_FLOAT_EQ(0.5f, scaling);
}

class MemoryStream : public OutStream {
 public:
  bool Write(const void* buf, size_t len) override {
    bytes.insert(bytes.end(), static_cast<const char*>(buf),
                 static_cast<const char*>(buf) + len);
    return true;
  }
  std::vector<char> bytes;
};

// Recording the microphone to a file starts capture when nothing else
// does; to a stream it leaves the device to the caller. Stopping stops
// capture only when no channel sends.
TEST_F(VoEHardwareTest, MicrophoneRecordingAndTheDevice) {
  ASSERT_EQ(0, f_.Init());
  MemoryStream stream;
  ASSERT_EQ(0, file_->StartRecordingMicrophone(&stream, nullptr));
  EXPECT_EQ(Calls{}, f_.adm().Calls());
  EXPECT_FALSE(f_.adm().recording);
  ASSERT_EQ(0, file_->StopRecordingMicrophone());

  const std::string path = ::testing::TempDir() + "voe_mic_recording.pcm";
  ASSERT_EQ(0, file_->StartRecordingMicrophone(path.c_str(), nullptr));
  EXPECT_EQ((Calls{"InitRecording", "StartRecording"}), f_.adm().Calls());
  EXPECT_TRUE(f_.adm().recording);
  f_.adm().ClearCalls();
  ASSERT_EQ(0, file_->StopRecordingMicrophone());
  EXPECT_EQ(Calls{"StopRecording"}, f_.adm().Calls());
  EXPECT_FALSE(f_.adm().recording);

  // The device failing to start: -1 without a code.
  f_.adm().fail = {"StartRecording"};
  EXPECT_EQ(-1, file_->StartRecordingMicrophone(path.c_str(), nullptr));
  EXPECT_EQ(0, f_.LastError());
  f_.adm().fail.clear();
  file_->StopRecordingMicrophone();
  remove(path.c_str());
}

TEST_F(VoEHardwareTest, StoppingMicrophoneRecordingKeepsASendersCapture) {
  ASSERT_EQ(0, f_.Init());
  const int channel = f_.NewChannel();
  ASSERT_EQ(0, f_.base()->StartSend(channel));
  ASSERT_TRUE(f_.adm().recording);
  const std::string path = ::testing::TempDir() + "voe_mic_recording2.pcm";
  ASSERT_EQ(0, file_->StartRecordingMicrophone(path.c_str(), nullptr));
  f_.adm().ClearCalls();
  ASSERT_EQ(0, file_->StopRecordingMicrophone());
  EXPECT_EQ(Calls{}, f_.adm().Calls());
  EXPECT_TRUE(f_.adm().recording);
  // The device refusing to stop: 10030, and -1.
  ASSERT_EQ(0, f_.base()->StopSend(channel));
  ASSERT_EQ(0, file_->StartRecordingMicrophone(path.c_str(), nullptr));
  f_.adm().recording = true;
  f_.adm().fail = {"StopRecording"};
  EXPECT_EQ(-1, file_->StopRecordingMicrophone());
  EXPECT_EQ(VE_STOP_RECORDING_FAILED, f_.LastError());
  f_.adm().fail.clear();
  remove(path.c_str());
}

// Channel -1 addresses the engine-wide side: a file played as microphone
// goes to the transmit mixer, playout recording to the output mixer; a
// channel's own are its own.
TEST_F(VoEHardwareTest, FilesOfTheEngineAndOfAChannel) {
  ASSERT_EQ(0, f_.Init());
  const int channel = f_.NewChannel();
  const std::string input = ::testing::TempDir() + "voe_file_input.pcm";
  {
    FILE* pcm = fopen(input.c_str(), "wb");
    ASSERT_TRUE(pcm);
    std::vector<int16_t> second(16000, 1000);
    fwrite(second.data(), 2, second.size(), pcm);
    fclose(pcm);
  }
  ASSERT_EQ(0,
            file_->StartPlayingFileAsMicrophone(-1, input.c_str(), true, true,
                                                kFileFormatPcm16kHzFile, 1.0f));
  EXPECT_EQ(1, file_->IsPlayingFileAsMicrophone(-1));
  EXPECT_EQ(0, file_->IsPlayingFileAsMicrophone(channel));
  ASSERT_EQ(0, file_->StartPlayingFileAsMicrophone(
                   channel, input.c_str(), false, false,
                   kFileFormatPcm16kHzFile, 1.0f));
  EXPECT_EQ(1, file_->IsPlayingFileAsMicrophone(channel));
  ASSERT_EQ(0, file_->StopPlayingFileAsMicrophone(-1));
  EXPECT_EQ(0, file_->IsPlayingFileAsMicrophone(-1));
  EXPECT_EQ(1, file_->IsPlayingFileAsMicrophone(channel));
  ASSERT_EQ(
      0, file_->StartPlayingFileLocally(channel, input.c_str(), false,
                                        kFileFormatPcm16kHzFile, 1.0f, 0, 0));
  EXPECT_EQ(1, file_->IsPlayingFileLocally(channel));
  // A file that is not there.
  EXPECT_EQ(-1, file_->StartPlayingFileAsMicrophone(
                    -1, "/nonexistent/voe.pcm", false, false,
                    kFileFormatPcm16kHzFile, 1.0f));
  EXPECT_EQ(0, file_->IsPlayingFileAsMicrophone(-1));

  const std::string output = ::testing::TempDir() + "voe_file_playout.pcm";
  ASSERT_EQ(0, file_->StartRecordingPlayout(-1, output.c_str(), nullptr));
  EXPECT_EQ(
      -1, file_->StopRecordingPlayout(channel));  // the channel records nothing
  EXPECT_EQ(0, file_->StopRecordingPlayout(-1));
  remove(input.c_str());
  remove(output.c_str());
}

}  // namespace
}  // namespace webrtc
