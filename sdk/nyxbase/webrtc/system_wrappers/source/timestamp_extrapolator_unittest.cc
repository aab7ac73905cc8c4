#include "webrtc/system_wrappers/include/timestamp_extrapolator.h"

#include <stdlib.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const int64_t kWrap = int64_t{1} << 32;
const int64_t kStartMs = 100000;
// 30 frames a second at 90 kHz.
const int64_t kFrameMs = 33;
const uint32_t kFrameTicks = 33 * 90;

// Frames arrive on a simulated local clock; the sender's timestamps may run
// at another rate and the network may add delay.
class TimestampExtrapolatorTest : public ::testing::Test {
 protected:
  TimestampExtrapolatorTest()
      : clock_(kStartMs * 1000), extrapolator_(clock_.TimeInMilliseconds()) {}

  int64_t Now() const { return clock_.TimeInMilliseconds(); }

  // Sends |count| frames |kFrameMs| apart whose timestamps advance
  // |ticks_per_frame|, starting at |ts|; returns the next timestamp.
  uint32_t SendFrames(int count, uint32_t ts, uint32_t ticks_per_frame) {
    for (int i = 0; i < count; ++i) {
      clock_.AdvanceTimeMilliseconds(kFrameMs);
      extrapolator_.Update(Now(), ts);
      ts += ticks_per_frame;
    }
    return ts;
  }

  SimulatedClock clock_;
  TimestampExtrapolator extrapolator_;
};

TEST_F(TimestampExtrapolatorTest, NothingToExtrapolateBeforeTheFirstFrame) {
  EXPECT_EQ(-1, extrapolator_.ExtrapolateLocalTime(90000));
}

TEST_F(TimestampExtrapolatorTest, OneFrameExtrapolatesAtTheNominalRate) {
  extrapolator_.Update(Now(), 90000);
  EXPECT_EQ(Now(), extrapolator_.ExtrapolateLocalTime(90000));
  EXPECT_EQ(Now() + 10, extrapolator_.ExtrapolateLocalTime(90900));
  // Half a millisecond rounds up.
  EXPECT_EQ(Now() + 1, extrapolator_.ExtrapolateLocalTime(90045));
  EXPECT_EQ(Now(), extrapolator_.ExtrapolateLocalTime(90044));
}

