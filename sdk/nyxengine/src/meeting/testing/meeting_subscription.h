#pragma once

// A subscription answered 1014 waited longer than the five seconds it may
// for its media connection. The participant asks for it once more and says
// so ("subscribed 1014", then "subscribe <result> again"); the run counts
// those, prints them and fails when one subscription needed more than one.
// A second one is still asked for, so that the run sees how it ends.

#include <stdio.h>

#include <string>

#include "gtest/gtest.h"
#include "nyx/nyx_video.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace testing {

constexpr int kSubscriptionTimedOut = 1014;
constexpr int kMostResubscriptions = 2;

// The participant's side: when |line| (a "subscribed <result>" it said)
// is a time-out, asks again for |camera| and says the call's result.
inline void ResubscribeTimedOut(ChildSide& side,
                                const std::string& line,
                                vexo::nyx::IMVideo* video,
                                const std::string& camera,
                                int* asked) {
  if (line != "subscribed " + std::to_string(kSubscriptionTimedOut) ||
      *asked >= kMostResubscriptions || camera.empty())
    return;
  ++*asked;
  side.Say("subscribe " + std::to_string(video->subscribe(camera)) +
           " again");
}

// The run's side: reads |child|'s lines up to its "subscribed 0". Each
// time-out on the way is printed; more than one fails.
inline void ExpectSubscribed(RoomChild* child,
                             const char* who,
                             int limitMs = ChildLimitMs(20000)) {
  std::string line;
  int timedOut = 0;
  while (true) {
    ASSERT_TRUE(child->Expect("subscribed ", &line, limitMs)) << who;
    if (line == "subscribed 0")
      break;
    ASSERT_EQ("subscribed " + std::to_string(kSubscriptionTimedOut), line)
        << who;
    ++timedOut;
    printf("%s: subscription timed out (%d), asked again\n", who, timedOut);
    ASSERT_LE(timedOut, 1) << who << ": a subscription timed out twice";
    ASSERT_TRUE(child->Expect("subscribe ", &line)) << who;
    ASSERT_EQ("subscribe 0 again", line) << who;
  }
}

}  // namespace testing
}  // namespace rtcimp
