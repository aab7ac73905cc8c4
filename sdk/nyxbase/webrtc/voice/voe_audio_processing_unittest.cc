#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/voice/include/voe_audio_processing.h"
#include "webrtc/voice/include/voe_codec.h"
#include "webrtc/voice/testing/voice_engine_fixture.h"
#include "webrtc/voice/transmit_mixer.h"
#include "webrtc/voice/typing_detector.h"

namespace webrtc {
namespace {

using testing::VoiceEngineFixture;

class VoEAudioProcessingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(0, f_.Init());
    apm_ = VoEAudioProcessing::GetInterface(f_.engine());
  }
  void TearDown() override { apm_->Release(); }

  VoiceEngineFixture f_;
  VoEAudioProcessing* apm_ = nullptr;
};

// Each noise-suppression mode sets the processor's level (0 low .. 3 very
// high) and reads back as the mode of that level; "unchanged" keeps it.
TEST_F(VoEAudioProcessingTest, NoiseSuppressionModesMapToLevels) {
  struct Case {
    int mode;
    int level;
    NsModes read_back;
  } const cases[] = {
      {kNsDefault, 1, kNsModerateSuppression},
      {kNsConference, 2, kNsHighSuppression},
      {kNsLowSuppression, 0, kNsLowSuppression},
      {kNsModerateSuppression, 1, kNsModerateSuppression},
      {kNsHighSuppression, 2, kNsHighSuppression},
      {kNsVeryHighSuppression, 3, kNsVeryHighSuppression},
      {7, 1, kNsModerateSuppression},
      {kNsVeryHighSuppression, 3, kNsVeryHighSuppression},
      {kNsUnchanged, 3, kNsVeryHighSuppression},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(0, apm_->SetNsStatus(true, static_cast<NsModes>(c.mode)));
    EXPECT_EQ(c.level, f_.processing()->NoiseSuppressionLevel());
    EXPECT_TRUE(f_.processing()->NoiseSuppressionEnabled());
    bool enabled = false;
    NsModes mode = kNsUnchanged;
    ASSERT_EQ(0, apm_->GetNsStatus(enabled, mode));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(c.read_back, mode);
  }
  ASSERT_EQ(0, apm_->SetNsStatus(false, kNsUnchanged));
  EXPECT_FALSE(f_.processing()->NoiseSuppressionEnabled());
}

