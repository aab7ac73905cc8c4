#include "nyx_apm/audio_processor.h"

#include <math.h>

#include <vector>

#include <gtest/gtest.h>

namespace nyx_apm {
namespace {

double Rms(const std::vector<int16_t>& s) {
  double sum = 0;
  for (int16_t v : s)
    sum += static_cast<double>(v) * v;
  return sqrt(sum / s.size());
}

TEST(AudioProcessorTest, RefusesFormatsItDoesNotTake) {
  std::unique_ptr<AudioProcessor> apm = AudioProcessor::Create(Settings());
  ASSERT_TRUE(apm);
  std::vector<int16_t> frame(960);
  EXPECT_EQ(-1, apm->ProcessCapture(frame.data(), 44100, 1, 0));
  EXPECT_EQ(-1, apm->ProcessCapture(frame.data(), 16000, 3, 0));
  EXPECT_EQ(-1, apm->ProcessCapture(nullptr, 16000, 1, 0));
  EXPECT_EQ(-1, apm->AnalyzeRender(frame.data(), 11025, 1));
  EXPECT_EQ(0, apm->ProcessCapture(frame.data(), 16000, 1, 0));
  EXPECT_EQ(0, apm->AnalyzeRender(frame.data(), 48000, 2));
}

// With nothing enabled the audio passes unchanged (within rounding).
TEST(AudioProcessorTest, PassesAudioThroughWhenNothingIsOn) {
  std::unique_ptr<AudioProcessor> apm = AudioProcessor::Create(Settings());
  ASSERT_TRUE(apm);
  std::vector<int16_t> frame(160);
  for (size_t i = 0; i < frame.size(); ++i)
    frame[i] = static_cast<int16_t>(8000 * sin(2 * M_PI * 440 * i / 16000.0));
  const std::vector<int16_t> before = frame;
  ASSERT_EQ(0, apm->ProcessCapture(frame.data(), 16000, 1, 0));
  for (size_t i = 0; i < frame.size(); ++i)
    EXPECT_NEAR(before[i], frame[i], 1) << i;
}

// The high-pass filter removes a constant offset; noise suppression lowers
// steady noise.
TEST(AudioProcessorTest, HighPassAndNoiseSuppressionAct) {
  Settings settings;
  settings.high_pass_filter = true;
  std::unique_ptr<AudioProcessor> hpf = AudioProcessor::Create(settings);
  ASSERT_TRUE(hpf);
  std::vector<int16_t> dc(160, 4000);
  for (int i = 0; i < 100; ++i) {
    std::fill(dc.begin(), dc.end(), 4000);
    ASSERT_EQ(0, hpf->ProcessCapture(dc.data(), 16000, 1, 0));
  }
  EXPECT_LT(Rms(dc), 400);

  settings = Settings();
  settings.noise_suppression = true;
  settings.noise_suppression_level = 3;
  std::unique_ptr<AudioProcessor> ns = AudioProcessor::Create(settings);
  ASSERT_TRUE(ns);
  unsigned seed = 3;
  double in_rms = 0, out_rms = 0;
  for (int i = 0; i < 300; ++i) {
    std::vector<int16_t> noise(160);
    for (auto& v : noise) {
      seed = seed * 1103515245u + 12345u;
      v = static_cast<int16_t>(static_cast<int>((seed >> 16) % 4001) - 2000);
    }
    const double before = Rms(noise);
    ASSERT_EQ(0, ns->ProcessCapture(noise.data(), 16000, 1, 0));
    if (i >= 200) {
      in_rms += before;
      out_rms += Rms(noise);
    }
  }
  EXPECT_LT(out_rms, in_rms * 0.5);
}

}  // namespace
}  // namespace nyx_apm

