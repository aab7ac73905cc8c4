// One participant joins, publishes, subscribes and leaves again and again
// while two others stay, all through the test media server. The churning
// participant is one engine process throughout: after every leave its
// threads and descriptors are back to what they were after its first. The
// two who stay are never interrupted: their streams of each other never
// wait over a second for a frame, keep their size and most of the
// camera's 15 frames a second, neither hears a leave of its own nor
// joins again, and their counts are those from before the churn once the
// churning participant left for the last time: the late packets of a
// departed camera bring up no receive stream of their own. Each round the
// newcomer renders both, and both render it.
//
// The short form (CI): 20 rounds, 10 under AddressSanitizer and 6 under
// ThreadSanitizer (where the gaps, rates and sizes are printed, not
// judged); the long form (NYX_LONG_RUN=1): 200. NYX_CHURN_ROUNDS sets
// another count. Under AddressSanitizer the children check for leaks as
// they quit.

#include <stdio.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/meeting/testing/meeting_party_test.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;
using testing::ProcessFigures;
using testing::RoomChild;
using testing::StreamFigures;

int Rounds() {
  // A round takes about a second in the plain build.
  int rounds = 20;
  if (testing::LongRun())
    rounds = 200;
  else if (rtc::testing::kSanitizerSlowdown == 4)  // ThreadSanitizer
    rounds = 6;
  else if (rtc::testing::kSanitizerSlowdown == 2)  // AddressSanitizer
    rounds = 10;
  return testing::EnvNumber("NYX_CHURN_ROUNDS", rounds);
}

// The least frame rate of a stayer's stream of the other through the churn
// (the camera sends 15 a second). Each newcomer asks both for a key frame;
// the media server passes the reports that let the publishers' estimate
// rise above its start rate, so that key frame goes out in a few frame
// intervals: 13.6 to 14.9 a second are seen, on a machine loaded with the
// soak and the lossy meetings too (7.4 to 7.5 when the server kept the
// reports to itself, and each key frame took some 200 ms to pace out). A
// stream held up for a while in every round falls below this.
constexpr double kLeastFrameRate = 10.0 / rtc::testing::kSanitizerSlowdown;

// How many times |word| stands in |text|.
int Count(const std::string& text, const std::string& word) {
  int n = 0;
  for (size_t at = text.find(word); at != std::string::npos;
       at = text.find(word, at + word.size()))
    ++n;
  return n;
}

std::string SettleCommand(const ProcessFigures& f) {
  return "settle " + std::to_string(f.threads) + " " + std::to_string(f.fds);
}

class MeetingChurnTest : public testing::MeetingPartyTest {};