// Gain-control modes: the device's own gain control follows the switch,
// except with fixed digital gain, which leaves the microphone alone.
TEST_F(VoEAudioProcessingTest, GainControlModesAndTheDeviceAgc) {
  struct Case {
    int mode;
    int processor_mode;  // 0 adaptive analog, 1 adaptive digital, 2 fixed
                         // digital
    AgcModes read_back;
    bool device_touched;
  } const cases[] = {
      {kAgcAdaptiveAnalog, 0, kAgcAdaptiveAnalog, true},
      {kAgcAdaptiveDigital, 1, kAgcAdaptiveDigital, true},
      {kAgcFixedDigital, 2, kAgcFixedDigital, false},
      {kAgcUnchanged, 2, kAgcFixedDigital, false},
      {kAgcDefault, 0, kAgcAdaptiveAnalog, true},
      // Names no mode but lies within the type's values (three bits).
      {7, 0, kAgcAdaptiveAnalog, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    f_.adm().ClearCalls();
    ASSERT_EQ(0, apm_->SetAgcStatus(true, static_cast<AgcModes>(c.mode)));
    EXPECT_EQ(c.processor_mode, f_.processing()->GainControlMode());
    bool enabled = false;
    AgcModes mode = kAgcUnchanged;
    ASSERT_EQ(0, apm_->GetAgcStatus(enabled, mode));
    EXPECT_TRUE(enabled);
    EXPECT_EQ(c.read_back, mode);
    const std::vector<std::string> calls = f_.adm().Calls();
    EXPECT_EQ(c.device_touched,
              std::find(calls.begin(), calls.end(), "SetAGC") != calls.end());
  }
  // A device refusing its gain control: recorded, and the setting holds.
  f_.adm().fail.insert("SetAGC");
  f_.ClearError();
  EXPECT_EQ(0, apm_->SetAgcStatus(false, kAgcAdaptiveDigital));
  EXPECT_EQ(VE_AUDIO_DEVICE_ERROR, f_.LastError());
  EXPECT_FALSE(f_.processing()->GainControlEnabled());
}

TEST_F(VoEAudioProcessingTest, GainControlConfigReadsBack) {
  const AgcConfig config = {9, 20, false};
  ASSERT_EQ(0, apm_->SetAgcConfig(config));
  AgcConfig read = {0, 0, true};
  ASSERT_EQ(0, apm_->GetAgcConfig(read));
  EXPECT_EQ(9, read.targetLeveldBOv);
  EXPECT_EQ(20, read.digitalCompressionGaindB);
  EXPECT_FALSE(read.limiterEnable);
  // Target levels go to 31 dB below full scale.
  const AgcConfig bad = {32, 20, false};
  EXPECT_EQ(-1, apm_->SetAgcConfig(bad));
  EXPECT_EQ(VE_AUDIO_PROCESSING_ERROR, f_.LastError());
}

// The echo canceller and the mobile echo control never run together:
// enabling one switches the other off (recording 8097 as a warning), and
// the status reports whichever was chosen last.
TEST_F(VoEAudioProcessingTest,
       EchoCancellerAndMobileEchoControlExcludeEachOther) {
  nyx_apm::AudioProcessor* p = f_.processing();
  bool enabled = false;
  EcModes mode = kEcUnchanged;
  ASSERT_EQ(0, apm_->GetEcStatus(enabled, mode));
  EXPECT_FALSE(enabled);
  EXPECT_EQ(kEcAec, mode);

  ASSERT_EQ(0, apm_->SetEcStatus(true, kEcConference));
  EXPECT_TRUE(p->EchoCancellationEnabled());
  EXPECT_EQ(0, f_.LastError());

  ASSERT_EQ(0, apm_->SetEcStatus(true, kEcAecm));
  EXPECT_EQ(VE_AUDIO_PROCESSING_ERROR, f_.LastError());
  EXPECT_FALSE(p->EchoCancellationEnabled());
  EXPECT_TRUE(p->MobileEchoControlEnabled());
  ASSERT_EQ(0, apm_->GetEcStatus(enabled, mode));
  EXPECT_TRUE(enabled);
  EXPECT_EQ(kEcAecm, mode);

  // "Unchanged" follows the last choice: the mobile control goes off.
  ASSERT_EQ(0, apm_->SetEcStatus(false, kEcUnchanged));
  EXPECT_FALSE(p->MobileEchoControlEnabled());
  ASSERT_EQ(0, apm_->GetEcStatus(enabled, mode));
  EXPECT_FALSE(enabled);
  EXPECT_EQ(kEcAecm, mode);

  ASSERT_EQ(0, apm_->SetEcStatus(true, kEcAecm));
  f_.ClearError();
  ASSERT_EQ(0, apm_->SetEcStatus(true, kEcDefault));
  EXPECT_EQ(VE_AUDIO_PROCESSING_ERROR, f_.LastError());
  EXPECT_TRUE(p->EchoCancellationEnabled());
  EXPECT_FALSE(p->MobileEchoControlEnabled());

  f_.ClearError();
  EXPECT_EQ(-1, apm_->SetEcStatus(true, static_cast<EcModes>(5)));
  EXPECT_EQ(VE_INVALID_ARGUMENT, f_.LastError());
  EXPECT_TRUE(p->EchoCancellationEnabled());
}

// The mobile echo control works up to 16 kHz: once it is chosen, the
// capture of a 48 kHz send codec is built at 16 kHz instead of 32 kHz.
// Chosen after the processor ran above 16 kHz, the library refuses it.
TEST_F(VoEAudioProcessingTest, MobileEchoControlCapsTheCaptureRate) {
  VoECodec* codec = VoECodec::GetInterface(f_.engine());
  const int channel = f_.NewChannel();
  const CodecInst opus = {111, "opus", 48000, 960, 1, 32000};
  ASSERT_EQ(0, codec->SetSendCodec(channel, opus));
  ASSERT_EQ(0, f_.base()->StartSend(channel));
  auto capture_rate = [&] {
    std::vector<int16_t> block(480, 0);
    uint32_t new_level = 0;
    f_.base()->audio_transport()->OnRecordedData(block.data(), 480, 2, 1, 48000,
                                                 0, 0, 0, false, new_level);
    return f_.impl()->transmit_mixer()->capture_frame().sample_rate_hz_;
  };
  ASSERT_EQ(0, apm_->SetEcStatus(true, kEcAecm));
  EXPECT_EQ(16000, capture_rate());
  EXPECT_EQ(16000, capture_rate());
  ASSERT_EQ(0, apm_->SetEcStatus(true, kEcAec));
  EXPECT_EQ(32000, capture_rate());
  f_.ClearError();
  EXPECT_EQ(-1, apm_->SetEcStatus(true, kEcAecm));
  EXPECT_EQ(VE_AUDIO_PROCESSING_ERROR, f_.LastError());
  EXPECT_EQ(32000, capture_rate());
  codec->Release();
}

// Echo metrics need the echo canceller running; metrics and delay logging
// are switched together and a mismatch between them is reported.
TEST_F(VoEAudioProcessingTest, EchoMetrics) {
  int erl = 0, erle = 0, rerl = 0, a_nlp = 0;
  EXPECT_EQ(-1, apm_->GetEchoMetrics(erl, erle, rerl, a_nlp));
  EXPECT_EQ(VE_AUDIO_PROCESSING_ERROR, f_.LastError());
  ASSERT_EQ(0, apm_->SetEcStatus(true, kEcAec));
  ASSERT_EQ(0, apm_->SetEcMetricsStatus(true));
  bool enabled = false;
  ASSERT_EQ(0, apm_->GetEcMetricsStatus(enabled));
  EXPECT_TRUE(enabled);
  EXPECT_EQ(0, apm_->GetEchoMetrics(erl, erle, rerl, a_nlp));
  int median = 0, std = 0;
  float poor = 0;
  EXPECT_EQ(0, apm_->GetEcDelayMetrics(median, std, poor));

  ASSERT_EQ(0, f_.processing()->EnableEchoDelayLogging(false));
  f_.ClearError();
  EXPECT_EQ(-1, apm_->GetEcMetricsStatus(enabled));
  EXPECT_EQ(VE_AUDIO_PROCESSING_ERROR, f_.LastError());
}

TEST_F(VoEAudioProcessingTest, MobileEchoModes) {
  struct Case {
    int mode;
    AecmModes read_back;
  } const cases[] = {{kAecmEarpiece, kAecmEarpiece},
                     {kAecmLoudSpeakerphone, kAecmLoudSpeakerphone},
                     {kAecmQuietEarpieceOrHeadset, kAecmQuietEarpieceOrHeadset},
                     {kAecmSpeakerphone, kAecmSpeakerphone},
                     {7, kAecmQuietEarpieceOrHeadset}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(
        0, apm_->SetAecmMode(static_cast<AecmModes>(c.mode), c.mode % 2 == 0));
    AecmModes mode = kAecmEarpiece;
    bool cng = false;
    ASSERT_EQ(0, apm_->GetAecmMode(mode, cng));
    EXPECT_EQ(c.read_back, mode);
    EXPECT_EQ(c.mode % 2 == 0, cng);
  }
}

// Typing detection rides on voice detection: off, the time since the last
// typing is refused with 8003.
TEST_F(VoEAudioProcessingTest, TypingDetectionNeedsVoiceDetection) {
  int seconds = -1;
  EXPECT_EQ(-1, apm_->TimeSinceLastTyping(seconds));
  EXPECT_EQ(VE_FEATURE_NOT_ENABLED, f_.LastError());
  ASSERT_EQ(0, apm_->SetTypingDetectionStatus(true));
  bool enabled = false;
  ASSERT_EQ(0, apm_->GetTypingDetectionStatus(enabled));
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(f_.processing()->VoiceDetectionEnabled());
  EXPECT_EQ(0, apm_->TimeSinceLastTyping(seconds));
  EXPECT_GE(seconds, 0);
  ASSERT_EQ(0, apm_->SetTypingDetectionStatus(false));
  EXPECT_EQ(-1, apm_->TimeSinceLastTyping(seconds));
}

// The five values reach the transmit mixer's detector, with 0 as sixth.
TEST_F(VoEAudioProcessingTest, TypingParametersReachTheDetector) {
  struct Spy : TypingDetector {
    void SetParameters(int a, int b, int c, int d, int e, int g) override {
      values = {a, b, c, d, e, g};
    }
    std::vector<int> values;
  } spy;
  f_.impl()->transmit_mixer()->SetTypingDetector(&spy);
  EXPECT_EQ(0, apm_->SetTypingDetectionParameters(1, 2, 3, 4, 5));
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 0}), spy.values);
  f_.impl()->transmit_mixer()->SetTypingDetector(nullptr);
}

