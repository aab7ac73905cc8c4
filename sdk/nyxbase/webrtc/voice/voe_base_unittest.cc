/*
 * Checks the engine's base interface from both sides: API calls from above, device callbacks from
 * below. A stand-alone device module logs its calls as named steps and can be told to fail one of
 * them, while a fake processor counts its own deletions and answers as the test asks. Tests built
 * on the fixture get a fresh engine and device, usually call Init through InitWithProcessor, and
 * then compare return values, LastError and the step list. The closing two tests use the engine's
 * own processor and feed it generated sound until the observer is warned.
 */
#include <math.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nyx_apm/audio_processor.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/utility/testing/memory_streams.h"
#include "webrtc/voice/include/voe_audio_processing.h"
#include "webrtc/voice/include/voe_base.h"
#include "webrtc/voice/include/voe_errors.h"
#include "webrtc/voice/testing/engine_device_module.h"
#include "webrtc/voice/transmit_mixer.h"
#include "webrtc/voice/voice_engine_impl.h"

namespace webrtc {
namespace {

using testing::MemoryOutStream;
using testing::EngineDeviceModule;

// Counts its deletions and lets the test pick what each live setting and
// the analog gain control answer.
class CountingProcessor : public nyx_apm::AudioProcessor {
 public:
  // The counter lives in the test and must outlive the processor: the engine deletes the
  // processor, so the object itself cannot be asked afterwards.
  explicit CountingProcessor(std::atomic<int>* deletions) : deletions_(deletions) {}
  ~CountingProcessor() override { ++*deletions_; }
  // Leaves the samples untouched and succeeds, so results in these tests do not depend on the
  // sound.
  int ProcessCapture(int16_t*, int, int, int) override { return 0; }
  int AnalyzeRender(const int16_t*, int, int) override { return 0; }
  // The setters compare fail with their own label, so at most one of them fails in a run. A label
  // spelled differently from the one here would make none fail.
  int EnableHighPassFilter(bool) override { return fail == "hpf" ? -1 : 0; }
  int SetNoiseSuppressionLevel(int) override { return fail == "ns" ? -1 : 0; }
  // The mode is stored even when the call is told to fail, so GainControlMode() answers the last
  // mode asked for, not the last one accepted.
  int SetGainControlMode(int mode) override {
    mode_ = mode;
    return fail == "agc mode" ? -1 : 0;
  }
  int EnableGainControl(bool enable) override {
    enabled_ = enable;
    return fail == "agc" ? -1 : 0;
  }
  int GainControlMode() const override { return mode_; }
  bool GainControlEnabled() const override { return enabled_; }
  void SetStreamAnalogLevel(int level) override { given_level = level; }
  int StreamAnalogLevel() const override { return wanted_level; }

  // A plain string without a lock, to be set before Init, which is when the engine applies these
  // settings.
  std::string fail;
  // Starts at -1, which the engine's 0..255 scale does not contain, so a test can tell "never
  // handed a level" from a level of 0.
  std::atomic<int> given_level{-1};
  // While this is -1 the processor wants no particular level, and the engine must leave the
  // microphone as it is.
  std::atomic<int> wanted_level{-1};

 private:
  std::atomic<int>* deletions_;
  int mode_ = nyx_apm::kAgcAdaptiveDigital;
  bool enabled_ = false;
};

// Keeps the reports in order of arrival as pairs of channel and code, so a test can compare the
// whole sequence at once.
class RecordingObserver : public VoiceEngineObserver {
 public:
  void OnError(int channel, int err_code) override {
    calls.push_back({channel, err_code});
  }
  std::vector<std::pair<int, int>> calls;
};

// Gives each test its own engine, interface and device module. The fixture holds a reference to
// the module so that steps and state can still be read after the engine has let go of it.
class VoEBaseTest : public ::testing::Test {
 protected:
  VoEBaseTest()
      : engine_(VoiceEngine::Create()),
        base_(VoEBase::GetInterface(engine_)),
        adm_(new EngineDeviceModule()) {
    // A new module starts with no reference of its own, so this one is what keeps it alive
    // independently of the engine.
    adm_->AddRef();
  }
  ~VoEBaseTest() override {
    // Releasing the interface and deleting the engine give up the engine's hold on the module, so
    // the fixture's reference has to go last.
    base_->Release();
    VoiceEngine::Delete(engine_);
    adm_->Release();
  }
  VoiceEngineImpl* impl() { return static_cast<VoiceEngineImpl*>(engine_); }
  // Hands the processor to the engine, which deletes it. After Terminate processor_ points at a
  // deleted object, and only deletions_ may still be read.
  int InitWithProcessor() {
    processor_ = new CountingProcessor(&deletions_);
    return base_->Init(adm_, processor_);
  }
  bool HasStep(const std::string& step) {
    const std::vector<std::string> steps = adm_->Steps();
    return std::find(steps.begin(), steps.end(), step) != steps.end();
  }

