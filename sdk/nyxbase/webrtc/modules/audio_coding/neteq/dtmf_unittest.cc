#include <math.h>

#include <vector>

#include <gtest/gtest.h>

#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_event_queue.h"
#include "webrtc/modules/audio_coding/neteq/dtmf_tone_synth.h"
#include "webrtc/modules/audio_coding/neteq/testing/goertzel_detector.h"

namespace webrtc {
namespace {

TEST(DtmfEventQueueTest, ParseTable) {
  const struct {
    std::vector<uint8_t> payload;
    int result;
    int event, volume, duration;
    bool end;
  } cases[] = {
      {{5, 0x0A, 0x01, 0x40}, 0, 5, 10, 320, false},
      {{11, 0x80 | 0x40 | 0x3F, 0xFF, 0xFF}, 0, 11, 63, 65535, true},  // bit 6 ignored
      {{16, 0x00, 0x00, 0x00, 0x99}, 0, 16, 0, 0, false},  // parsed; insert refuses later
      {{5, 0x0A, 0x01}, 2, 0, 0, 0, false},
      {{}, 2, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    DtmfEvent event;
    const uint8_t dummy = 0;
    const uint8_t* data = c.payload.empty() ? &dummy : c.payload.data();
    EXPECT_EQ(c.result, DtmfEventQueue::ParseEvent(1234, data, c.payload.size(), &event));
    if (c.result == 0) {
      EXPECT_EQ(1234u, event.timestamp);
      EXPECT_EQ(c.event, event.event_no);
      EXPECT_EQ(c.volume, event.volume);
      EXPECT_EQ(c.duration, event.duration);
      EXPECT_EQ(c.end, event.end_bit);
    }
  }
  DtmfEvent event;
  const uint8_t p[4] = {1, 2, 3, 4};
  EXPECT_EQ(1, DtmfEventQueue::ParseEvent(0, nullptr, 4, &event));
  EXPECT_EQ(1, DtmfEventQueue::ParseEvent(0, p, 4, nullptr));
}

TEST(DtmfEventQueueTest, InsertValidatesMergesAndSorts) {
  DtmfEventQueue queue(8000);
  const struct {
    DtmfEvent event;
    int result;
  } bad[] = {{{0, 16, 10, 100, false}, 3}, {{0, -1, 10, 100, false}, 3},
             {{0, 1, 37, 100, false}, 3}, {{0, 1, -1, 100, false}, 3},
             {{0, 1, 10, 0, false}, 3}, {{0, 1, 10, 65536, false}, 3}};
  for (const auto& b : bad)
    EXPECT_EQ(b.result, queue.InsertEvent(b.event));
  EXPECT_TRUE(queue.Empty());

  // A repeated packet of the same event extends it.
  EXPECT_EQ(0, queue.InsertEvent(DtmfEvent(1000, 3, 10, 160, false)));
  EXPECT_EQ(0, queue.InsertEvent(DtmfEvent(1000, 3, 10, 400, false)));
  EXPECT_EQ(0, queue.InsertEvent(DtmfEvent(1000, 3, 10, 320, true)));
  EXPECT_EQ(1u, queue.Length());
  // Once ended its duration stays.
  EXPECT_EQ(0, queue.InsertEvent(DtmfEvent(1000, 3, 10, 800, false)));
  DtmfEvent out;
  ASSERT_TRUE(queue.GetEvent(1000, &out));
  EXPECT_EQ(400, out.duration);
  EXPECT_TRUE(out.end_bit);

  // Ordering across the 32-bit wrap, equal timestamps by event number.
  DtmfEventQueue wrap(8000);
  wrap.InsertEvent(DtmfEvent(100, 7, 0, 80, true));
  wrap.InsertEvent(DtmfEvent(0xFFFFFF00u, 9, 0, 80, true));
  wrap.InsertEvent(DtmfEvent(100, 2, 0, 80, true));
  ASSERT_TRUE(wrap.GetEvent(0xFFFFFF00u, &out));
  EXPECT_EQ(9, out.event_no);
  wrap.Flush();
  EXPECT_TRUE(wrap.Empty());
}

TEST(DtmfEventQueueTest, ExtrapolatesUpTo70MsButNotIntoTheNextEvent) {
  DtmfEventQueue queue(8000);
  queue.InsertEvent(DtmfEvent(1000, 4, 10, 400, false));
  DtmfEvent out;
  EXPECT_FALSE(queue.GetEvent(999, &out));
  EXPECT_TRUE(queue.GetEvent(1000, &out));
  // Played on to 1000 + 400 + 560.
  EXPECT_TRUE(queue.GetEvent(1960, &out));
  EXPECT_EQ(4, out.event_no);
  EXPECT_EQ(1u, queue.Length());
  // Past its end with nothing after it: handed out once more and dropped.
  EXPECT_TRUE(queue.GetEvent(1961, &out));
  EXPECT_TRUE(queue.Empty());

  // A following event cuts the extrapolation.
  queue.InsertEvent(DtmfEvent(1000, 4, 10, 400, false));
  queue.InsertEvent(DtmfEvent(1600, 5, 10, 160, false));
  EXPECT_TRUE(queue.GetEvent(1600, &out));
  EXPECT_EQ(4, out.event_no);  // still inside [1000, 1600]
  EXPECT_TRUE(queue.GetEvent(1601, &out));
  EXPECT_EQ(5, out.event_no);  // the first is dropped on the way
  EXPECT_EQ(1u, queue.Length());

  // An ended event goes when its last frame starts.
  DtmfEventQueue ended(16000);
  ended.InsertEvent(DtmfEvent(0, 1, 10, 800, true));
  EXPECT_TRUE(ended.GetEvent(0, &out));
  EXPECT_EQ(1u, ended.Length());
  EXPECT_TRUE(ended.GetEvent(640, &out));  // 640 + 160 >= 800
  EXPECT_TRUE(ended.Empty());
}

TEST(DtmfEventQueueTest, SampleRates) {
  DtmfEventQueue queue(16000);
  EXPECT_EQ(4, queue.SetSampleRate(44100));
  EXPECT_EQ(4, queue.SetSampleRate(22050));
  // Still 16 kHz: 70 ms = 1120 samples.
  queue.InsertEvent(DtmfEvent(0, 1, 10, 100, false));
  DtmfEvent out;
  EXPECT_TRUE(queue.GetEvent(1220, &out));
  EXPECT_EQ(1u, queue.Length());
  EXPECT_EQ(0, queue.SetSampleRate(48000));
  EXPECT_TRUE(queue.GetEvent(3460, &out));  // 100 + 3360
  EXPECT_EQ(1u, queue.Length());
}

TEST(DtmfToneSynthTest, CoefficientsAndLevels) {
  DtmfToneSynth synth;
  ChannelVectors out(1);
  EXPECT_EQ(-1, synth.Generate(80, &out));
  EXPECT_EQ(-2, synth.Init(8000, 16, 0));
  EXPECT_EQ(-2, synth.Init(8000, 1, 37));
  EXPECT_FALSE(synth.initialized());
  ASSERT_EQ(0, synth.Init(8000, 1, 0));
  EXPECT_EQ(27980, synth.low_coefficient());
  EXPECT_EQ(19073, synth.high_coefficient());
  EXPECT_EQ(8528, synth.low_history(0));
  EXPECT_EQ(13323, synth.high_history(0));
  EXPECT_EQ(16141, synth.amplitude());
  EXPECT_EQ(-2, synth.Generate(-1, &out));
  EXPECT_EQ(-2, synth.Generate(80, nullptr));
  const int16_t amplitudes[] = {16141, 14386, 12821};
  for (int a = 0; a < 3; ++a) {
    synth.Init(8000, 1, a);
    EXPECT_EQ(amplitudes[a], synth.amplitude());
  }
  synth.Init(8000, 1, 36);
  EXPECT_EQ(256, synth.amplitude());
  synth.Reset();
  EXPECT_FALSE(synth.initialized());
}

TEST(DtmfToneSynthTest, EveryEventAtEveryRateIsDetected) {
  static const double kLow[4] = {697, 770, 852, 941};
  static const double kHigh[4] = {1209, 1336, 1477, 1633};
  static const int kRow[16] = {3, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 0, 1, 2, 3};
  static const int kColumn[16] = {1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 2, 3, 3, 3, 3};
  for (int fs : {8000, 16000, 32000, 48000}) {
    for (int event = 0; event < 16; ++event) {
      DtmfToneSynth synth;
      ASSERT_EQ(0, synth.Init(fs, event, 6));
      ChannelVectors out(1);
      const int n = fs / 10;  // 100 ms
      ASSERT_EQ(n, synth.Generate(n, &out));
      const int16_t* s = out[0].data();
      EXPECT_EQ(event, test::DetectDtmfEvent(s, n, fs)) << fs << " " << event;
      // Levels: the column tone at the amplitude, the row tone 3 dB below.
      const double amplitude = 16141 * pow(10.0, -6 / 20.0);
      const double high = 2 * sqrt(test::GoertzelPower(s, n, fs, kHigh[kColumn[event]]));
      const double low = 2 * sqrt(test::GoertzelPower(s, n, fs, kLow[kRow[event]]));
      EXPECT_NEAR(amplitude, high, amplitude * 0.05) << fs << " " << event;
      EXPECT_NEAR(amplitude * 0.7071, low, amplitude * 0.05) << fs << " " << event;
    }
  }
}

TEST(DtmfToneSynthTest, BlocksContinueTheOscillatorsAndStereoCopies) {
  DtmfToneSynth one, two;
  one.Init(16000, 9, 3);
  two.Init(16000, 9, 3);
  ChannelVectors whole(1);
  one.Generate(320, &whole);
  ChannelVectors a(2), b(2);
  two.Generate(160, &a);
  two.Generate(160, &b);
  for (size_t i = 0; i < 160; ++i) {
    ASSERT_EQ(whole[0][i], a[0][i]);
    ASSERT_EQ(whole[0][160 + i], b[0][i]);
    ASSERT_EQ(a[0][i], a[1][i]);
  }
}

}  // namespace
}  // namespace webrtc
