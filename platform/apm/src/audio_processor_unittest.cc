#include "nyx_apm/audio_processor.h"

#include <math.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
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

// Every tunable value set on a running processor reads back as set (also
// with the experimental gain controller on, which keeps its own), and
// values outside the library's enumerations are refused without change.
TEST(AudioProcessorControlsTest, SettingsReadBackAndOutOfRangeIsRefused) {
  std::unique_ptr<AudioProcessor> apm = AudioProcessor::Create(Settings());
  ASSERT_TRUE(apm);
  struct Case {
    const char* name;
    int (AudioProcessor::*set)(int);
    int (AudioProcessor::*get)() const;
    int first, last;
  };
  const Case cases[] = {
      {"routing", &AudioProcessor::SetRoutingMode, &AudioProcessor::RoutingMode, 0, 4},
      {"ns level", &AudioProcessor::SetNoiseSuppressionLevel,
       &AudioProcessor::NoiseSuppressionLevel, 0, 3},
      {"agc mode", &AudioProcessor::SetGainControlMode, &AudioProcessor::GainControlMode, 0, 2},
      {"target", &AudioProcessor::SetTargetLevelDbfs, &AudioProcessor::TargetLevelDbfs, 0, 31},
      {"compression", &AudioProcessor::SetCompressionGainDb,
       &AudioProcessor::CompressionGainDb, 0, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int v : {c.first, (c.first + c.last) / 2, c.last}) {
      ASSERT_EQ(0, ((*apm).*c.set)(v));
      EXPECT_EQ(v, ((*apm).*c.get)());
    }
    EXPECT_EQ(-1, ((*apm).*c.set)(c.first - 1));
    EXPECT_EQ(-1, ((*apm).*c.set)(c.last + 1));
    EXPECT_EQ(c.last, ((*apm).*c.get)());
  }
  EXPECT_EQ(-1, apm->SetEchoSuppressionLevel(3));
  EXPECT_EQ(-1, apm->SetVoiceDetectionLikelihood(4));
  apm->SetDelayOffsetMs(40);
  EXPECT_EQ(40, apm->DelayOffsetMs());
  EXPECT_EQ(-1, apm->StartDebugRecording(static_cast<const char*>(nullptr)));
  EXPECT_EQ(-1, apm->StartDebugRecording(std::string(2000, 'x').c_str()));
}

TEST(AudioProcessorControlsTest, SwitchesEachComponent) {
  std::unique_ptr<AudioProcessor> apm = AudioProcessor::Create(Settings());
  ASSERT_TRUE(apm);
  struct Case {
    const char* name;
    int (AudioProcessor::*set)(bool);
    bool (AudioProcessor::*get)() const;
  };
  const Case cases[] = {
      {"hpf", &AudioProcessor::EnableHighPassFilter, &AudioProcessor::HighPassFilterEnabled},
      {"aec", &AudioProcessor::EnableEchoCancellation, &AudioProcessor::EchoCancellationEnabled},
      {"drift", &AudioProcessor::EnableDriftCompensation,
       &AudioProcessor::DriftCompensationEnabled},
      {"metrics", &AudioProcessor::EnableEchoMetrics, &AudioProcessor::EchoMetricsEnabled},
      {"delay logging", &AudioProcessor::EnableEchoDelayLogging,
       &AudioProcessor::EchoDelayLoggingEnabled},
      {"aecm", &AudioProcessor::EnableMobileEchoControl,
       &AudioProcessor::MobileEchoControlEnabled},
      {"comfort noise", &AudioProcessor::EnableComfortNoise, &AudioProcessor::ComfortNoiseEnabled},
      {"ns", &AudioProcessor::EnableNoiseSuppression, &AudioProcessor::NoiseSuppressionEnabled},
      {"agc", &AudioProcessor::EnableGainControl, &AudioProcessor::GainControlEnabled},
      {"limiter", &AudioProcessor::EnableLimiter, &AudioProcessor::LimiterEnabled},
      {"vad", &AudioProcessor::EnableVoiceDetection, &AudioProcessor::VoiceDetectionEnabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool before = ((*apm).*c.get)();
    ASSERT_EQ(0, ((*apm).*c.set)(!before));
    EXPECT_EQ(!before, ((*apm).*c.get)());
    ASSERT_EQ(0, ((*apm).*c.set)(before));
    EXPECT_EQ(before, ((*apm).*c.get)());
  }
}

// Options are applied on the engine's thread while the capture thread
// processes blocks: the gain control's switch and mode may change under it.
TEST(AudioProcessorControlsTest, GainControlSwitchesWhileCaptureRuns) {
  std::unique_ptr<AudioProcessor> apm = AudioProcessor::Create(Settings());
  ASSERT_TRUE(apm);
  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::atomic<int> blocks{0};
  std::thread capture([&] {
    std::vector<int16_t> frame(160, 1000);
    while (!stop) {
      if (apm->ProcessCapture(frame.data(), 16000, 1, 0) != 0)
        ++failures;
      ++blocks;
    }
  });
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(0, apm->SetGainControlMode(i % 2 ? kAgcAdaptiveAnalog
                                               : kAgcAdaptiveDigital));
    EXPECT_EQ(0, apm->EnableGainControl(i % 3 != 0));
  }
  // Bounded by wall time: the capture thread made some blocks meanwhile.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (blocks < 10 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  stop = true;
  capture.join();
  EXPECT_GE(blocks, 10);
  EXPECT_EQ(0, failures);
  // The last settings read back: i = 199 set analog mode, switched on.
  EXPECT_EQ(kAgcAdaptiveAnalog, apm->GainControlMode());
  EXPECT_TRUE(apm->GainControlEnabled());
}

