#include "webrtc/modules/audio_device/win/wave_mixer_manager.h"

#include "gtest/gtest.h"
#include "nyx_os/virtual_wave_mixer.h"

namespace webrtc {
namespace {

using nyx_os::MixerComponent;
using nyx_os::MixerControl;
using nyx_os::MixerControlType;
using Mixer = nyx_os::VirtualWaveMixerSystem::Mixer;
using Line = nyx_os::VirtualWaveMixerSystem::Line;
using Destination = nyx_os::VirtualWaveMixerSystem::Destination;

MixerControl Control(uint32_t id, MixerControlType type,
                     uint32_t max = 1, uint32_t steps = 0) {
  MixerControl c;
  c.id = id;
  c.type = type;
  c.maximum = max;
  c.steps = steps;
  return c;
}

Line MakeLine(uint32_t id, MixerComponent component,
              std::vector<MixerControl> controls, uint32_t connections = 0) {
  Line l;
  l.line.id = id;
  l.line.component = component;
  l.line.connections = connections;
  l.line.controls = static_cast<uint32_t>(controls.size());
  l.controls = std::move(controls);
  return l;
}

// Speakers (line 1: volume 10, mute 11) and a wave input whose controls sit
// on a microphone source (line 21: volume 30, mute 31, loudness 32).
Mixer PlainMixer() {
  Mixer m;
  Destination speakers;
  speakers.line = MakeLine(
      1, MixerComponent::kSpeakers,
      {Control(10, MixerControlType::kVolume, 65535, 32),
       Control(11, MixerControlType::kMute)},
      1);
  m.destinations.push_back(speakers);
  Destination wave_in;
  wave_in.line = MakeLine(2, MixerComponent::kWaveIn, {}, 2);
  wave_in.sources.push_back(MakeLine(20, MixerComponent::kLine,
                                     {Control(40, MixerControlType::kVolume)}));
  wave_in.sources.push_back(
      MakeLine(21, MixerComponent::kMicrophone,
               {Control(30, MixerControlType::kVolume, 255, 16),
                Control(31, MixerControlType::kMute),
                Control(32, MixerControlType::kLoudness)}));
  m.destinations.push_back(wave_in);
  return m;
}

class WaveMixerManagerTest : public ::testing::Test {
 protected:
  int AddMapped(const Mixer& m, int wave_device) {
    const int id = system_.AddMixer(m);
    system_.MapWaveDevice(true, wave_device, id);
    system_.MapWaveDevice(false, wave_device, id);
    return id;
  }