  // Declared before base_ because members are initialised in this order and base_ is obtained from
  // the engine.
  VoiceEngine* engine_;
  VoEBase* base_;
  EngineDeviceModule* adm_;
  // Members are destroyed after the destructor's body has run, so the processor deleted in there
  // can still count itself.
  std::atomic<int> deletions_{0};
  CountingProcessor* processor_ = nullptr;
};

TEST_F(VoEBaseTest, InitWithAnExternalModuleRunsTheDeviceStepsInOrder) {
  // Has to exist before Init, as the line it looks for is logged during that call.
  rtc::LogCapture log(rtc::LS_INFO);
  ASSERT_EQ(0, InitWithProcessor());
  EXPECT_TRUE(log.Contains("An external ADM implementation will be used in VoiceEngine"));
  EXPECT_EQ(0, base_->LastError());
  EXPECT_EQ(processor_, base_->audio_processing());
  EXPECT_EQ(adm_, impl()->audio_device());
  // The whole list is compared, so an added, missing or moved device call fails the test. Both
  // registrations come before the device's own Init, and SetAGC comes last.
  const std::vector<std::string> expected = {
      "RegisterEventObserver", "RegisterAudioCallback", "Init",
      "SetPlayoutDevice", "InitSpeaker", "SetRecordingDevice", "InitMicrophone",
      "StereoPlayoutIsAvailable", "SetStereoPlayout", "StereoRecordingIsAvailable",
      "SetStereoRecording", "SetAGC"};
  EXPECT_EQ(expected, adm_->Steps());
  EXPECT_EQ(static_cast<AudioTransport*>(base_->audio_transport()), adm_->transport());

  // A second Init changes nothing.
  adm_->ClearSteps();
  EXPECT_EQ(0, base_->Init(adm_, nullptr));
  EXPECT_TRUE(adm_->Steps().empty());
  EXPECT_EQ(processor_, base_->audio_processing());
}

// Each failing device step: what Init answers, the last error after it and
// whether the engine ended up initialised.
TEST_F(VoEBaseTest, DeviceStepsThatFailRecordTheirCodeAndGoOn) {
  struct Case {
    const char* step;
    int result;
    int last_error;
  };
  // SetAGC runs after the processing setup, so its code survives although Init still answers 0.
  // Only a failure of the device's own Init makes the call fail and skips the later steps.
  const Case cases[] = {
      // Codes of steps before the processing setup are replaced by its 0.
      {"RegisterEventObserver", 0, 0},
      {"RegisterAudioCallback", 0, 0},
      {"SetPlayoutDevice", 0, 0},
      {"InitSpeaker", 0, 0},
      {"SetRecordingDevice", 0, 0},
      {"InitMicrophone", 0, 0},
      {"StereoPlayoutIsAvailable", 0, 0},
      {"SetStereoPlayout", 0, 0},
      {"StereoRecordingIsAvailable", 0, 0},
      {"SetStereoRecording", 0, 0},
      {"SetAGC", 0, VE_AUDIO_DEVICE_ERROR},
      {"Init", -1, VE_AUDIO_DEVICE_ERROR},
  };
  // Each case needs a fresh engine and module, because an initialised engine ignores another Init
  // and a chosen failure stays with its module.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    VoiceEngine* engine = VoiceEngine::Create();
    VoEBase* base = VoEBase::GetInterface(engine);
    EngineDeviceModule* adm = new EngineDeviceModule();
    adm->AddRef();
    adm->Fail(c.step);
    // With no processor given the engine uses its own, so the fake one plays no part in these
    // results.
    EXPECT_EQ(c.result, base->Init(adm));
    EXPECT_EQ(c.last_error, base->LastError());
    EXPECT_EQ(c.result == 0, static_cast<VoiceEngineImpl*>(engine)->statistics().Initialized());
    // The steps after a failed one still ran (the last one always does
    // unless the device's own Init failed).
    const std::vector<std::string> steps = adm->Steps();
    EXPECT_EQ(c.result == 0, std::find(steps.begin(), steps.end(), "SetAGC") != steps.end());
    base->Release();
    VoiceEngine::Delete(engine);
    // An answer of 0 shows that the engine kept no reference, also in the case where Init failed.
    EXPECT_EQ(0, adm->Release());
  }
}

// Unlike most device steps, every one of the four processing settings is fatal to Init.
TEST_F(VoEBaseTest, AFailedProcessingSettingLeavesTheEngineUninitialised) {
  for (const char* fail : {"hpf", "ns", "agc mode", "agc"}) {
    SCOPED_TRACE(fail);
    VoiceEngine* engine = VoiceEngine::Create();
    VoEBase* base = VoEBase::GetInterface(engine);
    std::atomic<int> deletions{0};
    CountingProcessor* processor = new CountingProcessor(&deletions);
    processor->fail = fail;
    EXPECT_EQ(-1, base->Init(adm_, processor));
    // Read before CreateChannel below, which replaces this code with its own.
    EXPECT_EQ(VE_AUDIO_PROCESSING_ERROR, base->LastError());
    EXPECT_FALSE(static_cast<VoiceEngineImpl*>(engine)->statistics().Initialized());
    EXPECT_EQ(-1, base->CreateChannel());
    EXPECT_EQ(VE_NOT_INITIALIZED, base->LastError());
    base->Release();
    VoiceEngine::Delete(engine);
    // Kept and deleted by the engine even though Init failed.
    EXPECT_EQ(1, deletions.load());
  }
}

TEST_F(VoEBaseTest, TheEngineDeletesTheGivenProcessorExactlyOnce) {
  ASSERT_EQ(0, InitWithProcessor());
  EXPECT_EQ(0, base_->Terminate());
  EXPECT_EQ(1, deletions_.load());
  EXPECT_EQ(nullptr, base_->audio_processing());
  // Terminate again, then the engine's own end: no second delete.
  EXPECT_EQ(0, base_->Terminate());
  // Dropping the last interface reference ends the engine's session but not the engine, so an
  // interface can be fetched again from the same handle.
  base_->Release();
  base_ = VoEBase::GetInterface(engine_);
  base_->Release();
  VoiceEngine* handle = engine_;
  VoiceEngine::Delete(handle);
  EXPECT_EQ(1, deletions_.load());
  // The fixture's own teardown must not touch the engine again.
  engine_ = VoiceEngine::Create();
  base_ = VoEBase::GetInterface(engine_);
}

TEST_F(VoEBaseTest, TheLastReleaseTerminatesAndDropsTheModule) {
  VoiceEngine* engine = VoiceEngine::Create();
  VoEBase* base = VoEBase::GetInterface(engine);
  std::atomic<int> deletions{0};
  ASSERT_EQ(0, base->Init(adm_, new CountingProcessor(&deletions)));
  // The interface still holds a reference, so the engine lives on. Clearing the steps after this
  // call makes the list below show just what the final Release does.
  VoiceEngine::Delete(engine);
  adm_->ClearSteps();
  EXPECT_EQ(0, base->Release());
  // Both streams are stopped first, although neither was started here, and the device is
  // terminated last, after the two registration calls.
  const std::vector<std::string> expected = {"StopPlayout", "StopRecording",
                                             "RegisterEventObserver",
                                             "RegisterAudioCallback", "Terminate"};
  EXPECT_EQ(expected, adm_->Steps());
  EXPECT_EQ(1, deletions.load());
  // Only the fixture's reference is left.
  adm_->AddRef();
  // Release answers the count that is left: from the fixture's 1 up to 2 and back to 1. A
  // reference kept by the engine would make it 2.
  EXPECT_EQ(1, adm_->Release());
}

TEST_F(VoEBaseTest, ChannelOperationsNeedInitAndAKnownChannel) {
  EXPECT_EQ(-1, base_->StartPlayout(0));
  EXPECT_EQ(VE_NOT_INITIALIZED, base_->LastError());
  ASSERT_EQ(0, InitWithProcessor());
  const int ch = base_->CreateChannel();
  ASSERT_GE(ch, 0);
  // The operations share one signature, int(int), so pointers to them fit in a single list and run
  // through the same check.
  for (auto op : {&VoEBase::StartReceive, &VoEBase::StopReceive, &VoEBase::StartPlayout,
                  &VoEBase::StopPlayout, &VoEBase::StartSend, &VoEBase::StopSend,
                  &VoEBase::DeleteChannel}) {
    // A new Init resets the last error to 0, so the code left by the previous operation cannot
    // satisfy the check below. Terminate also deletes the fake processor, and later rounds run on
    // the engine's own.
    base_->Terminate();
    ASSERT_EQ(0, base_->Init(adm_, nullptr));
    EXPECT_EQ(-1, (base_->*op)(ch + 100));
    EXPECT_EQ(VE_CHANNEL_NOT_FOUND, base_->LastError());
  }
  EXPECT_EQ(-1, base_->AssociateSendChannel(ch + 100, ch));
  EXPECT_EQ(VE_CHANNEL_NOT_FOUND, base_->LastError());
}

TEST_F(VoEBaseTest, TheDevicePlaysWhileAnyChannelPlays) {
  ASSERT_EQ(0, InitWithProcessor());
  const int a = base_->CreateChannel();
  const int b = base_->CreateChannel();
  ASSERT_GE(a, 0);
  // Ids grow with each new channel, so the second is larger than the first.
  ASSERT_GT(b, a);
  EXPECT_EQ(0, base_->StartPlayout(a));
  EXPECT_TRUE(adm_->Playing());
  EXPECT_EQ(0, base_->StartPlayout(b));
  // The count goes 1, 2, then back to 1 after the first stop, which keeps the device running, and
  // to 0 after the second, which stops it.
  EXPECT_EQ(2, impl()->NumOfPlayingChannels());
  EXPECT_EQ(0, base_->StopPlayout(a));
  EXPECT_TRUE(adm_->Playing());
  EXPECT_EQ(0, base_->StopPlayout(b));
  EXPECT_FALSE(adm_->Playing());

  // A device that cannot start leaves the channel as it was.
  adm_->Fail("StartPlayout");
  EXPECT_EQ(-1, base_->StartPlayout(a));
  EXPECT_EQ(VE_AUDIO_DEVICE_ERROR, base_->LastError());
  // The count is back at 0, so a later start is again the first one and tries the device anew.
  EXPECT_EQ(0, impl()->NumOfPlayingChannels());
}

TEST_F(VoEBaseTest, TheDeviceRecordsWhileAnyChannelSendsOrTheMicrophoneIsRecorded) {
  ASSERT_EQ(0, InitWithProcessor());
  const int a = base_->CreateChannel();
  const int b = base_->CreateChannel();
  EXPECT_EQ(0, base_->StartSend(a));
  EXPECT_EQ(0, base_->StartSend(b));
  EXPECT_TRUE(adm_->Recording());
  EXPECT_EQ(0, base_->StopSend(a));
  EXPECT_TRUE(adm_->Recording());
  // Deleting the last sender stops the device.
  EXPECT_EQ(0, base_->DeleteChannel(b));
  EXPECT_FALSE(adm_->Recording());

  // The microphone recorded to a file keeps the device recording.
  EXPECT_EQ(0, base_->StartSend(a));
  MemoryOutStream out;
  // Mono 16-bit samples at 16000 Hz make 16000 * 16 = 256000 bits per second, and 160 of them last
  // 10 ms.
  CodecInst pcm = {100, "L16", 16000, 160, 1, 256000};
  ASSERT_EQ(0, impl()->transmit_mixer()->StartRecordingMicrophone(&out, &pcm));
  // Answers 0 although the device goes on: not stopping it for the file's sake is no error.
  EXPECT_EQ(0, base_->StopSend(a));
  EXPECT_TRUE(adm_->Recording());
  // Needed twice over: out is a local that must not be written to after the test, and with the
  // file still open the next StopSend would leave the device alone and never meet the failure set
  // below.
  impl()->transmit_mixer()->StopRecordingMicrophone();

  adm_->Fail("StopRecording");
  EXPECT_EQ(0, base_->StartSend(a));
  EXPECT_EQ(-1, base_->StopSend(a));
  EXPECT_EQ(VE_STOP_RECORDING_FAILED, base_->LastError());
}

TEST_F(VoEBaseTest, DeleteChannelRemovesTheChannelEvenWhenTheDeviceWillNotStop) {
  ASSERT_EQ(0, InitWithProcessor());
  const int a = base_->CreateChannel();
  ASSERT_EQ(0, base_->StartPlayout(a));
  adm_->Fail("StopPlayout");
  // Here -1 speaks of the device only. The id is no longer valid, so the caller has no channel
  // left to delete again.
  EXPECT_EQ(-1, base_->DeleteChannel(a));
  EXPECT_EQ(VE_STOP_PLAYOUT_FAILED, base_->LastError());
  EXPECT_EQ(0u, impl()->channel_manager().NumOfChannels());
  // A new channel never takes the old id.
  EXPECT_EQ(a + 1, base_->CreateChannel());
}

// The device's microphone level against the engine's 0..255 scale: the
// device is told a new level only when the gain control wants another one.
TEST_F(VoEBaseTest, MicrophoneLevelIsScaledBothWays) {
  ASSERT_EQ(0, InitWithProcessor());
  const int ch = base_->CreateChannel();
  ASSERT_EQ(0, base_->StartSend(ch));
  struct Case {
    uint32_t max_volume;
    uint32_t current;
    int wanted;  // -1: no analog control, the level stays
    uint32_t expected_new;
    int expected_given;  // the level the processing was handed
  };
  // For a maximum of 100, a level of 50 becomes 50 * 255 / 100 = 127.5, rounded to 128, and a wish
  // for 255 goes back as 255 * 100 / 255 = 100. With a maximum of 0 there is nothing to scale by,
  // so the processor is handed 0 and no change is asked for.
  const Case cases[] = {
      {255, 0, 200, 0, 0},     // no level: never a change
      {255, 128, -1, 0, 128},  // unchanged
      {255, 128, 128, 0, 128},
      {255, 128, 200, 200, 128},
      {100, 50, 255, 100, 128},  // 50 of 100 is 128 of 255; full scale back
      {0, 128, 200, 0, 0},       // a device without a maximum
  };
  // Silence is enough, as the fake processor ignores the samples; 160 of them are 10 ms at 16000
  // Hz.
  int16_t samples[160] = {0};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.max_volume << " " << c.current << " " << c.wanted);
    // Changed between callbacks without a new Init, so the engine must not rely on a maximum
    // remembered from Init.
    adm_->max_microphone_volume = c.max_volume;
    processor_->wanted_level = c.wanted;
    // A value no case expects, which proves that the callback writes its output even when the
    // answer is 0, meaning no change.
    uint32_t new_level = 12345;
    EXPECT_EQ(0, base_->audio_transport()->OnRecordedData(samples, 160, 2, 1, 16000, 0, 0,
                                                          c.current, false, new_level));
    EXPECT_EQ(c.expected_new, new_level);
    EXPECT_EQ(c.expected_given, processor_->given_level.load());
  }
}

