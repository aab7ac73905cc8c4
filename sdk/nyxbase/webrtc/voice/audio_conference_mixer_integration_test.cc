// The mixer's output measured by sox: level and frequencies of two mixed
// sine participants against their expected sum.

#include <math.h>
#include <stdio.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/audio_conference_mixer.h"
#include "webrtc/voice/testing/scripted_mixer_participant.h"
#include "webrtc/voice/testing/wav_tools.h"

namespace webrtc {
namespace {

class Collector : public AudioMixerOutputReceiver {
 public:
  void NewMixedAudio(const int32_t,
                     const AudioFrame& frame,
                     const AudioFrame**,
                     const uint32_t) override {
    rate = frame.sample_rate_hz_;
    samples.insert(samples.end(), frame.data_,
                   frame.data_ + frame.samples_per_channel_ * frame.num_channels_);
  }
  int rate = 0;
  std::vector<int16_t> samples;
};

struct SoxReading {
  double rms = -1;
  std::vector<double> peaks;  // the two strongest frequencies, apart
};

// "sox f -n stat -freq": spectrum lines of "frequency power" per block,
// then the statistics.
SoxReading Measure(const std::string& wav) {
  const std::string out = testing::RunTool("sox '" + wav + "' -n stat -freq");
  SoxReading r;
  std::map<double, double> power;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    double f, p;
    char rest;
    if (sscanf(line.c_str(), "%lf %lf %c", &f, &p, &rest) == 2) {
      power[f] += p;
    } else if (line.find("RMS     amplitude:") == 0) {
      r.rms = atof(line.c_str() + 18);
    }
  }
  double first = -1;
  for (int k = 0; k < 2; ++k) {
    double best_f = -1, best_p = -1;
    for (const auto& e : power) {
      if (first >= 0 && fabs(e.first - first) < 100)
        continue;
      if (e.second > best_p) {
        best_p = e.second;
        best_f = e.first;
      }
    }
    r.peaks.push_back(best_f);
    first = best_f;
  }
  return r;
}

TEST(AudioConferenceMixerIntegrationTest, SoxHearsTheSumOfTwoTones) {
  struct Case {
    int rate;
    double tolerance;  // relative, on the RMS level
  };
  // At 48 kHz the sum is exact; at 16 kHz it passes the limiter, which
  // leaves a sum this far below its target alone.
  const Case cases[] = {{48000, 0.01}, {16000, 0.12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    rtc::ScopedFakeClock clock(1000);
    std::unique_ptr<AudioConferenceMixer> mixer(AudioConferenceMixer::Create(1));
    ASSERT_TRUE(mixer);
    Collector out;
    mixer->RegisterMixedStreamCallback(out);
    testing::ScriptedMixerParticipant low(1), high(2);
    low.SetTone(600, 6000);
    high.SetTone(1400, 10000);
    for (testing::ScriptedMixerParticipant* p : {&low, &high}) {
      p->SetNeededRate(c.rate);
      mixer->SetMixabilityStatus(*p, true);
    }
    for (int i = 0; i < 200; ++i) {
      ASSERT_EQ(0, mixer->Process());
      clock.AdvanceMs(10);
    }
    mixer->UnRegisterMixedStreamCallback();
    ASSERT_EQ(c.rate, out.rate);

    testing::ScratchDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string wav = dir.File("mix.wav");
    ASSERT_TRUE(testing::WriteWav16(wav, out.samples, c.rate, 1));
    const SoxReading r = Measure(wav);
    const double expected_rms = sqrt((6000.0 * 6000 + 10000.0 * 10000) / 2) / 32768;
    EXPECT_NEAR(expected_rms, r.rms, expected_rms * c.tolerance);
    ASSERT_EQ(2u, r.peaks.size());
    // The louder tone first.
    EXPECT_NEAR(1400, r.peaks[0], 10);
    EXPECT_NEAR(600, r.peaks[1], 10);
  }
}

}  // namespace
}  // namespace webrtc