TEST_F(MeetingChurnTest, ANewcomerComesAndGoesWhileTwoMeetOn) {
  const int rounds = Rounds();
  printf("%d rounds\n", rounds);
  ASSERT_TRUE(StartRoom());
  const std::vector<testing::PartyMember> people = People(3);
  RoomChild* a = Start(people[0], people);
  RoomChild* b = Start(people[1], people);
  ASSERT_TRUE(a && b);
  ASSERT_NO_FATAL_FAILURE(Join(a));
  ASSERT_NO_FATAL_FAILURE(Join(b));
  ASSERT_TRUE(Rendering(a, {"u2"}, ChildLimitMs(30000)));
  ASSERT_TRUE(Rendering(b, {"u1"}, ChildLimitMs(30000)));
  RoomChild* c = Start(people[2], people);
  ASSERT_TRUE(c);
  for (RoomChild* stayer : {a, b}) {
    ASSERT_TRUE(stayer->Write("mark"));
    ASSERT_TRUE(stayer->Expect("marked"));
  }
  // Each stayer's counts before the churn.
  const ProcessFigures aBefore = Figures(a);
  const ProcessFigures bBefore = Figures(b);
  const std::string aHad = Inventory(a);
  const std::string bHad = Inventory(b);

  ProcessFigures first;
  std::string cHad;
  std::vector<ProcessFigures> afterLeave;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round + 1));
    ASSERT_NO_FATAL_FAILURE(Join(c));
    EXPECT_TRUE(Rendering(c, {"u1", "u2"}, ChildLimitMs(20000)))
        << "the newcomer does not render both";
    EXPECT_TRUE(Rendering(a, {"u3"}, ChildLimitMs(20000)))
        << "u1 does not render the newcomer";
    EXPECT_TRUE(Rendering(b, {"u3"}, ChildLimitMs(20000)))
        << "u2 does not render the newcomer";
    ASSERT_TRUE(c->Write("leave"));
    ASSERT_TRUE(c->Expect("left", nullptr, ChildLimitMs(15000)));
    EXPECT_TRUE(a->Expect("user-leave u3", nullptr, ChildLimitMs(10000)));
    EXPECT_TRUE(b->Expect("user-leave u3", nullptr, ChildLimitMs(10000)));
    // A stayer's view of the newcomer goes with it.
    for (RoomChild* stayer : {a, b}) {
      for (const StreamFigures& s : Streams(stayer))
        EXPECT_NE("u3", s.owner) << "a render of the one who left stays";
    }
    if (round == 0) {
      first = Figures(c);
      cHad = Inventory(c);
      afterLeave.push_back(first);
    } else {
      afterLeave.push_back(Figures(c, SettleCommand(first)));
    }
    const ProcessFigures aNow = Figures(a);
    const ProcessFigures bNow = Figures(b);
    printf(
        "round %d: newcomer %.1f MB %d threads %d descriptors; u1 %.1f MB "
        "%d %d; u2 %.1f MB %d %d\n",
        round + 1, afterLeave.back().rssKb / 1024.0, afterLeave.back().threads,
        afterLeave.back().fds, aNow.rssKb / 1024.0, aNow.threads, aNow.fds,
        bNow.rssKb / 1024.0, bNow.threads, bNow.fds);
    fflush(stdout);
    const ProcessFigures& now = afterLeave.back();
    EXPECT_LE(now.threads, first.threads);
    EXPECT_LE(now.fds, first.fds);
    if (HasFailure()) {
      printf("the newcomer after its first leave: %s\nnow: %s\n", cHad.c_str(),
             Inventory(c).c_str());
      return;
    }
  }
  for (size_t i = 0; i < afterLeave.size(); ++i) {
    const ProcessFigures& f = afterLeave[i];
    if (i < 3 || i + 3 >= afterLeave.size() || i % 20 == 0)
      printf("after leave %zu: %.1f MB, %d threads, %d descriptors\n", i + 1,
             f.rssKb / 1024.0, f.threads, f.fds);
  }

  // The two who stayed: their streams of each other never stopped, they
  // never left or joined again, and their counts are back.
  for (RoomChild* stayer : {a, b}) {
    const std::string own = stayer == a ? "u1" : "u2";
    SCOPED_TRACE(own);
    const std::vector<StreamFigures> streams = Streams(stayer);
    ASSERT_EQ(1u, streams.size());
    printf(
        "%s renders %s: %d frames, longest gap %ld ms; since the mark %d "
        "frames in %ld ms (%.1f a second), %d size changes\n",
        own.c_str(), streams[0].owner.c_str(), streams[0].frames,
        streams[0].gapMs, streams[0].markedFrames, streams[0].markedMs,
        streams[0].MarkedRate(), streams[0].sizeChanges);
    if (testing::kStreamGapsJudged) {
      EXPECT_LT(streams[0].gapMs, testing::kStreamGapBoundMs);
      EXPECT_GE(streams[0].MarkedRate(), kLeastFrameRate);
      // A join or a leave leaves the size of the others' pictures as it
      // was. (Under ThreadSanitizer the encoders' CPU adaptation may well
      // scale a camera down.)
      EXPECT_EQ(0, streams[0].sizeChanges) << streams[0].size;
    }
    EXPECT_TRUE(LinesSince(stayer, 0, "leave-indication").empty());
    // Neither connecting anew (1) nor failed (3).
    EXPECT_TRUE(LinesSince(stayer, 0, "connection 1").empty());
    EXPECT_TRUE(LinesSince(stayer, 0, "connection 3").empty());
    EXPECT_EQ(1u, LinesSince(stayer, 0, "join ").size());
    const ProcessFigures before = stayer == a ? aBefore : bBefore;
    const ProcessFigures after = Figures(stayer, SettleCommand(before));
    const std::string had = stayer == a ? aHad : bHad;
    const std::string has = Inventory(stayer);
    printf(
        "%s: %.1f MB, %d threads, %d descriptors before; %.1f MB, %d, %d "
        "after\n",
        own.c_str(), before.rssKb / 1024.0, before.threads, before.fds,
        after.rssKb / 1024.0, after.threads, after.fds);
    // No video receive stream (its decoding and incoming threads, two
    // descriptors) is left of a departed participant's camera.
    EXPECT_EQ(Count(had, "DecodingThread"), Count(has, "DecodingThread"))
        << had << "\n" << has;
    EXPECT_LE(after.threads, before.threads) << had << "\n" << has;
    EXPECT_LE(after.fds, before.fds) << had << "\n" << has;
  }
}

}  // namespace
}  // namespace rtcimp
