/*
 * Checks the audio device module from two sides. The fixture tests run it over a fake device that
 * logs the calls reaching it; they steer the fake through public fields such as result_ and
 * flags_, then compare the log, the return values and the out values. The later tests go through
 * AudioDeviceModuleImpl::Create and look at which device each layer yields, with virtual wave and
 * core audio systems standing in for the real ones. Those systems are installed process-wide, so a
 * test that sets one puts the previous one back at its end.
 */
#include "webrtc/modules/audio_device/audio_device_impl.h"

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/virtual_audio_system.h"
#include "nyx_os/virtual_wave_audio.h"
#include "webrtc/modules/audio_device/testing/audio_device_observer_spy.h"
#include "webrtc/modules/audio_device/testing/recording_audio_device_generic.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"

namespace webrtc {
namespace {

using testing::AudioDeviceObserverSpy;
using testing::RecordingAudioDeviceGeneric;

// Holds a module over the fake device, left uninitialized so that a test can look at the behaviour
// before Init; the others call Init themselves. The module owns the fake, so device_ must not be
// touched once the destructor has called Release.
class AudioDeviceModuleTest : public ::testing::Test {
 protected:
  // Members are initialized in the order they are declared, so device_ must stay above adm_:
  // CreateForTesting is given the pointer that device_ already holds.
  AudioDeviceModuleTest()
      : device_(new RecordingAudioDeviceGeneric()),
        adm_(AudioDeviceModuleImpl::CreateForTesting(7, device_)) {
    adm_->AddRef();
  }
  ~AudioDeviceModuleTest() override { adm_->Release(); }

