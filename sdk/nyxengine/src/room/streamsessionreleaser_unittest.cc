// The releaser drops a room's stream session after the work its SDK thread
// had queued; a thread that never runs that work, or cannot, still gets the
// session dropped, and the mark the release waited on goes with it.

#include "src/room/streamsessionreleaser.h"

#include <atomic>

#include "gtest/gtest.h"
#include "src/nyxbase/rtthread.h"
#include "src/room/testing/null_stream_session.h"

namespace rtcimp {
namespace {

using testing::CountedSession;

class StreamSessionReleaserTest : public ::testing::Test {
 protected:
  // A bound of 0: a thread that does not run the mark at once is given up.
  StreamSessionReleaserTest() {
    StreamSessionReleaser::SetQueuedWorkBoundForTesting(0);
  }
  ~StreamSessionReleaserTest() override {
    StreamSessionReleaser::SetQueuedWorkBoundForTesting(10000);
  }
  void ReleaseOn(rtcbase::RtThread* sdk) {
    StreamSessionReleaser::Release(
        sdk,
        rtcbase::scoped_refptr<StreamSession>(
            new rtcbase::RefCountedObject<CountedSession>(&gone_)),
        nullptr);
    StreamSessionReleaser::Flush();
  }
  std::atomic<int> gone_{0};
};

TEST_F(StreamSessionReleaserTest, AThreadThatRunsNothingStillLetsTheSessionGo) {
  rtcbase::RtThread idle;  // never started: nothing posted to it runs
  rtcbase::RtThread stopped;
  ASSERT_TRUE(stopped.Start());
  stopped.Stop();
  struct Case {
    const char* name;
    rtcbase::RtThread* sdk;
  } const cases[] = {{"never pumped", &idle}, {"stopped", &stopped},
                     {"none", nullptr}};
  int released = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseOn(c.sdk);
    EXPECT_EQ(++released, gone_.load());
    // The mark the release waited on is gone too: taken back from the
    // queue, or dropped with the post.
    EXPECT_EQ(0, StreamSessionReleaser::LiveMarksForTesting());
  }
}

}  // namespace
}  // namespace rtcimp