// With one frame the result is the first frame's time plus the unwrapped
// distance / 90, rounded, so every tick of the unwrapped timestamp can be
// seen where a distance sits on a half millisecond.
TEST_F(TimestampExtrapolatorTest, UnwrapsByTwoToTheThirtyTwoPerWrap) {
  struct Step {
    uint32_t ts;
    int64_t unwrapped;
  };
  struct Case {
    const char* name;
    uint32_t first;           // Fed to Update.
    std::vector<Step> steps;  // Fed to ExtrapolateLocalTime in turn.
  } cases[] = {
      {"forward", static_cast<uint32_t>(kWrap - 20), {{25, kWrap + 25}}},
      {"forward then back",
       static_cast<uint32_t>(kWrap - 20),
       {{25, kWrap + 25},
        {static_cast<uint32_t>(kWrap - 110), kWrap - 110},
        {25, kWrap + 25}}},
      {"backward", 100, {{static_cast<uint32_t>(kWrap - 35), -35}}},
      {"twice forward",
       0,
       {{0x7FFFFFFFu, 0x7FFFFFFF},
        {0xFFFFFFFEu, 0xFFFFFFFE},
        {0x7FFFFFFDu, kWrap + 0x7FFFFFFD},
        {0xFFFFFFFCu, kWrap + 0xFFFFFFFC},
        {73, 2 * kWrap + 73}}},
      {"half the range ahead is no wrap", 0x80000000u, {{0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extrapolator_.Reset(Now());
    extrapolator_.Update(Now(), c.first);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.ts);
      const double ms =
          static_cast<double>(step.unwrapped - c.first) / 90.0 + 0.5;
      EXPECT_EQ(Now() + static_cast<int64_t>(ms),
                extrapolator_.ExtrapolateLocalTime(step.ts));
    }
  }
}

TEST_F(TimestampExtrapolatorTest, FollowsASteadyStreamAcrossTheWrap) {
  uint32_t ts = static_cast<uint32_t>(kWrap - 50 * kFrameTicks);
  ts = SendFrames(100, ts, kFrameTicks);
  // The stream is exactly 90 ticks per millisecond: frames a second ahead
  // land a second later.
  EXPECT_EQ(Now() + kFrameMs, extrapolator_.ExtrapolateLocalTime(ts));
  EXPECT_EQ(Now() + kFrameMs + 1000,
            extrapolator_.ExtrapolateLocalTime(ts + 90000));
}

// A sender whose clock runs 0.5% fast: the nominal rate would be 50 ms off
// ten seconds ahead; the learnt one is not.
TEST_F(TimestampExtrapolatorTest, LearnsTheSendersClockRate) {
  const uint32_t fast_ticks = kFrameTicks + kFrameTicks / 200;
  uint32_t ts = SendFrames(600, 5000, fast_ticks);
  const int64_t expected = Now() + kFrameMs + 300 * kFrameMs;
  EXPECT_NEAR(expected,
              extrapolator_.ExtrapolateLocalTime(ts + 300 * fast_ticks), 2);
}

TEST_F(TimestampExtrapolatorTest, ReorderedFrameChangesNothing) {
  TimestampExtrapolator reference(kStartMs);
  uint32_t ts = 5000;
  for (int i = 0; i < 50; ++i) {
    clock_.AdvanceTimeMilliseconds(kFrameMs);
    extrapolator_.Update(Now(), ts);
    reference.Update(Now(), ts);
    if (i == 30) {
      // A frame from well before arrives late, far off the line.
      extrapolator_.Update(Now() + 500, ts - 10 * kFrameTicks);
    }
    ts += kFrameTicks;
  }
  EXPECT_EQ(reference.ExtrapolateLocalTime(ts),
            extrapolator_.ExtrapolateLocalTime(ts));
  EXPECT_EQ(reference.ExtrapolateLocalTime(ts + 900000),
            extrapolator_.ExtrapolateLocalTime(ts + 900000));
}

TEST_F(TimestampExtrapolatorTest, LongGapStartsAfresh) {
  struct Case {
    int64_t gap_ms;
    bool reset;
  } cases[] = {{10001, true}, {10000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gap_ms);
    extrapolator_.Reset(Now());
    const uint32_t ts = SendFrames(20, 5000, kFrameTicks);
    // The sender jumped: its next frame is far off the learnt line.
    clock_.AdvanceTimeMilliseconds(c.gap_ms);
    const uint32_t jumped = ts + 90 * 60000;
    extrapolator_.Update(Now(), jumped);
    const int64_t nominal = Now() + 10;
    const int64_t result = extrapolator_.ExtrapolateLocalTime(jumped + 900);
    if (c.reset) {
      // The jumped frame is the first one of a new estimate.
      EXPECT_EQ(nominal, result);
    } else {
      EXPECT_GT(std::abs(result - nominal), 20);
    }
  }
}

// The filter alone absorbs a lasting change of the network delay only
// slowly; once the detector has summed enough of the error it frees the
// offset, which then snaps to the new delay within one frame.
TEST_F(TimestampExtrapolatorTest, SnapsToASuddenDelayChange) {
  struct Case {
    const char* name;
    int64_t local_step_ms;
    uint32_t timestamp_step;
  } cases[] = {
      {"delay grows", 1000, 0},
      {"delay shrinks", 0, 90000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    extrapolator_.Reset(Now());
    uint32_t ts = SendFrames(300, 5000, kFrameTicks);
    EXPECT_EQ(Now() + kFrameMs, extrapolator_.ExtrapolateLocalTime(ts));
    clock_.AdvanceTimeMilliseconds(c.local_step_ms);
    ts += c.timestamp_step;
    int64_t error = 0;
    int snaps = 0;
    for (int i = 0; i < 400; ++i) {
      ts = SendFrames(1, ts, kFrameTicks);
      const int64_t previous = error;
      error = extrapolator_.ExtrapolateLocalTime(ts) - (Now() + kFrameMs);
      if (i > 0 && std::abs(previous) > 100 && std::abs(error) <= 5)
        ++snaps;
    }
    EXPECT_EQ(1, snaps);
  }
}

// An extrapolation between a reset and the first frame may already have
// seen the timestamp wrap; the first frame then unwraps beyond 2^32, and the
// offset takes that up.
TEST_F(TimestampExtrapolatorTest, FirstFrameAfterResetMayLieBeyondAWrap) {
  extrapolator_.Reset(Now());
  EXPECT_EQ(-1, extrapolator_.ExtrapolateLocalTime(
                    static_cast<uint32_t>(kWrap - 450)));
  SendFrames(10, 450, kFrameTicks);
  EXPECT_EQ(Now() + kFrameMs,
            extrapolator_.ExtrapolateLocalTime(450 + 10 * kFrameTicks));
}

}  // namespace
}  // namespace webrtc