TEST_F(VoEBaseTest, DeviceErrorsAndWarningsReachTheObserver) {
  ASSERT_EQ(0, InitWithProcessor());
  RecordingObserver observer;
  EXPECT_EQ(0, base_->RegisterVoiceEngineObserver(observer));
  EXPECT_EQ(-1, base_->RegisterVoiceEngineObserver(observer));
  EXPECT_EQ(VE_INVALID_OPERATION, base_->LastError());
  // The pointer the engine registered with the device during Init; calling it directly plays the
  // part of a device reporting trouble.
  AudioDeviceObserver* device_observer = adm_->observer();
  ASSERT_NE(nullptr, device_observer);
  device_observer->OnErrorIsReported(AudioDeviceObserver::kRecordingError);
  device_observer->OnErrorIsReported(AudioDeviceObserver::kPlayoutError);
  device_observer->OnErrorIsReported(static_cast<AudioDeviceObserver::ErrorCode>(7));
  device_observer->OnWarningIsReported(AudioDeviceObserver::kRecordingWarning);
  device_observer->OnWarningIsReported(AudioDeviceObserver::kPlayoutWarning);
  device_observer->OnWarningIsReported(static_cast<AudioDeviceObserver::WarningCode>(7));
  const std::vector<std::pair<int, int>> expected = {
      {-1, VE_RUNTIME_REC_ERROR}, {-1, VE_RUNTIME_PLAY_ERROR}, {-1, 0},
      {-1, VE_RUNTIME_REC_WARNING}, {-1, VE_RUNTIME_PLAY_WARNING}, {-1, 0}};
  EXPECT_EQ(expected, observer.calls);

  EXPECT_EQ(0, base_->DeRegisterVoiceEngineObserver());
  device_observer->OnErrorIsReported(AudioDeviceObserver::kRecordingError);
  // Still the six reports from before, so the error sent after deregistration went nowhere.
  EXPECT_EQ(expected.size(), observer.calls.size());
  // A second deregistration answers 0 and records 8088.
  EXPECT_EQ(0, base_->DeRegisterVoiceEngineObserver());
  EXPECT_EQ(VE_INVALID_OPERATION, base_->LastError());
}

