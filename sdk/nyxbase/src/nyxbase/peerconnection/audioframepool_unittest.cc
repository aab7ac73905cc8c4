#include "src/nyxbase/peerconnection/audioframepool.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/include/module_common_types.h"

namespace rtcimp {
namespace {

// What the pool holds after each step of a burst taken and given back.
TEST(AudioFramePoolTest, KeepsFramesUntilHalfOfThoseMadeWouldLieIdle) {
  AudioFramePool pool;
  std::vector<webrtc::AudioFrame*> out;
  for (int i = 0; i < 10; ++i)
    out.push_back(pool.Take());
  EXPECT_EQ(10, pool.madeForTesting());
  EXPECT_EQ(10, pool.outstandingForTesting());

  struct Step {
    int giveBack;
    int made, outstanding;
    size_t free;
  } steps[] = {
      {1, 10, 9, 1},  // 1 idle of 10: kept
      {3, 10, 6, 4},
      {1, 9, 5, 4},   // 5 idle of 10: that one goes
      {5, 4, 0, 4},   // each further one goes, the count made with it
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.made);
    for (int i = 0; i < s.giveBack; ++i) {
      EXPECT_TRUE(pool.GiveBack(out.back()));
      out.pop_back();
    }
    EXPECT_EQ(s.made, pool.madeForTesting());
    EXPECT_EQ(s.outstanding, pool.outstandingForTesting());
    EXPECT_EQ(s.free, pool.freeForTesting());
  }
  // The kept frames are reused before any is made.
  for (int i = 0; i < 4; ++i)
    out.push_back(pool.Take());
  EXPECT_EQ(4, pool.madeForTesting());
  EXPECT_EQ(0u, pool.freeForTesting());
  for (webrtc::AudioFrame* frame : out)
    pool.GiveBack(frame);
  out.clear();
  // A frame the pool never handed out is refused (and freed).
  EXPECT_FALSE(pool.GiveBack(new webrtc::AudioFrame()));
  EXPECT_TRUE(pool.GiveBack(nullptr));
}

}  // namespace
}  // namespace rtcimp