namespace nyx_apm {
namespace {

// The conference mixer's limiter: fixed digital gain control with a 7 dBFS
// target, no compression gain, limiter on. Loud sums are pulled down; quiet
// ones pass at their level.
TEST(AudioProcessorTest, FixedDigitalLimiterPullsDownOnlyLoudAudio) {
  Settings settings;
  settings.gain_control = true;
  settings.gain_control_mode = 2;
  settings.target_level_dbfs = 7;
  settings.compression_gain_db = 0;
  settings.limiter = true;
  settings.experimental_agc = false;
  for (int rate : {8000, 16000, 32000}) {
    SCOPED_TRACE(rate);
    std::unique_ptr<AudioProcessor> limiter = AudioProcessor::Create(settings);
    ASSERT_TRUE(limiter);
    const size_t n = static_cast<size_t>(rate / 100);
    double loud_out = 0, quiet_in = 0, quiet_out = 0;
    for (int f = 0; f < 100; ++f) {
      std::vector<int16_t> loud(n), quiet(n);
      for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(f * n + i) / rate;
        loud[i] = static_cast<int16_t>(32000 * sin(2 * M_PI * 500 * t));
        quiet[i] = static_cast<int16_t>(1000 * sin(2 * M_PI * 500 * t));
      }
      quiet_in = Rms(quiet);
      ASSERT_EQ(0, limiter->ProcessCapture(loud.data(), rate, 1, 0));
      loud_out = Rms(loud);
    }
    std::unique_ptr<AudioProcessor> fresh = AudioProcessor::Create(settings);
    for (int f = 0; f < 100; ++f) {
      std::vector<int16_t> quiet(n);
      for (size_t i = 0; i < n; ++i)
        quiet[i] = static_cast<int16_t>(1000 * sin(2 * M_PI * 500 * (f * n + i) / rate));
      ASSERT_EQ(0, fresh->ProcessCapture(quiet.data(), rate, 1, 0));
      quiet_out = Rms(quiet);
    }
    // 32000 peak has an RMS near 22600: the limiter takes it well below.
    EXPECT_LT(loud_out, 22627 * 0.9);
    EXPECT_NEAR(quiet_in, quiet_out, quiet_in * 0.15);
  }
}

}  // namespace
}  // namespace nyx_apm

namespace nyx_apm {
namespace {

// Voice detection: unknown while off, passive for silence, active for a
// voiced signal; saturation only from the gain control, for a clipped
// signal at the top of the microphone range.
TEST(AudioProcessorDetectionTest, VoiceActivityAndSaturationFollowTheSignal) {
  std::unique_ptr<AudioProcessor> off = AudioProcessor::Create(Settings());
  ASSERT_TRUE(off);
  std::vector<int16_t> frame(160, 0);
  ASSERT_EQ(0, off->ProcessCapture(frame.data(), 16000, 1, 0));
  EXPECT_EQ(2, off->LastVoiceActivity());
  EXPECT_FALSE(off->StreamSaturated());

  Settings settings;
  settings.voice_detection = true;
  std::unique_ptr<AudioProcessor> vad = AudioProcessor::Create(settings);
  ASSERT_TRUE(vad);
  EXPECT_EQ(2, vad->LastVoiceActivity());  // nothing processed yet
  for (int i = 0; i < 50; ++i) {
    std::fill(frame.begin(), frame.end(), 0);
    ASSERT_EQ(0, vad->ProcessCapture(frame.data(), 16000, 1, 0));
  }
  EXPECT_EQ(1, vad->LastVoiceActivity());
  // A vowel-like signal: a 150 Hz fundamental with falling harmonics.
  int voiced = 0;
  for (int n = 0; n < 100; ++n) {
    for (size_t i = 0; i < frame.size(); ++i) {
      const double t = (n * 160 + i) / 16000.0;
      double v = 0;
      for (int h = 1; h <= 12; ++h)
        v += sin(2 * M_PI * 150 * h * t) / h;
      frame[i] = static_cast<int16_t>(5000 * v);
    }
    ASSERT_EQ(0, vad->ProcessCapture(frame.data(), 16000, 1, 0));
    voiced += vad->LastVoiceActivity() == 0;
  }
  EXPECT_GT(voiced, 80);
  // Switched off at run time: unknown again.
  ASSERT_EQ(0, vad->EnableVoiceDetection(false));
  ASSERT_EQ(0, vad->ProcessCapture(frame.data(), 16000, 1, 0));
  EXPECT_EQ(2, vad->LastVoiceActivity());
  EXPECT_EQ(-1, vad->SetVoiceDetectionLikelihood(4));
  EXPECT_EQ(0, vad->SetVoiceDetectionLikelihood(0));

  settings = Settings();
  settings.experimental_agc = false;
  std::unique_ptr<AudioProcessor> agc = AudioProcessor::Create(settings);
  ASSERT_TRUE(agc);
  ASSERT_EQ(0, agc->SetAnalogLevelLimits(0, 255));
  ASSERT_EQ(0, agc->SetGainControlMode(kAgcAdaptiveAnalog));
  ASSERT_EQ(0, agc->EnableGainControl(true));
  bool saturated = false;
  for (int n = 0; n < 200 && !saturated; ++n) {
    for (size_t i = 0; i < frame.size(); ++i)
      frame[i] = (i / 8) % 2 ? 32767 : -32768;
    agc->SetStreamAnalogLevel(255);
    ASSERT_EQ(0, agc->ProcessCapture(frame.data(), 16000, 1, 0));
    saturated = agc->StreamSaturated();
  }
  EXPECT_TRUE(saturated);
  // The controller wants the microphone turned down.
  EXPECT_GE(agc->StreamAnalogLevel(), 0);
  EXPECT_LT(agc->StreamAnalogLevel(), 255);
}

}  // namespace
}  // namespace nyx_apm