// After deregistration the transmit mixer's once-a-second report must not
// reach the old observer.
TEST_F(VoEBaseTest, DeregistrationAlsoSilencesTheTransmitMixer) {
  // The transmit mixer keeps an observer registration of its own, so clearing the one in the base
  // interface would not be enough.
  ASSERT_EQ(0, InitWithProcessor());
  RecordingObserver observer;
  ASSERT_EQ(0, base_->RegisterVoiceEngineObserver(observer));
  ASSERT_EQ(0, base_->DeRegisterVoiceEngineObserver());
  RecordingObserver second;
  // The mixer takes a new observer again: it had really dropped the first.
  EXPECT_EQ(0, impl()->transmit_mixer()->RegisterVoiceEngineObserver(second));
  // The second observer is a local and the engine outlives it, so the mixer has to forget it
  // before the test returns.
  impl()->transmit_mixer()->DeRegisterVoiceEngineObserver();
}

TEST_F(VoEBaseTest, CapturedDataForNoChannelsDoesNothing) {
  ASSERT_EQ(0, InitWithProcessor());
  int16_t samples[160] = {0};
  EXPECT_EQ(0, base_->audio_transport()->OnCapturedDataForChannels(
                   nullptr, 0, samples, 16000, 1, 160, 0, 100, false, true));
  // Still at its starting value, though processing was requested and a volume of 100 was passed
  // in: an empty list returns before the processor is given a level.
  EXPECT_EQ(-1, processor_->given_level.load());
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// The engine's own processor: clipped capture at full microphone level
// reaches the observer as a saturation warning on the next monitor tick,
// and the device is asked to turn the microphone down.
TEST(VoEBaseProcessingTest, SaturatedCaptureWarnsTheObserverAndLowersTheLevel) {
  VoiceEngine* engine = VoiceEngine::Create();
  VoEBase* base = VoEBase::GetInterface(engine);
  testing::EngineDeviceModule* adm = new testing::EngineDeviceModule();
  adm->AddRef();
  ASSERT_EQ(0, base->Init(adm));
  RecordingObserver observer;
  ASSERT_EQ(0, base->RegisterVoiceEngineObserver(observer));
  int16_t samples[160];
  // A full-scale square wave: eight samples at the bottom, eight at the top, so 16 samples a
  // period or 1000 Hz at 16000 Hz.
  for (int i = 0; i < 160; ++i)
    samples[i] = (i / 8) % 2 ? 32767 : -32768;
  uint32_t lowest = 255;
  // 200 blocks of 10 ms are two seconds of sound, time for the gain control to react. The level
  // passed in stays at 255, since the loop does not apply what it is asked for.
  for (int n = 0; n < 200; ++n) {
    uint32_t new_level = 0;
    base->audio_transport()->OnRecordedData(samples, 160, 2, 1, 16000, 0, 0, 255, false,
                                            new_level);
    // 0 means no change, so it must not be taken for the lowest level.
    if (new_level != 0)
      lowest = std::min(lowest, new_level);
  }
  EXPECT_LT(lowest, 255u);
  // Called by hand, so the test does not have to wait for the monitor's own second to pass.
  static_cast<VoiceEngineImpl*>(engine)->transmit_mixer()->OnMonitorTick();
  // Searches the whole list, because other reports may have arrived before or after this one.
  EXPECT_NE(observer.calls.end(),
            std::find(observer.calls.begin(), observer.calls.end(),
                      std::make_pair(-1, voe::TransmitMixer::kSaturationWarning)));
  // The observer is a local and must be removed while it and the engine both still exist.
  base->DeRegisterVoiceEngineObserver();
  base->Release();
  VoiceEngine::Delete(engine);
  adm->Release();
}

}  // namespace
}  // namespace webrtc