  nyx_os::VirtualWaveMixerSystem system_;
  WaveMixerManager manager_{0, &system_};
};

TEST_F(WaveMixerManagerTest, SpeakerVolumeAndMuteGoToTheSpeakerLine) {
  const int mixer = AddMapped(PlainMixer(), 0);
  system_.MapWaveDevice(true, nyx_os::kWaveMapperDefault, mixer);
  ASSERT_EQ(0, manager_.EnumerateSpeakers());
  ASSERT_EQ(0, manager_.OpenSpeaker(AudioDeviceModule::kDefaultDevice));
  EXPECT_TRUE(manager_.SpeakerIsInitialized());
  EXPECT_TRUE(system_.IsOpen(mixer));
  bool available = false;
  EXPECT_EQ(0, manager_.SpeakerVolumeIsAvailable(available));
  EXPECT_TRUE(available);
  EXPECT_EQ(0, manager_.SetSpeakerVolume(40000));
  EXPECT_EQ(40000u, system_.Value(mixer, 10));
  uint32_t v = 0;
  EXPECT_EQ(0, manager_.SpeakerVolume(v));
  EXPECT_EQ(40000u, v);
  EXPECT_EQ(0, manager_.MaxSpeakerVolume(v));
  EXPECT_EQ(65535u, v);
  uint16_t steps = 0;
  EXPECT_EQ(0, manager_.SpeakerVolumeStepSize(steps));
  EXPECT_EQ(32, steps);
  EXPECT_EQ(0, manager_.SetSpeakerMute(true));
  EXPECT_EQ(1u, system_.Value(mixer, 11));
  system_.SetValue(mixer, 11, 7);
  bool mute = false;
  EXPECT_EQ(0, manager_.SpeakerMute(mute));
  EXPECT_TRUE(mute);
}

TEST_F(WaveMixerManagerTest, MicrophoneControlsComeFromTheMicrophoneSource) {
  const int mixer = AddMapped(PlainMixer(), 0);
  ASSERT_EQ(0, manager_.EnumerateMicrophones());
  ASSERT_EQ(0, manager_.OpenMicrophone(static_cast<uint16_t>(0)));
  EXPECT_EQ(0, manager_.SetMicrophoneVolume(200));
  EXPECT_EQ(200u, system_.Value(mixer, 30));
  EXPECT_EQ(0u, system_.Value(mixer, 40));  // the line-in source untouched
  bool available = false;
  EXPECT_EQ(0, manager_.MicrophoneBoostIsAvailable(available));
  EXPECT_TRUE(available);
  EXPECT_EQ(0, manager_.SetMicrophoneBoost(true));
  EXPECT_EQ(1u, system_.Value(mixer, 32));
}

// Wave input through a multiplexer: items are listed against the sources in
// reverse, so the selected item k of n picks source n-1-k.
TEST_F(WaveMixerManagerTest, MultiplexerSelectsTheSourceItNames) {
  struct Case {
    std::vector<uint32_t> items;
    uint32_t expected_volume_control;
  };
  const Case cases[] = {
      {{0, 1}, 30},  // second item -> source 0, the microphone
      {{1, 0}, 40},  // first item -> source 1, line in
      {{0, 0}, 30},  // none selected -> source 0
  };
  for (const Case& c : cases) {
    nyx_os::VirtualWaveMixerSystem system;
    Mixer m;
    Destination wave_in;
    wave_in.line = MakeLine(2, MixerComponent::kWaveIn,
                            {Control(50, MixerControlType::kMultiplexer)}, 2);
    wave_in.sources.push_back(
        MakeLine(21, MixerComponent::kMicrophone,
                 {Control(30, MixerControlType::kVolume, 255),
                  Control(31, MixerControlType::kMute)}));
    wave_in.sources.push_back(MakeLine(
        20, MixerComponent::kLine, {Control(40, MixerControlType::kVolume)}));
    m.destinations.push_back(wave_in);
    m.multiplexer_values[50] = c.items;
    const int mixer = system.AddMixer(m);
    system.MapWaveDevice(false, 0, mixer);
    WaveMixerManager manager(0, &system);
    ASSERT_EQ(0, manager.EnumerateMicrophones());
    ASSERT_EQ(0, manager.OpenMicrophone(static_cast<uint16_t>(0)));
    EXPECT_EQ(0, manager.SetMicrophoneVolume(99));
    EXPECT_EQ(99u, system.Value(mixer, c.expected_volume_control))
        << c.items[0] << "," << c.items[1];
  }
}

// A destination with a single source: its own controls serve, and a
// boolean control counts as boost there.
TEST_F(WaveMixerManagerTest, SingleSourceDestinationUsesItsOwnControls) {
  Mixer m;
  Destination wave_in;
  wave_in.line = MakeLine(2, MixerComponent::kWaveIn,
                          {Control(60, MixerControlType::kVolume, 1000),
                           Control(62, MixerControlType::kBoolean)},
                          1);
  wave_in.sources.push_back(MakeLine(21, MixerComponent::kMicrophone,
                                     {Control(30, MixerControlType::kVolume)}));
  m.destinations.push_back(wave_in);
  const int mixer = AddMapped(m, 0);
  ASSERT_EQ(0, manager_.EnumerateMicrophones());
  ASSERT_EQ(0, manager_.OpenMicrophone(static_cast<uint16_t>(0)));
  EXPECT_EQ(0, manager_.SetMicrophoneVolume(500));
  EXPECT_EQ(500u, system_.Value(mixer, 60));
  EXPECT_EQ(0, manager_.SetMicrophoneBoost(true));
  EXPECT_EQ(1u, system_.Value(mixer, 62));
  // No mute control on that line.
  EXPECT_EQ(-1, manager_.SetMicrophoneMute(true));
  bool available = true;
  EXPECT_EQ(0, manager_.MicrophoneMuteIsAvailable(available));
  EXPECT_FALSE(available);
}

TEST_F(WaveMixerManagerTest, ALineWith25ControlsIsReadWhole) {
  std::vector<MixerControl> controls;
  for (uint32_t i = 0; i < 24; ++i)
    controls.push_back(Control(100 + i, MixerControlType::kOther));
  controls.push_back(Control(200, MixerControlType::kVolume, 65535));
  Mixer m;
  Destination speakers;
  speakers.line = MakeLine(1, MixerComponent::kHeadphones, controls, 1);
  m.destinations.push_back(speakers);
  const int mixer = AddMapped(m, 0);
  ASSERT_EQ(0, manager_.EnumerateSpeakers());
  ASSERT_EQ(0, manager_.OpenSpeaker(static_cast<uint16_t>(0)));
  EXPECT_EQ(0, manager_.SetSpeakerVolume(123));
  EXPECT_EQ(123u, system_.Value(mixer, 200));
}

TEST_F(WaveMixerManagerTest, FortyOneMixersFailBothEnumerations) {
  for (int i = 0; i < 41; ++i)
    system_.AddMixer(PlainMixer());
  EXPECT_EQ(-1, manager_.EnumerateSpeakers());
  EXPECT_EQ(-1, manager_.EnumerateMicrophones());
  nyx_os::VirtualWaveMixerSystem forty;
  for (int i = 0; i < 40; ++i)
    forty.AddMixer(PlainMixer());
  WaveMixerManager manager(0, &forty);
  EXPECT_EQ(0, manager.EnumerateSpeakers());
  EXPECT_EQ(0, manager.EnumerateMicrophones());
}

TEST_F(WaveMixerManagerTest, UnusableLinesAreSkipped) {
  Mixer m;
  Destination inactive;
  inactive.line = MakeLine(1, MixerComponent::kSpeakers,
                           {Control(10, MixerControlType::kVolume)}, 1);
  inactive.line.line.active = false;
  Destination disconnected = inactive;
  disconnected.line.line.active = true;
  disconnected.line.line.disconnected = true;
  Destination unconnected = inactive;
  unconnected.line.line.active = true;
  unconnected.line.line.connections = 0;
  m.destinations = {inactive, disconnected, unconnected};
  AddMapped(m, 0);
  EXPECT_EQ(-1, manager_.EnumerateSpeakers());
  EXPECT_EQ(-1, manager_.OpenSpeaker(static_cast<uint16_t>(0)));
}

TEST_F(WaveMixerManagerTest, ClosedMicrophoneNeedsANewEnumeration) {
  AddMapped(PlainMixer(), 0);
  ASSERT_EQ(0, manager_.EnumerateMicrophones());
  ASSERT_EQ(0, manager_.OpenMicrophone(static_cast<uint16_t>(0)));
  EXPECT_EQ(0, manager_.CloseMicrophone());
  EXPECT_FALSE(manager_.MicrophoneIsInitialized());
  EXPECT_EQ(-1, manager_.CloseMicrophone());
  EXPECT_EQ(-1, manager_.OpenMicrophone(static_cast<uint16_t>(0)));
  ASSERT_EQ(0, manager_.EnumerateMicrophones());
  EXPECT_EQ(0, manager_.OpenMicrophone(static_cast<uint16_t>(0)));
}

TEST_F(WaveMixerManagerTest, EverythingFailsWithoutAnOpenMixer) {
  AddMapped(PlainMixer(), 0);
  ASSERT_EQ(0, manager_.EnumerateSpeakers());
  uint32_t v = 0;
  bool b = false;
  EXPECT_EQ(-1, manager_.SetSpeakerVolume(1));
  EXPECT_EQ(-1, manager_.SpeakerVolume(v));
  EXPECT_EQ(-1, manager_.MaxSpeakerVolume(v));
  EXPECT_EQ(-1, manager_.SpeakerVolumeIsAvailable(b));
  EXPECT_EQ(-1, manager_.SetMicrophoneMute(true));
  EXPECT_EQ(-1, manager_.MicrophoneBoost(b));
}

TEST_F(WaveMixerManagerTest, CommunicationsDeviceFallsBackToTheWaveMapper) {
  const int first = system_.AddMixer(Mixer());
  const int second = system_.AddMixer(PlainMixer());
  (void)first;
  system_.MapWaveDevice(true, nyx_os::kWaveMapperDefault, second);
  ASSERT_EQ(0, manager_.EnumerateSpeakers());
  ASSERT_EQ(0, manager_.OpenSpeaker(
                   AudioDeviceModule::kDefaultCommunicationDevice));
  EXPECT_TRUE(system_.IsOpen(second));
}

}  // namespace
}  // namespace webrtc
