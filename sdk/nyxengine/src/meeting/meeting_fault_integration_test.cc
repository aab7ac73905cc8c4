// Two engine processes meet through the test media server while their
// servers fail under them: the room server's link is cut for five seconds
// (every connection reset, connects refused), or the media server is
// killed and started again on its port, its state new. Each engine joins
// again by itself; the connection statuses its listener hears come in the
// order the room's connection state machine gives; and within five seconds
// of the server's return each side renders the other's camera again (its
// barcode) and plays the other's tone. With NYX_LONG_RUN set (the long
// form, nyx_long_test) each fault comes five times in one meeting.
//
// Both participants are this program again in the role "fault-peer"
// (meeting_link_peer.h).

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/meeting/testing/meeting_link_peer.h"
#include "src/meeting/testing/meeting_run_test.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

testing::ChildRole g_peer("fault-peer", &testing::LinkPeer);

struct FaultCase {
  const char* name;
  // The server command that makes the fault, and when the server is back
  // (ms after the command).
  const char* command;
  int backAfterMs;
  // The connection statuses each side hears from the fault on, runs of
  // the same status counted once (a re-join attempt that fails inside the
  // window says "connecting" again).
  std::vector<int> statuses;
};

const FaultCase kCases[] = {
    // The main channel drops: "connecting" while the session reconnects and
    // re-joins, "connected" once the re-join completes.
    {"RoomServerCut", "{\"cmd\": \"cut\", \"ms\": 5000}", 5000, {1, 2}},
    // The media server forgets both clients; the room server, which knows,
    // asks both to join again: "connecting" at once, "connected" once
    // joined.
    {"MediaServerRestart", "{\"cmd\": \"media_restart\", \"rejoin\": true}", 0,
     {1, 2}},
};

using testing::LongRun;
using testing::Pause;

class MeetingFaultTest : public testing::MeetingRunTest,
                         public ::testing::WithParamInterface<FaultCase> {
 protected:
  // The other's pattern fills |child|'s render and its tone its speaker.
  static void ExpectMedia(testing::RoomChild* child, int atLeast) {
    const testing::LinkFrames f = testing::CountFrames(child);
    EXPECT_GE(f.ofPattern, atLeast);
    EXPECT_EQ(0, f.foreign);
    ExpectTone(child);
  }
  // The connection statuses |child| said from line |from| on, each run of
  // one status once.
  static std::vector<int> Statuses(testing::RoomChild* child, size_t from) {
    std::vector<int> heard;
    const std::vector<std::string>& lines = child->lines();
    for (size_t i = from; i < lines.size(); ++i) {
      if (lines[i].compare(0, 11, "connection ") != 0)
        continue;
      const int status = atoi(lines[i].c_str() + 11);
      if (heard.empty() || heard.back() != status)
        heard.push_back(status);
    }
    return heard;
  }
  static std::string Text(const std::vector<int>& statuses) {
    std::string text;
    for (int s : statuses)
      text += (text.empty() ? "" : " ") + std::to_string(s);
    return text;
  }
};

TEST_P(MeetingFaultTest, TheEnginesJoinAgainAndTheMediaComeBack) {
  const FaultCase& c = GetParam();
  signal(SIGPIPE, SIG_IGN);
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("zbarimg"), "zbarimg");
  // The keep-alive time-out of the open reply is the room's re-join
  // window: 30 s, longer than any fault here.
  ASSERT_NE(0, StartMediaServerRoom(
                   "", {"{\"cmd\": \"script\", \"replies\": "
                        "[{\"result\": 0, \"timeout\": 30000}]}"}));
  ASSERT_NO_FATAL_FAILURE(Meet("fault-peer",
                               {{"NYX_MEETING_ROOM", "r-meeting-fault"}}, false,
                               ChildLimitMs(30000)));
  Pause(ChildLimitMs(4000));
  for (testing::RoomChild* child : {&a_, &b_}) {
    SCOPED_TRACE(child == &a_ ? "a before" : "b before");
    ASSERT_NO_FATAL_FAILURE(ExpectMedia(child, 10));
  }

  // The long form has the fault five times over, ten seconds apart.
  const int rounds = LongRun() ? 5 : 1;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    if (round > 0)
      Pause(10000);
    const size_t fromA = a_.lines().size();
    const size_t fromB = b_.lines().size();
    ASSERT_TRUE(server_.Write(c.command));
    const long long back = testing::SteadyNowMs() + c.backAfterMs;
    for (testing::RoomChild* child : {&a_, &b_}) {
      SCOPED_TRACE(child == &a_ ? "a" : "b");
      EXPECT_TRUE(child->Expect("connection 2", nullptr,
                                c.backAfterMs + ChildLimitMs(30000)));
    }
    for (testing::RoomChild* child : {&a_, &b_}) {
      ASSERT_TRUE(child->Write("fresh"));
      ASSERT_TRUE(child->Expect("fresh"));
    }
    // The media come back within five seconds of the server's return.
    Pause(std::max<long long>(
        0, back + ChildLimitMs(5000) - testing::SteadyNowMs()));
    for (testing::RoomChild* child : {&a_, &b_}) {
      SCOPED_TRACE(child == &a_ ? "a after" : "b after");
      std::string line;
      ASSERT_TRUE(child->Write("since " + std::to_string(back)));
      ASSERT_TRUE(child->Expect("since ", &line));
      long long wait = -1, gap = 0;
      ASSERT_EQ(2, sscanf(line.c_str(), "since %lld %lld", &wait, &gap));
      printf("%s %s: the picture back %lld ms after the server\n", c.name,
             child == &a_ ? "a" : "b", wait);
      EXPECT_GE(wait, 0);
      EXPECT_LE(wait, ChildLimitMs(5000));
      ASSERT_NO_FATAL_FAILURE(ExpectMedia(child, 5));
    }
    // What the media server saw of the clients it knows now.
    for (const std::string& e : server_.Events("\"line\": \"client ")) {
      const std::string ufrag = e.substr(e.find("client ") + 7,
                                         e.find(' ', e.find("client ") + 7) -
                                             e.find("client ") - 7);
      const size_t seen = server_.Events("\"line\": \"counters").size();
      server_.Write("{\"cmd\": \"media\", \"line\": \"counters " + ufrag +
                    "\"}");
      server_.WaitForEvents("\"line\": \"counters", seen + 1);
      printf("%s: %s\n", c.name,
             server_.Events("\"line\": \"counters").back().c_str());
    }
    for (testing::RoomChild* child : {&a_, &b_}) {
      SCOPED_TRACE(child == &a_ ? "a's statuses" : "b's statuses");
      const std::vector<int> heard =
          Statuses(child, child == &a_ ? fromA : fromB);
      printf("%s %s: connection statuses %s\n", c.name,
             child == &a_ ? "a" : "b", Text(heard).c_str());
      EXPECT_EQ(Text(c.statuses), Text(heard));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults,
                         MeetingFaultTest,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace rtcimp