namespace webrtc {
namespace {

// Typing detection on the engine's own processor: key presses during what
// the voice detector takes for voice are reported once per monitor tick,
// and so is their end.
TEST(VoEBaseProcessingTest, TypingNoiseReachesTheObserver) {
  VoiceEngine* engine = VoiceEngine::Create();
  VoEBase* base = VoEBase::GetInterface(engine);
  VoEAudioProcessing* apm = VoEAudioProcessing::GetInterface(engine);
  testing::EngineDeviceModule* adm = new testing::EngineDeviceModule();
  adm->AddRef();
  ASSERT_EQ(0, base->Init(adm));
  // Switched on after Init and before any capture, so that all the blocks below are examined for
  // typing.
  ASSERT_EQ(0, apm->SetTypingDetectionStatus(true));
  RecordingObserver observer;
  ASSERT_EQ(0, base->RegisterVoiceEngineObserver(observer));
  voe::TransmitMixer* mixer = static_cast<VoiceEngineImpl*>(engine)->transmit_mixer();
  int16_t samples[160];
  // Runs on across blocks. One block holds 150 * 0.01 = 1.5 periods of the fundamental, so
  // restarting at 0 would make the wave jump by half a period at every block.
  int64_t n = 0;
  auto capture = [&](bool key_pressed) {
    // A vowel-like signal: a 150 Hz fundamental with falling harmonics.
    for (int i = 0; i < 160; ++i, ++n) {
      double v = 0;
      // Twelve harmonics reach up to 12 * 150 = 1800 Hz, each weaker by its number.
      for (int h = 1; h <= 12; ++h)
        v += sin(2 * M_PI * 150 * h * n / 16000.0) / h;
      // The sum of the harmonics stays below 1.86, so the samples stay below 5000 * 1.86 = 9300
      // and fit in 16 bits.
      samples[i] = static_cast<int16_t>(5000 * v);
    }
    // The current level passed below is 0, which never leads to a level change, so gain control
    // stays out of this test.
    uint32_t new_level = 0;
    base->audio_transport()->OnRecordedData(samples, 160, 2, 1, 16000, 0, 0, 0, key_pressed,
                                            new_level);
  };
  for (int i = 0; i < 100; ++i)
    capture(true);
  mixer->OnMonitorTick();
  // Must stop the test when nothing was reported, because back() on an empty vector is undefined.
  ASSERT_FALSE(observer.calls.empty());
  EXPECT_EQ(std::make_pair(-1, voe::TransmitMixer::kTypingNoiseWarning), observer.calls.back());
  // Starts at -1 so that the 0 checked below must have been written by the call. It is 0 because
  // the last key press came with the latest block.
  int seconds = -1;
  EXPECT_EQ(0, apm->TimeSinceLastTyping(seconds));
  EXPECT_EQ(0, seconds);
  // The same voice goes on for another second without keys, so the key presses are the only thing
  // that changes before the next report.
  for (int i = 0; i < 100; ++i)
    capture(false);
  mixer->OnMonitorTick();
  EXPECT_EQ(std::make_pair(-1, voe::TransmitMixer::kTypingNoiseOffWarning),
            observer.calls.back());
  base->DeRegisterVoiceEngineObserver();
  // Each GetInterface call took its own reference, so both interfaces are released before the
  // engine is deleted.
  apm->Release();
  base->Release();
  VoiceEngine::Delete(engine);
  adm->Release();
}

}  // namespace
}  // namespace webrtc
