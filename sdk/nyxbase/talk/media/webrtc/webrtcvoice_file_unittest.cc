// A sound file played into the engine's voice-file test channel is heard on
// the engine's own speaker half a second later.

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <thread>

#include "gtest/gtest.h"
#include "talk/media/webrtc/loopbacktransport.h"
#include "talk/media/webrtc/testing/voice_media_loopback.h"
#include "webrtc/base/testing/fake_clock.h"

namespace cricket {
namespace {

// 10 ms energies of 16 kHz samples.
std::vector<double> Envelope(const int16_t* s, size_t n) {
  std::vector<double> env;
  for (size_t i = 0; i + 160 <= n; i += 160) {
    double e = 0;
    for (size_t k = 0; k < 160; ++k)
      e += static_cast<double>(s[i + k]) * s[i + k];
    env.push_back(sqrt(e / 160));
  }
  return env;
}

// The lag (in 10 ms steps) at which |b| best matches |a|.
int BestLag(const std::vector<double>& a, const std::vector<double>& b,
            int max_lag) {
  int best = 0;
  double best_score = -1;
  for (int lag = 0; lag <= max_lag; ++lag) {
    double score = 0;
    for (size_t i = 0; i < a.size() && i + lag < b.size(); ++i)
      score += a[i] * b[i + lag];
    if (score > best_score) {
      best_score = score;
      best = lag;
    }
  }
  return best;
}

TEST(VoiceFileLoopback, SoxToneHeardHalfASecondLater) {
  char dir[] = "/tmp/voefileXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string wav = std::string(dir) + "/tone.wav";
  const std::string raw = std::string(dir) + "/tone.raw";
  // 300 ms silence, 200 ms of 1 kHz, 1 s silence, mono 16 kHz 16-bit.
  const std::string cmd = "sox -n -r 16000 -c 1 -b 16 -e signed-integer " + wav +
                          " synth 0.2 sine 1000 vol 0.5 pad 0.3 1.0 2>/dev/null";
  ASSERT_EQ(0, system(cmd.c_str()));
  ASSERT_EQ(0, system(("sox " + wav + " -t raw " + raw + " 2>/dev/null").c_str()));
  std::vector<int16_t> source;
  {
    FILE* f = fopen(raw.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    int16_t block[160];
    size_t got;
    while ((got = fread(block, 2, 160, f)) > 0)
      source.insert(source.end(), block, block + got);
    fclose(f);
  }

  rtc::ScopedFakeClock fake;
  testing::VoiceMediaLoopback loop;
  ASSERT_TRUE(loop.ok());
  WebRtcVoiceEngine* engine = loop.a().engine.get();
  ASSERT_TRUE(engine->PlayVoiceFile(wav, false, 1 /* wav */));
  ASSERT_TRUE(engine->IsPlayingVoiceFile());
  ASSERT_TRUE(loop.StartCapture());
  LoopBackTransport* transport = engine->loopback_transport();
  ASSERT_NE(nullptr, transport);
  loop.set_on_millisecond([&] {
    fake.AdvanceMs(1);
    transport->Wake();
    // The transport's thread catches up with the moved clock.
    for (int i = 0; i < 100000 && transport->overdue() > 0; ++i)
      std::this_thread::yield();
  });
  const std::vector<int16_t> silence(160, 0);
  const size_t start = loop.played(0).size();
  for (int i = 0; i < 200; ++i)
    ASSERT_TRUE(loop.Tick(silence));
  const std::vector<int16_t>& played = loop.played(0);
  std::vector<double> heard = Envelope(played.data() + start, played.size() - start);
  std::vector<double> sent = Envelope(source.data(), source.size());
  const int lag = BestLag(sent, heard, 150);
  // Half a second of loop-back plus packetisation and the jitter buffer.
  EXPECT_GE(lag * 10, 500);
  EXPECT_LE(lag * 10, 700);
  double peak = 0;
  for (double e : heard)
    peak = std::max(peak, e);
  EXPECT_GT(peak, 2000);  // the tone's RMS is about 11600
  EXPECT_FALSE(engine->IsPlayingVoiceFile());  // a short file has ended
  loop.set_on_millisecond(nullptr);
  ASSERT_TRUE(engine->StopVoiceFile());
  unlink(wav.c_str());
  unlink(raw.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace cricket
