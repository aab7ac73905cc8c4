/*
 * Checks an in-band DTMF tone generator and the queue that feeds it. Reference tables and a
 * recurrence written out here give the expected samples; Generate pulls 10 ms frames from the
 * generator, and the tests compare the two sample for sample. A spectral check with PowerAt backs
 * this up without relying on the recurrence. Other tests cover range limits, tone length, restart
 * and the silence clock. The queue is tested first on one thread, then with one thread adding
 * tones while another takes them.
 */
#include "webrtc/voice/dtmf_inband.h"

#include <math.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/voice/dtmf_inband_queue.h"

namespace webrtc {
namespace {

// The tone tables as published for the generator: Q14 2·cos(2πf/fs) and
// sin(2πf/fs) per rate for 697, 770, 852, 941, 1209, 1336, 1477, 1633 Hz.
struct RateTables {
  int rate;
  int coefficients[8];
  int start[8];
};
// Row order matters: the restart test takes kTables[1] as the 16 kHz row.
const RateTables kTables[] = {
    {8000,
     {27978, 26956, 25701, 24219, 19073, 16325, 13085, 9314},
     {8527, 9315, 10163, 11036, 13322, 14206, 15021, 15708}},
    {16000,
     {31548, 31281, 30951, 30556, 29144, 28361, 27409, 26258},
     {4429, 4879, 5380, 5918, 7490, 8207, 8979, 9801}},
    {32000,
     {32462, 32394, 32311, 32210, 31849, 31647, 31400, 31098},
     {2235, 2468, 2728, 3010, 3853, 4249, 4685, 5164}},
};
// Same order as the columns of coefficients and start, so one index selects a tone in all three.
const double kFrequencies[8] = {697, 770, 852, 941, 1209, 1336, 1477, 1633};
// Low and high frequency index of events 0..15 (digits, *, #, A-D).
const int kLow[16] = {3, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 0, 1, 2, 3};
// Event 5, for example, has low index 1 and high index 5, which is 770 Hz with 1336 Hz.
const int kHigh[16] = {5, 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 6, 7, 7, 7, 7};

// Linear gain in Q14 for an attenuation in dB, where 16141 is the gain at 0 dB. At 35 dB it is
// 16141 · 0.01778, rounded to 287.
int Level(int attenuation_db) {
  return static_cast<int>(lround(16141 * pow(10.0, -attenuation_db / 20.0)));
}

// The two-oscillator recurrence, computed here from the tables above.
std::vector<int16_t> Reference(const RateTables& t, int event, int attenuation, int n) {
  const int lo = kLow[event], hi = kHigh[event];
  // With the newer memory at 0 and the older one at sin(w), the first output is -sin(w), so each
  // oscillator starts as a negated sine at phase zero.
  int16_t low_old = t.start[lo], low_new = 0, high_old = t.start[hi], high_new = 0;
  std::vector<int16_t> out;
  for (int i = 0; i < n; ++i) {
    // Computes y[n] = 2·cos(w)·y[n-1] - y[n-2]. Adding 8192, half of 2^14, rounds the Q14 product
    // before the shift; the rounding must match the generator's because the samples are compared
    // exactly.
    const int16_t l = static_cast<int16_t>(((t.coefficients[lo] * low_new + 8192) >> 14) - low_old);
    const int16_t h = static_cast<int16_t>(((t.coefficients[hi] * high_new + 8192) >> 14) - high_old);
    // The older memory takes the previous sample before the newer one is overwritten; swapping
    // these steps would lose y[n-2].
    low_old = low_new;
    low_new = l;
    high_old = high_new;
    high_new = h;
    // The high tone has weight 1 in Q15 and the low one 23171/32768, about 0.707 or 3 dB less.
    const int mixed = (32768 * h + 23171 * l + 16384) >> 15;
    out.push_back(static_cast<int16_t>((mixed * Level(attenuation) + 8192) >> 14));
  }
  return out;
}

std::vector<int16_t> Generate(InbandDtmfGenerator* gen, int frames) {
  std::vector<int16_t> out;
  for (int f = 0; f < frames; ++f) {
    int16_t buffer[InbandDtmfGenerator::kMaxFrameSamples];
    uint16_t n = 0;
    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(0, gen->NextToneFrame(buffer, n));
    out.insert(out.end(), buffer, buffer + n);
  }
  return out;
}

// Power of |x| at |f| Hz (Goertzel).
double PowerAt(const std::vector<int16_t>& x, double f, int rate) {
  const double w = 2 * M_PI * f / rate, c = 2 * cos(w);
  double s1 = 0, s2 = 0;
  for (int16_t v : x) {
    const double s = v + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  // The result is not scaled by length, so compare it only between signals with the same number of
  // samples.
  return s1 * s1 + s2 * s2 - c * s1 * s2;
}

TEST(InbandDtmfGeneratorTest, TablesAreTheCosinesAndSinesOfTheTones) {
  for (const RateTables& t : kTables) {
    for (int i = 0; i < 8; ++i) {
      const double w = 2 * M_PI * kFrequencies[i] / t.rate;
      EXPECT_NEAR(2 * cos(w) * 16384, t.coefficients[i], 2.5) << t.rate << " " << i;
      EXPECT_NEAR(sin(w) * 16384, t.start[i], 1.5) << t.rate << " " << i;
    }
  }
  EXPECT_EQ(16141, Level(0));
  EXPECT_EQ(287, Level(35));
  EXPECT_EQ(256, Level(36));
}

TEST(InbandDtmfGeneratorTest, FirstSamplesOfFiveAt8kHz) {
  InbandDtmfGenerator gen(1);
  ASSERT_EQ(0, gen.StartTone(5, 100, 0));
  const std::vector<int16_t> out = Generate(&gen, 1);
  ASSERT_EQ(80u, out.size());
  // From 770 Hz start 9315 and 1336 Hz start 14206, newer memories 0.
  EXPECT_EQ(-20485, out[0]);
  EXPECT_EQ(-24621, out[1]);
}

TEST(InbandDtmfGeneratorTest, EveryEventRateAndLevelFollowsTheRecurrence) {
  for (const RateTables& t : kTables) {
    for (int event = 0; event <= 15; ++event) {
      for (int attenuation : {0, 1, 6, 20, 35, 36}) {
        SCOPED_TRACE(::testing::Message() << t.rate << " Hz, event " << event
                                          << ", -" << attenuation << " dB");
        InbandDtmfGenerator gen(1);
        ASSERT_EQ(0, gen.SetSampleRate(static_cast<uint16_t>(t.rate)));
        // 30 ms is exactly the three frames pulled below, so the comparison covers the whole tone.
        ASSERT_EQ(0, gen.StartTone(static_cast<uint8_t>(event), 30, attenuation));
        const std::vector<int16_t> out = Generate(&gen, 3);
        ASSERT_EQ(static_cast<size_t>(3 * t.rate / 100), out.size());
        EXPECT_EQ(Reference(t, event, attenuation, static_cast<int>(out.size())), out);
      }
    }
  }
}

TEST(InbandDtmfGeneratorTest, EnergySitsAtTheEventsTwoFrequencies) {
  for (const RateTables& t : kTables) {
    for (int event = 0; event <= 15; ++event) {
      InbandDtmfGenerator gen(1);
      gen.SetSampleRate(static_cast<uint16_t>(t.rate));
      gen.StartTone(static_cast<uint8_t>(event), 100, 0);
      // Ten frames are 100 ms, which resolves about 10 Hz. The closest tones, 697 and 770 Hz, are
      // 73 Hz apart, so little power leaks between them.
      const std::vector<int16_t> out = Generate(&gen, 10);
      const double low = PowerAt(out, kFrequencies[kLow[event]], t.rate);
      const double high = PowerAt(out, kFrequencies[kHigh[event]], t.rate);
      // The low tone is 3 dB (half the power) below the high one.
      EXPECT_NEAR(0.5, low / high, 0.1) << t.rate << " " << event;
      for (int i = 0; i < 8; ++i) {
        if (i != kLow[event] && i != kHigh[event]) {
          EXPECT_LT(PowerAt(out, kFrequencies[i], t.rate), low / 10)
              << t.rate << " " << event << " " << i;
        }
      }
    }
  }
}

TEST(InbandDtmfGeneratorTest, RefusesEventsAndLevelsOutOfRange) {
  struct Case {
    int event;
    int attenuation;
    int result;
  };
  // 36 dB and event 15 are the last accepted values; 37 and 16 are the first refused.
  const Case cases[] = {{5, 37, -1}, {16, 0, -1}, {15, 36, 0}, {0, 0, 0}, {5, -1, -1}};
  for (const Case& c : cases) {
    InbandDtmfGenerator gen(1);
    EXPECT_EQ(c.result, gen.StartTone(static_cast<uint8_t>(c.event), 100, c.attenuation))
        << c.event << " " << c.attenuation;
    EXPECT_EQ(c.result == 0, gen.IsPlayingTone());
  }
}

TEST(InbandDtmfGeneratorTest, AcceptsOnlyTheThreeRates) {
  InbandDtmfGenerator gen(1);
  uint16_t rate = 0;
  gen.GetSampleRate(rate);
  EXPECT_EQ(8000, rate);
  // All these rates fit in 16 bits, so the cast does not wrap them into another value.
  for (int r : {11025, 22050, 44100, 48000, 0})
    EXPECT_EQ(-1, gen.SetSampleRate(static_cast<uint16_t>(r))) << r;
  // 8000 comes last because it is also the initial rate; setting it after 32000 proves a real
  // change.
  for (int r : {16000, 32000, 8000}) {
    EXPECT_EQ(0, gen.SetSampleRate(static_cast<uint16_t>(r)));
    gen.GetSampleRate(rate);
    EXPECT_EQ(r, rate);
  }
}

TEST(InbandDtmfGeneratorTest, ToneLengthRoundsUpToWholeFrames) {
  struct Case {
    int rate;
    int length_ms;
    int frames;
  };
  // 95 ms needs ten 10 ms frames and 1 ms needs one, while a length of 0 never starts playing.
  const Case cases[] = {{16000, 95, 10}, {8000, 100, 10}, {32000, 1, 1}, {8000, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " " << c.length_ms);
    InbandDtmfGenerator gen(1);
    gen.SetSampleRate(static_cast<uint16_t>(c.rate));
    gen.StartTone(3, c.length_ms, 10);
    int frames = 0;
    // The cap keeps a tone that never ends from hanging the test.
    while (gen.IsPlayingTone() && frames < 1000) {
      Generate(&gen, 1);
      ++frames;
    }
    EXPECT_EQ(c.frames, frames);
  }
}

TEST(InbandDtmfGeneratorTest, RestartPlaysTheToneAgainFromItsStart) {
  InbandDtmfGenerator gen(1);
  gen.SetSampleRate(16000);
  gen.StartTone(9, 30, 3);
  const std::vector<int16_t> first = Generate(&gen, 3);
  EXPECT_FALSE(gen.IsPlayingTone());
  gen.RestartTone();
  EXPECT_TRUE(gen.IsPlayingTone());
  EXPECT_EQ(first, Generate(&gen, 3));
  EXPECT_FALSE(gen.IsPlayingTone());

  // A new tone replaces the one in progress.
  gen.StartTone(1, 100, 0);
  Generate(&gen, 2);
  gen.StartTone(2, 10, 0);
  // One 10 ms frame at 16 kHz is 160 samples. Matching from the first sample shows that the
  // oscillator memories were reset and the rate kept.
  EXPECT_EQ(Reference(kTables[1], 2, 0, 160), Generate(&gen, 1));
  EXPECT_FALSE(gen.IsPlayingTone());
}

TEST(InbandDtmfGeneratorTest, CountsTimeSinceTheLastTone) {
  InbandDtmfGenerator gen(1);
  EXPECT_EQ(1000u, gen.MsSinceLastTone());
  gen.StartTone(1, 10, 0);
  Generate(&gen, 1);
  EXPECT_EQ(0u, gen.MsSinceLastTone());
  gen.AddSilenceFrame();
  gen.AddSilenceFrame();
  EXPECT_EQ(20u, gen.MsSinceLastTone());
  // Never past 2^30 + 10: beyond 2^30 it falls back to 1000.
  uint32_t highest = 0;
  // Starting from 20 ms, 107374184 frames would reach 1073741860, which is 36 past 2^30, so the
  // loop is sure to cross the limit.
  for (int i = 0; i < (1 << 30) / 10 + 2; ++i) {
    gen.AddSilenceFrame();
    highest = std::max(highest, gen.MsSinceLastTone());
  }
  EXPECT_LE(highest, (1u << 30) + 10);
  EXPECT_LT(gen.MsSinceLastTone(), 1100u);
  gen.Init();
  EXPECT_EQ(1000u, gen.MsSinceLastTone());
  EXPECT_FALSE(gen.IsPlayingTone());
}

TEST(InbandDtmfQueueTest, HoldsTwentyTonesInOrder) {
  InbandDtmfQueue queue(1);
  uint16_t length = 0;
  uint8_t attenuation = 0;
  EXPECT_FALSE(queue.HasQueuedTone());
  EXPECT_EQ(-1, queue.TakeTone(length, attenuation));
  // Length and attenuation differ for each tone, so a swapped or repeated entry shows even where
  // the event numbers repeat after 16.
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(0, queue.QueueTone(static_cast<uint8_t>(i % 16), static_cast<uint16_t>(100 + i),
                                 static_cast<uint8_t>(i)));
  EXPECT_EQ(-1, queue.QueueTone(1, 100, 0));
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(queue.HasQueuedTone());
    EXPECT_EQ(i % 16, queue.TakeTone(length, attenuation));
    EXPECT_EQ(100 + i, length);
    EXPECT_EQ(i, attenuation);
  }
  EXPECT_FALSE(queue.HasQueuedTone());

  queue.QueueTone(4, 50, 1);
  queue.QueueTone(5, 50, 1);
  queue.DropQueuedTones();
  EXPECT_FALSE(queue.HasQueuedTone());
  EXPECT_EQ(-1, queue.TakeTone(length, attenuation));
}

// An API thread queues tones while the capture thread, asking without the
// lock whether one waits, takes them: every tone arrives once, in order.
TEST(InbandDtmfQueueThreadsTest, TonesQueuedWhileTheCaptureThreadTakesThemArriveInOrder) {
  InbandDtmfQueue queue(1);
  // Far more than the queue's 20 places, yet small enough for the 16-bit length to carry each
  // tone's sequence number.
  const int kTones = 3000;
  std::atomic<bool> queued_all{false};
  std::thread api([&] {
    for (int i = 0; i < kTones;) {
      // The index advances only on success, so a refused tone is offered again with the same
      // number.
      if (queue.QueueTone(static_cast<uint8_t>(i % 16), static_cast<uint16_t>(i), 0) == 0)
        ++i;
      else
        std::this_thread::yield();  // full: the capture thread drains it
    }
    queued_all = true;
  });
  int taken = 0;
  int out_of_order = 0;
  while (taken < kTones) {
    if (!queue.HasQueuedTone()) {
      // The flag may lag a tone behind, never run ahead of the queue.
      std::this_thread::yield();
      continue;
    }
    uint16_t length = 0;
    uint8_t attenuation = 0;
    // This is the sole thread taking tones, so one that was announced cannot vanish before this
    // call.
    const int16_t event = queue.TakeTone(length, attenuation);
    ASSERT_GE(event, 0) << "a tone was announced but none was there";
    if (length != taken || event != taken % 16)
      ++out_of_order;
    ++taken;
  }
  // The lambda refers to locals of this test, so the thread must finish before they go. Joining
  // also ensures queued_all is set before it is read.
  api.join();
  EXPECT_TRUE(queued_all.load());
  EXPECT_EQ(0, out_of_order);
  EXPECT_FALSE(queue.HasQueuedTone());
}

}  // namespace
}  // namespace webrtc