// The detector's cost model. By default any block with a key press and
// voice is typing. Tuned to cost 2, threshold 3, decay 1 and a key counting
// for 1 block after it went down, the penalty runs 2, 3 (after decays of
// 1: 1+2), 4, 5 over four typing blocks: reported from the third on, and
// not once the key is 2 blocks old.
TEST(TypingDetectorTest, ParametersSetTheCostModel) {
  TypingDetector detector;
  EXPECT_TRUE(detector.Process(true, true));
  EXPECT_FALSE(detector.Process(true, false));
  EXPECT_FALSE(detector.Process(false, true));

  TypingDetector tuned;
  tuned.SetParameters(0, 2, 3, 1, 1, 0);  // 0: window unchanged
  const struct {
    bool key, voice, typing;
  } blocks[] = {{true, true, false},
                {false, true, false},
                {true, true, true},
                {false, true, true},
                {false, true, false}};
  for (const auto& b : blocks)
    EXPECT_EQ(b.typing, tuned.Process(b.key, b.voice));
  EXPECT_EQ(0, tuned.TimeSinceLastDetectionInSeconds());
}

TEST_F(VoEAudioProcessingTest, DriftCompensationIsNotSupported) {
  EXPECT_EQ(-1, apm_->EnableDriftCompensation(true));
  EXPECT_EQ(VE_AUDIO_PROCESSING_ERROR, f_.LastError());
  EXPECT_FALSE(apm_->DriftCompensationEnabled());
}

// These need no initialised engine: before Init (no processor) they do
// nothing and read as off; after it they act.
TEST(VoEAudioProcessingStateTest, SettingsWithoutInitCheck) {
  VoiceEngineFixture f;
  VoEAudioProcessing* apm = VoEAudioProcessing::GetInterface(f.engine());
  apm->SetDelayOffsetMs(30);
  EXPECT_EQ(0, apm->DelayOffsetMs());
  EXPECT_FALSE(apm->IsHighPassFilterEnabled());
  EXPECT_EQ(-1, apm->EnableHighPassFilter(true));
  apm->EnableStereoChannelSwapping(true);
  EXPECT_TRUE(apm->IsStereoChannelSwappingEnabled());

  ASSERT_EQ(0, f.Init());
  apm->SetDelayOffsetMs(30);
  EXPECT_EQ(30, apm->DelayOffsetMs());
  // Init switches the filter on.
  EXPECT_TRUE(apm->IsHighPassFilterEnabled());
  ASSERT_EQ(0, apm->EnableHighPassFilter(false));
  EXPECT_FALSE(apm->IsHighPassFilterEnabled());
  apm->Release();
}

}  // namespace
}  // namespace webrtc