  RecordingAudioDeviceGeneric* device_;  // owned by the module
  AudioDeviceModule* adm_;
};

// Each module operation that forwards, and the device operation it must
// reach.
struct ForwardCase {
  // The name the fake logs for the operation. Two cases may share one, as the two SetPlayoutDevice
  // overloads do.
  const char* device_op;
  std::function<int32_t(AudioDeviceModule*)> call;
};

// SetPlayoutBuffer, SetStereoPlayout and SetStereoRecording are absent from the list, because the
// module adds rules of its own to them; they have separate tests below.
std::vector<ForwardCase> ForwardCases() {
  // The out arguments are static because the lambdas run after this function has returned. It also
  // lets the lambdas use them without a capture. The values carry over from case to case, so a
  // test should not read a meaning into them.
  static char name[kAdmMaxDeviceNameSize];
  static char guid[kAdmMaxGuidSize];
  static bool b;
  static uint32_t u32;
  static uint16_t u16;
  static uint16_t u16b;
  static AudioDeviceModule::BufferType type;
  typedef AudioDeviceModule M;
  return {
      {"PlayoutDevices", [](M* m) { return m->PlayoutDevices(); }},
      {"RecordingDevices", [](M* m) { return m->RecordingDevices(); }},
      {"CurrentRecordingDeviceName",
       [](M* m) { return m->CurrentRecordingDeviceName(name, guid); }},
      {"PlayoutDeviceName",
       [](M* m) { return m->PlayoutDeviceName(0, name, guid); }},
      {"RecordingDeviceName",
       [](M* m) { return m->RecordingDeviceName(0, name, guid); }},
      {"SetPlayoutDevice",
       [](M* m) { return m->SetPlayoutDevice(M::kDefaultDevice); }},
      {"SetPlayoutDevice",
       [](M* m) { return m->SetPlayoutDevice(uint16_t{1}); }},
      {"SetRecordingDevice",
       [](M* m) {
         return m->SetRecordingDevice(M::kDefaultCommunicationDevice);
       }},
      {"SetRecordingDevice",
       [](M* m) { return m->SetRecordingDevice(uint16_t{1}); }},
      {"PlayoutIsAvailable", [](M* m) { return m->PlayoutIsAvailable(&b); }},
      {"InitPlayout", [](M* m) { return m->InitPlayout(); }},
      {"RecordingIsAvailable",
       [](M* m) { return m->RecordingIsAvailable(&b); }},
      {"InitRecording", [](M* m) { return m->InitRecording(); }},
      {"StartPlayout", [](M* m) { return m->StartPlayout(); }},
      {"StopPlayout", [](M* m) { return m->StopPlayout(); }},
      {"StartRecording", [](M* m) { return m->StartRecording(); }},
      {"StopRecording", [](M* m) { return m->StopRecording(); }},
      {"SetAGC", [](M* m) { return m->SetAGC(true); }},
      {"SetWaveOutVolume", [](M* m) { return m->SetWaveOutVolume(1, 2); }},
      {"WaveOutVolume", [](M* m) { return m->WaveOutVolume(&u16, &u16b); }},
      {"InitSpeaker", [](M* m) { return m->InitSpeaker(); }},
      {"InitMicrophone", [](M* m) { return m->InitMicrophone(); }},
      {"SpeakerVolumeIsAvailable",
       [](M* m) { return m->SpeakerVolumeIsAvailable(&b); }},
      {"SetSpeakerVolume", [](M* m) { return m->SetSpeakerVolume(3); }},
      {"SpeakerVolume", [](M* m) { return m->SpeakerVolume(&u32); }},
      {"MaxSpeakerVolume", [](M* m) { return m->MaxSpeakerVolume(&u32); }},
      {"MinSpeakerVolume", [](M* m) { return m->MinSpeakerVolume(&u32); }},
      {"SpeakerVolumeStepSize",
       [](M* m) { return m->SpeakerVolumeStepSize(&u16); }},
      {"MicrophoneVolumeIsAvailable",
       [](M* m) { return m->MicrophoneVolumeIsAvailable(&b); }},
      {"SetMicrophoneVolume", [](M* m) { return m->SetMicrophoneVolume(3); }},
      {"MicrophoneVolume", [](M* m) { return m->MicrophoneVolume(&u32); }},
      {"MaxMicrophoneVolume",
       [](M* m) { return m->MaxMicrophoneVolume(&u32); }},
      {"MinMicrophoneVolume",
       [](M* m) { return m->MinMicrophoneVolume(&u32); }},
      {"MicrophoneVolumeStepSize",
       [](M* m) { return m->MicrophoneVolumeStepSize(&u16); }},
      {"SpeakerMuteIsAvailable",
       [](M* m) { return m->SpeakerMuteIsAvailable(&b); }},
      {"SetSpeakerMute", [](M* m) { return m->SetSpeakerMute(true); }},
      {"SpeakerMute", [](M* m) { return m->SpeakerMute(&b); }},
      {"MicrophoneMuteIsAvailable",
       [](M* m) { return m->MicrophoneMuteIsAvailable(&b); }},
      {"SetMicrophoneMute", [](M* m) { return m->SetMicrophoneMute(true); }},
      {"MicrophoneMute", [](M* m) { return m->MicrophoneMute(&b); }},
      {"MicrophoneBoostIsAvailable",
       [](M* m) { return m->MicrophoneBoostIsAvailable(&b); }},
      {"SetMicrophoneBoost", [](M* m) { return m->SetMicrophoneBoost(true); }},
      {"MicrophoneBoost", [](M* m) { return m->MicrophoneBoost(&b); }},
      {"StereoPlayoutIsAvailable",
       [](M* m) { return m->StereoPlayoutIsAvailable(&b); }},
      {"StereoPlayout", [](M* m) { return m->StereoPlayout(&b); }},
      {"StereoRecordingIsAvailable",
       [](M* m) { return m->StereoRecordingIsAvailable(&b); }},
      {"StereoRecording", [](M* m) { return m->StereoRecording(&b); }},
      {"PlayoutBuffer", [](M* m) { return m->PlayoutBuffer(&type, &u16); }},
      {"PlayoutDelay", [](M* m) { return m->PlayoutDelay(&u16); }},
      {"RecordingDelay", [](M* m) { return m->RecordingDelay(&u16); }},
      {"CpuLoad", [](M* m) { return m->CpuLoad(&u16); }},
      {"SetRecordingSampleRate",
       [](M* m) { return m->SetRecordingSampleRate(16000); }},
      {"SetPlayoutSampleRate",
       [](M* m) { return m->SetPlayoutSampleRate(16000); }},
      {"ResetAudioDevice", [](M* m) { return m->ResetAudioDevice(); }},
      {"SetLoudspeakerStatus",
       [](M* m) { return m->SetLoudspeakerStatus(true); }},
      {"GetLoudspeakerStatus",
       [](M* m) { return m->GetLoudspeakerStatus(&b); }},
      {"EnableBuiltInAec", [](M* m) { return m->EnableBuiltInAec(true); }},
  };
}

TEST_F(AudioDeviceModuleTest,
       EachOperationReachesItsDeviceSlotOnceInitialized) {
  // The generic device's defaults (slots 64 to 78) answer without logging;
  // the recording device overrides none of them, so only log-producing
  // slots are checked by name.
  ASSERT_EQ(0, adm_->Init());
  for (const ForwardCase& c : ForwardCases()) {
    // Without this, the second SetPlayoutDevice case could pass on the log entry left by the
    // first, even if it forwarded nothing.
    device_->ClearCalls();
    // The result is dropped, since this test looks at routing alone; results are covered by the
    // tests below.
    c.call(adm_);
    const std::vector<std::string> calls = device_->Calls();
    const std::string op = c.device_op;
    const bool default_slot =
        op == "SetRecordingSampleRate" || op == "SetPlayoutSampleRate" ||
        op == "ResetAudioDevice" || op == "SetLoudspeakerStatus" ||
        op == "GetLoudspeakerStatus" || op == "EnableBuiltInAec";
    if (default_slot)
      continue;
    ASSERT_FALSE(calls.empty()) << op;
    // Comparing just the last entry leaves the module free to ask the device something else before
    // it forwards the operation.
    EXPECT_EQ(op, calls.back()) << op;
  }
}

TEST_F(AudioDeviceModuleTest,
       BeforeInitForwardedCallsFailAndLeaveOutValuesAlone) {
  // Init is left out on purpose. The empty log shows that the -1 comes from the module and that
  // the device was not asked; for the slots the fake does not log, the -1 is the only evidence.
  for (const ForwardCase& c : ForwardCases()) {
    device_->ClearCalls();
    EXPECT_EQ(-1, c.call(adm_)) << c.device_op;
    EXPECT_TRUE(device_->Calls().empty()) << c.device_op;
  }
  // 1234 is a marker: a call that wrote its out value in spite of failing would overwrite it.
  uint32_t volume = 1234;
  EXPECT_EQ(-1, adm_->SpeakerVolume(&volume));
  EXPECT_EQ(1234u, volume);
  // These two return bool and cannot report -1, so an uninitialized module has to answer false.
  EXPECT_FALSE(adm_->Playing());
  EXPECT_FALSE(adm_->Recording());
}

// Runs the same queries against one module, first with the fake failing and then with it
// succeeding, so that the difference in the out values can only come from the device's result.
TEST_F(AudioDeviceModuleTest, OutValuesAreCopiedOnlyOnSuccess) {
  ASSERT_EQ(0, adm_->Init());
  uint32_t volume = 1234;
  // Sets what the fake's operations return. It is changed after Init, which would otherwise fail
  // too.
  device_->result_ = -1;
  EXPECT_EQ(-1, adm_->MicrophoneVolume(&volume));
  EXPECT_EQ(1234u, volume);
  // Starts as false because the fake's answer is true, as the second half shows; a copy made on
  // failure would therefore be noticed.
  bool available = false;
  EXPECT_EQ(-1, adm_->SpeakerMuteIsAvailable(&available));
  EXPECT_FALSE(available);
  uint16_t left = 5, right = 6;
  EXPECT_EQ(-1, adm_->WaveOutVolume(&left, &right));
  EXPECT_EQ(5, left);

  // Now the fake's own answers come through: the volume goes from 1234 to 42 and the flag from
  // false to true.
  device_->result_ = 0;
  EXPECT_EQ(0, adm_->MicrophoneVolume(&volume));
  EXPECT_EQ(42u, volume);
  EXPECT_EQ(0, adm_->SpeakerMuteIsAvailable(&available));
  EXPECT_TRUE(available);
}

TEST_F(AudioDeviceModuleTest, DeviceNamesNeedABufferAndMapResults) {
  ASSERT_EQ(0, adm_->Init());
  char guid[kAdmMaxGuidSize];
  // A null name buffer is refused, and the reason can be read afterwards from LastError.
  EXPECT_EQ(-1, adm_->PlayoutDeviceName(0, nullptr, guid));
  EXPECT_EQ(AudioDeviceModule::kAdmErrArgument, adm_->LastError());
  char name[kAdmMaxDeviceNameSize];
  // The device answers 3 but the module answers 0, so callers must not expect the device's own
  // number back from a name query.
  device_->result_ = 3;
  EXPECT_EQ(0, adm_->RecordingDeviceName(0, name, guid));
  EXPECT_STREQ("fake", name);
}

// Walks one module through failed and repeated Init and Terminate calls. The initialized state
// changes only when the device agrees, and repeating a call that has already succeeded gives 0.
TEST_F(AudioDeviceModuleTest, InitAndTerminateFollowTheDevice) {
  device_->result_ = -1;
  EXPECT_EQ(-1, adm_->Init());
  EXPECT_FALSE(adm_->Initialized());
  device_->result_ = 0;
  EXPECT_EQ(0, adm_->Init());
  EXPECT_TRUE(adm_->Initialized());
  // Clears the entries of the first two Init calls, so that the empty log below proves the third
  // one did not reach the device.
  device_->ClearCalls();
  EXPECT_EQ(0, adm_->Init());
  EXPECT_TRUE(device_->Calls().empty());
  device_->result_ = -1;
  // A failed Terminate leaves the module initialized, so the caller can try again, as happens
  // next.
  EXPECT_EQ(-1, adm_->Terminate());
  EXPECT_TRUE(adm_->Initialized());
  device_->result_ = 0;
  EXPECT_EQ(0, adm_->Terminate());
  // The module is already terminated here, and a further Terminate still counts as success.
  EXPECT_EQ(0, adm_->Terminate());
  EXPECT_FALSE(adm_->Initialized());
}

TEST_F(AudioDeviceModuleTest, PlayoutBufferSizeLimitsApplyToTheFixedType) {
  ASSERT_EQ(0, adm_->Init());
  // The fixed type takes 10 to 250 ms with both ends included, hence the probes at 9 and 251. The
  // adaptive type accepts any size tried here, even 0 and 1000, which the fixed type's limits
  // would rule out.
  struct Case {
    AudioDeviceModule::BufferType type;
    uint16_t ms;
    int32_t result;
  } cases[] = {
      {AudioDeviceModule::kFixedBufferSize, 9, -1},
      {AudioDeviceModule::kFixedBufferSize, 10, 0},
      {AudioDeviceModule::kFixedBufferSize, 250, 0},
      {AudioDeviceModule::kFixedBufferSize, 251, -1},
      {AudioDeviceModule::kAdaptiveBufferSize, 0, 0},
      {AudioDeviceModule::kAdaptiveBufferSize, 1000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, adm_->SetPlayoutBuffer(c.type, c.ms)) << c.ms;
  // Once the device reports playout as initialized, the buffer can no longer be changed: adaptive
  // with 0 ms, accepted in the table above, is now refused.
  device_->playout_initialized_ = true;
  EXPECT_EQ(-1,
            adm_->SetPlayoutBuffer(AudioDeviceModule::kAdaptiveBufferSize, 0));
}

TEST_F(AudioDeviceModuleTest,
       StereoSwitchesSetTheBufferChannelsUntilInitialized) {
  ASSERT_EQ(0, adm_->Init());
  // The fake keeps the buffer that the module attached to it, which lets the test read the channel
  // counts the stereo switches set.
  AudioDeviceBuffer* buffer = device_->attached_buffer_;
  ASSERT_TRUE(buffer);
  EXPECT_EQ(0, adm_->SetStereoRecording(true));
  EXPECT_EQ(2, buffer->RecordingChannels());
  EXPECT_EQ(0, adm_->SetStereoPlayout(false));
  EXPECT_EQ(1, buffer->PlayoutChannels());

  // From here the device counts as initialized for recording, so the switch to mono must fail and
  // the buffer must keep its 2 channels.
  device_->recording_initialized_ = true;
  EXPECT_EQ(-1, adm_->SetStereoRecording(false));
  EXPECT_EQ(2, buffer->RecordingChannels());
  device_->playout_initialized_ = true;
  EXPECT_EQ(-1, adm_->SetStereoPlayout(true));

  // Channel selection follows the buffer once stereo recording answers.
  EXPECT_EQ(0, adm_->SetRecordingChannel(AudioDeviceModule::kChannelLeft));
  // Starts at a value other than the expected one, so kChannelLeft can only have been written by
  // the call.
  AudioDeviceModule::ChannelType channel = AudioDeviceModule::kChannelBoth;
  EXPECT_EQ(0, adm_->RecordingChannel(&channel));
  EXPECT_EQ(AudioDeviceModule::kChannelLeft, channel);
  // With the fake failing, the module cannot learn whether recording is stereo, so it refuses to
  // select a channel.
  device_->result_ = -1;
  EXPECT_EQ(-1, adm_->SetRecordingChannel(AudioDeviceModule::kChannelRight));
}

// Init has succeeded, so the -1 answers here are not the refusal that an uninitialized module
// gives.
TEST_F(AudioDeviceModuleTest, UnnamedBuiltInSlotsAnswerConstants) {
  ASSERT_EQ(0, adm_->Init());
  EXPECT_FALSE(adm_->BuiltInAgcIsAvailable());
  EXPECT_FALSE(adm_->BuiltInNsIsAvailable());
  EXPECT_EQ(-1, adm_->EnableBuiltInAgc(true));
  EXPECT_EQ(-1, adm_->EnableBuiltInNs(true));
  EXPECT_EQ(-1, adm_->ReservedBuiltIn1());
  EXPECT_EQ(-1, adm_->ReservedBuiltIn2());
  // The plain module takes no audio from the application; AudioDeviceModuleImplExt overrides this
  // call to do so.
  EXPECT_EQ(-1, adm_->InputExternalAudio(48000, 2, nullptr, 0));
}

TEST_F(AudioDeviceModuleTest, RawFileRecordingNeedsInitAndAName) {
  EXPECT_EQ(-1, adm_->StartRawOutputFileRecording("/tmp/x.pcm"));
  ASSERT_EQ(0, adm_->Init());
  EXPECT_EQ(-1, adm_->StartRawOutputFileRecording(nullptr));
  EXPECT_EQ(-1, adm_->StartRawInputFileRecording(nullptr));
  // Stopping is accepted although no recording was started, so callers need not keep track of that
  // themselves.
  EXPECT_EQ(0, adm_->StopRawInputFileRecording());
}

TEST_F(AudioDeviceModuleTest, DeviceFlagsBecomeOneObserverCallEachPerSecond) {
  // The module reads its process time at construction: make it under the
  // fake clock.
  testing::SimulatedClockPair clocks;
  // The fixture's module was built before the fake clocks existed, so this test makes one of its
  // own and holds its own reference.
  RecordingAudioDeviceGeneric* dev = new RecordingAudioDeviceGeneric();
  AudioDeviceModule* module = AudioDeviceModuleImpl::CreateForTesting(2, dev);
  module->AddRef();
  AudioDeviceObserverSpy spy;
  module->RegisterEventObserver(&spy);
  testing::ManualProcessStepper stepper(&clocks);
  // A whole second remains right after construction. The step of 999 ms below must therefore
  // report nothing, and the one further millisecond must trigger the first pass.
  EXPECT_EQ(1000, module->NextProcessDelayMs());
  stepper.RegisterModule(module);

  dev->flags_.recordingError = true;
  stepper.AdvanceTimeMilliseconds(999);
  EXPECT_TRUE(spy.Errors().empty());
  stepper.AdvanceTimeMilliseconds(1);
  ASSERT_EQ(std::vector<int>{AudioDeviceObserver::kRecordingError},
            spy.Errors());
  // The module resets the flag as it reports it; otherwise the same error would be reported again
  // on each later pass.
  EXPECT_FALSE(dev->flags_.recordingError);

  // Three flags raised together are all handled in a single pass.
  dev->flags_.playoutWarning = true;
  dev->flags_.playoutError = true;
  dev->flags_.recordingWarning = true;
  stepper.AdvanceTimeMilliseconds(1000);
  // The spy's lists accumulate, so the recording error from the first pass is still in front of
  // the new playout error.
  EXPECT_EQ((std::vector<int>{AudioDeviceObserver::kRecordingError,
                              AudioDeviceObserver::kPlayoutError}),
            spy.Errors());
  EXPECT_EQ((std::vector<int>{AudioDeviceObserver::kPlayoutWarning,
                              AudioDeviceObserver::kRecordingWarning}),
            spy.Warnings());
  // Three more passes with no flag raised must add nothing, so the count stays at 2.
  stepper.AdvanceTimeMilliseconds(3000);
  EXPECT_EQ(2u, spy.Errors().size());
  // One pass a second: at 1, 2, 3, 4 and 5 s.
  EXPECT_EQ(5, stepper.ProcessCount(module));

  // Without an observer the flags are still cleared.
  module->RegisterEventObserver(nullptr);
  dev->flags_.recordingError = true;
  stepper.AdvanceTimeMilliseconds(1000);
  EXPECT_FALSE(dev->flags_.recordingError);
  // The module leaves the stepper first, because the Release that follows drops its last
  // reference.
  stepper.DeRegisterModule(module);
  module->Release();
}

TEST(AudioDeviceModuleCreateTest, LayersChooseTheirDevice) {
  // The null device of layer 7 initialises and refuses the rest.
  AudioDeviceModule* null_adm =
      AudioDeviceModuleImpl::Create(3, AudioDeviceModule::kDummyAudio);
  ASSERT_TRUE(null_adm);
  // Create hands out a module with no reference counted yet, so the first AddRef gives 1. The
  // calls at the end of this block take the count to 2, 1 and then 0, after which null_adm must
  // not be used.
  EXPECT_EQ(1, null_adm->AddRef());
  EXPECT_EQ(0, null_adm->Init());
  EXPECT_EQ(-1, null_adm->RecordingDevices());
  EXPECT_EQ(-1, null_adm->InitPlayout());
  // Filled in beforehand to show that both strings are blanked even though the call fails, unlike
  // the numeric out values in the tests above.
  char name[kAdmMaxDeviceNameSize] = "x";
  char guid[kAdmMaxGuidSize] = "y";
  EXPECT_EQ(-1, null_adm->CurrentRecordingDeviceName(name, guid));
  EXPECT_STREQ("", name);
  EXPECT_STREQ("", guid);
  EXPECT_EQ(0, null_adm->Process());
  EXPECT_EQ(2, null_adm->AddRef());
  EXPECT_EQ(1, null_adm->Release());
  EXPECT_EQ(0, null_adm->Release());

  // Layers this platform cannot serve yield no module.
  for (int layer = 3; layer <= 6; ++layer) {
    EXPECT_EQ(nullptr,
              AudioDeviceModuleImpl::Create(
                  0, static_cast<AudioDeviceModule::AudioLayer>(layer)))
        << layer;
  }
  // A value beyond layer 7 gets no module either; there is no quiet fallback to the default
  // device.
  EXPECT_EQ(nullptr, AudioDeviceModuleImpl::Create(
                         0, static_cast<AudioDeviceModule::AudioLayer>(8)));
}

TEST(AudioDeviceModuleCreateTest, WaveLayerPlaysAndRecordsOnItsAudioThread) {
  nyx_os::VirtualWaveAudioSystem system;
  system.AddDevice(true, {"Speakers", "{out-0}"});
  system.AddDevice(false, {"Microphone", "{in-0}"});
  // Installed before Create so that the module finds the virtual devices. The previous system goes
  // back only after the module is released, while the virtual one is still in scope.
  nyx_os::WaveAudioSystem* previous = nyx_os::SetWaveAudioSystem(&system);
  AudioDeviceModule* adm =
      AudioDeviceModuleImpl::Create(5, AudioDeviceModule::kWindowsWaveAudio);
  ASSERT_TRUE(adm);
  adm->AddRef();
  AudioDeviceModule::AudioLayer layer;
  ASSERT_EQ(0, adm->ActiveAudioLayer(&layer));
  EXPECT_EQ(AudioDeviceModule::kWindowsWaveAudio, layer);
  // Has to come before the device selection and start calls, which an uninitialized module answers
  // with -1.
  ASSERT_EQ(0, adm->Init());
  EXPECT_EQ(1, adm->PlayoutDevices());
  ASSERT_EQ(0, adm->SetPlayoutDevice(AudioDeviceModule::kDefaultDevice));
  ASSERT_EQ(0, adm->SetRecordingDevice(AudioDeviceModule::kDefaultDevice));
  ASSERT_EQ(0, adm->InitPlayout());
  ASSERT_EQ(0, adm->InitRecording());
  // The start calls return once the audio thread has picked them up.
  ASSERT_EQ(0, adm->StartPlayout());
  EXPECT_TRUE(adm->Playing());
  // The flag passed to OpenHandle picks the direction as in AddDevice: true for output, false for
  // input.
  EXPECT_GE(system.QueuedHeaders(system.OpenHandle(true)), 3);
  ASSERT_EQ(0, adm->StartRecording());
  EXPECT_TRUE(adm->Recording());
  EXPECT_EQ(200, system.QueuedHeaders(system.OpenHandle(false)));
  EXPECT_EQ(0, adm->StopRecording());
  EXPECT_EQ(0, adm->StopPlayout());
  // -1 means that no output is open any more, so StopPlayout has closed the device rather than
  // just paused it.
  EXPECT_EQ(-1, system.OpenHandle(true));
  EXPECT_EQ(0, adm->Terminate());
  adm->Release();
  nyx_os::SetWaveAudioSystem(previous);
}

TEST(AudioDeviceModuleCreateTest, DefaultAndCoreLayersFallBackToWave) {
  // Core audio gets one speaker and wave audio gets two outputs, so the number of playout devices
  // reveals which system really serves the module.
  nyx_os::VirtualAudioSystem core;
  nyx_os::VirtualAudioSystem::Endpoint speaker;
  speaker.id = "spk";
  speaker.name = "Speaker";
  speaker.formats = {{48000, 2}};
  core.AddEndpoint(speaker);
  nyx_os::VirtualWaveAudioSystem wave;
  wave.AddDevice(true, {"Wave speakers", ""});
  wave.AddDevice(true, {"Wave headset", ""});
  nyx_os::AudioSystem* previous_core = nyx_os::SetAudioSystem(&core);
  nyx_os::WaveAudioSystem* previous_wave = nyx_os::SetWaveAudioSystem(&wave);

  // One round: whether core audio works, the layer asked for, the layer expected in use, and the
  // device count that confirms it.
  struct Case {
    bool core_usable;
    AudioDeviceModule::AudioLayer asked;
    AudioDeviceModule::AudioLayer used;
    int16_t playout_devices;
  };
  // Wave audio is used when asked for by name, even if core audio works. Otherwise core audio is
  // preferred: asking for it while it is unusable gives wave audio and its 2 devices, not a
  // failure.
  const Case cases[] = {
      {true, AudioDeviceModule::kPlatformDefaultAudio,
       AudioDeviceModule::kWindowsCoreAudio, 1},
      {true, AudioDeviceModule::kWindowsCoreAudio,
       AudioDeviceModule::kWindowsCoreAudio, 1},
      {true, AudioDeviceModule::kWindowsWaveAudio,
       AudioDeviceModule::kWindowsWaveAudio, 2},
      {false, AudioDeviceModule::kPlatformDefaultAudio,
       AudioDeviceModule::kWindowsWaveAudio, 2},
      {false, AudioDeviceModule::kWindowsCoreAudio,
       AudioDeviceModule::kWindowsWaveAudio, 2},
  };
  for (const Case& c : cases) {
    // Must be set before Create, because the layer is settled there: ActiveAudioLayer is read
    // below before Init.
    core.SetUsable(c.core_usable);
    AudioDeviceModule* adm = AudioDeviceModuleImpl::Create(9, c.asked);
    ASSERT_TRUE(adm);
    adm->AddRef();
    AudioDeviceModule::AudioLayer layer;
    ASSERT_EQ(0, adm->ActiveAudioLayer(&layer));
    EXPECT_EQ(c.used, layer) << c.asked << " usable " << c.core_usable;
    ASSERT_EQ(0, adm->Init());
    EXPECT_EQ(c.playout_devices, adm->PlayoutDevices()) << c.asked;
    // Each module goes away while both virtual systems are still installed, and before the next
    // round changes whether core audio is usable.
    adm->Release();
  }
  nyx_os::SetWaveAudioSystem(previous_wave);
  nyx_os::SetAudioSystem(previous_core);
}

}  // namespace
}  // namespace webrtc