// Voice detection turns the activity of capture blocks from unknown into
// active or passive; the echo canceller's metrics exist only while it runs
// with metrics on.
TEST(AudioProcessorControlsTest, VoiceActivityAndEchoMetrics) {
  std::unique_ptr<AudioProcessor> apm = AudioProcessor::Create(Settings());
  ASSERT_TRUE(apm);
  std::vector<int16_t> silence(160, 0);
  ASSERT_EQ(0, apm->ProcessCapture(silence.data(), 16000, 1, 0));
  EXPECT_EQ(2, apm->LastVoiceActivity());
  ASSERT_EQ(0, apm->EnableVoiceDetection(true));
  for (int i = 0; i < 20; ++i) {
    std::fill(silence.begin(), silence.end(), 0);
    ASSERT_EQ(0, apm->ProcessCapture(silence.data(), 16000, 1, 0));
  }
  EXPECT_EQ(1, apm->LastVoiceActivity());

  EchoMetrics metrics;
  EXPECT_EQ(-1, apm->GetEchoMetrics(&metrics));
  ASSERT_EQ(0, apm->EnableEchoCancellation(true));
  ASSERT_EQ(0, apm->EnableEchoMetrics(true));
  EXPECT_EQ(0, apm->GetEchoMetrics(&metrics));
  EXPECT_EQ(-1, apm->GetEchoMetrics(nullptr));
}

// A stand-in processor accepts the settings and changes nothing.
TEST(AudioProcessorControlsTest, StandInAcceptsAndReadsDefaults) {
  class Bare : public AudioProcessor {
    int ProcessCapture(int16_t*, int, int, int) override { return 0; }
    int AnalyzeRender(const int16_t*, int, int) override { return 0; }
  } bare;
  EXPECT_EQ(0, bare.EnableEchoCancellation(true));
  EXPECT_FALSE(bare.EchoCancellationEnabled());
  EchoMetrics metrics;
  EXPECT_EQ(-1, bare.GetEchoMetrics(&metrics));
  EXPECT_EQ(-1, bare.StopDebugRecording());
}

}  // namespace
}  // namespace nyx_apm

namespace nyx_apm {
namespace {

// The far end's noise comes back into the capture |delay| blocks later at
// half its level: with the canceller on and that delay reported, what is
// left after two seconds is far below the echo.
TEST(AudioProcessorEchoTest, CancellerRemovesADelayedCopyOfTheFarEnd) {
  for (int rate : {16000, 32000}) {
    SCOPED_TRACE(rate);
    Settings settings;
    settings.echo_cancellation = true;
    std::unique_ptr<AudioProcessor> apm = AudioProcessor::Create(settings);
    ASSERT_TRUE(apm);
    const int delay_blocks = 6;
    const size_t n = static_cast<size_t>(rate / 100);
    std::vector<std::vector<int16_t>> far;
    uint32_t seed = 7;
    double echo_energy = 0, left_energy = 0;
    for (int t = 0; t < 400; ++t) {
      std::vector<int16_t> block(n);
      for (int16_t& v : block) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<int16_t>(static_cast<int32_t>(seed >> 16) % 12000 - 6000);
      }
      far.push_back(block);
      ASSERT_EQ(0, apm->AnalyzeRender(block.data(), rate, 1));
      std::vector<int16_t> capture(n, 0);
      if (t >= delay_blocks) {
        for (size_t i = 0; i < n; ++i)
          capture[i] = static_cast<int16_t>(far[t - delay_blocks][i] / 2);
      }
      const std::vector<int16_t> echo = capture;
      ASSERT_EQ(0, apm->ProcessCapture(capture.data(), rate, 1, delay_blocks * 10));
      if (t >= 200) {
        echo_energy += Rms(echo) * Rms(echo);
        left_energy += Rms(capture) * Rms(capture);
      }
    }
    EXPECT_LT(10 * log10(left_energy / echo_energy), -10.0);
  }
}

}  // namespace
}  // namespace nyx_apm
