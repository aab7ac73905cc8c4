#pragma once

// The fixture of a meeting run: the test signalling server, the two
// participants a and b (engine processes of meeting_participant.h or
// like it), and the files the run leaves behind (kept and named when the
// test failed). At the end each participant is asked to leave, its lines
// are printed, then the participants, the run's other outside peers and
// the server are stopped.

#include <stdio.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/meeting/testing/meeting_subscription.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace testing {

// A participant: its user, the pattern its camera paints (its barcode)
// and the tone its microphone sends.
struct MeetingSide {
  const char* user;
  int pattern;
  int tone;
};
constexpr MeetingSide kSideA = {"u1", 7, 440};
constexpr MeetingSide kSideB = {"u2", 9, 1000};

// Whether the long form runs (nyx_long_test sets NYX_LONG_RUN).
inline bool LongRun() {
  const char* run = getenv("NYX_LONG_RUN");
  return run && *run && std::string(run) != "0";
}

// The main thread's pending work, for |ms|.
inline void Pause(int ms) {
  rtcbase::testing::PumpMainThreadUntil([] { return false; }, ms);
}

class MeetingRunTest : public ::testing::Test {
 protected:
  const char* Who(const RoomChild* child) const {
    return child == &a_ ? "a" : "b";
  }
  // The signalling server with a free room whose media go through the
  // test media server: |options| go into the room command (", \"key\":
  // value" ...), |before| are the server commands ahead of it. The media
  // server's port, or 0 after a failure.
  int StartMediaServerRoom(const std::string& options = "",
                           const std::vector<std::string>& before = {}) {
    const std::string program = MediaServerProgram();
    EXPECT_FALSE(program.empty()) << "the media_server program is not built";
    if (program.empty())
      return 0;
    if (!server_.StartServer("{\"cmd\": \"room\", \"on\": true, \"mode\": "
                             "\"free\", \"media_server\": \"" +
                                 program + "\"" + options + "}",
                             before)) {
      ADD_FAILURE() << "NYX_FIXTURES_DIR names tests/fixtures";
      return 0;
    }
    if (server_.WaitForEvents("\"ev\": \"media_server\"", 1,
                              ChildLimitMs(10000)) != 1) {
      ADD_FAILURE() << "the media server did not start";
      return 0;
    }
    std::smatch m;
    const std::string info = server_.Events("\"ev\": \"media_server\"")[0];
    if (!std::regex_search(info, m, std::regex("port=([0-9]+)"))) {
      ADD_FAILURE() << info;
      return 0;
    }
    return std::stoi(m[1].str());
  }
  // Starts |child| in |role| with the virtual devices of |own| and what it
  // needs to know of |other| (the variables meeting_participant.h reads),
  // and |more|. Its speaker file and its log are files of the run (the
  // log also in logs_), and with |ownErrors| its stderr (in errors_).
  bool StartPeer(const std::string& role,
                 RoomChild* child,
                 const MeetingSide& own,
                 const MeetingSide& other,
                 std::map<std::string, std::string> more = {},
                 bool ownErrors = false) {
    const std::string base = ::testing::TempDir() + role + "_" + own.user +
                             "_" + std::to_string(getpid());
    const std::string speaker = base + ".wav";
    const std::string log = base + ".log";
    files_.push_back(speaker);
    files_.push_back(log);
    logs_.push_back(log);
    std::string errors;
    if (ownErrors) {
      errors = base + ".err";
      files_.push_back(errors);
      errors_.push_back(errors);
    }
    more["NYX_VIRTUAL_AV"] = "pattern=" + std::to_string(own.pattern) +
                             ",tone=" + std::to_string(own.tone) +
                             ",speaker=" + speaker;
    more["NYX_MEETING_USER"] = own.user;
    more["NYX_MEETING_OTHER_PATTERN"] = std::to_string(other.pattern);
    more["NYX_MEETING_OWN_TONE"] = std::to_string(own.tone);
    more["NYX_MEETING_OTHER_TONE"] = std::to_string(other.tone);
    more["NYX_MEETING_SPEAKER"] = speaker;
    more["NYX_MEETING_LOG"] = log;
    return server_.StartChild(role, child, more, errors);
  }
  // StartPeer, and the participant's "joined 0".
  bool JoinPeer(const std::string& role,
                RoomChild* child,
                const MeetingSide& own,
                const MeetingSide& other,
                std::map<std::string, std::string> more = {},
                bool ownErrors = false) {
    return StartPeer(role, child, own, other, std::move(more), ownErrors) &&
           child->Expect("joined 0", nullptr, ChildLimitMs(30000));
  }
  // a and b join in |role| (a first, each with the variables |more|),
  // publish, and subscribe to each other within |subscribeMs|.
  void Meet(const std::string& role,
            const std::map<std::string, std::string>& more = {},
            bool ownErrors = false,
            int subscribeMs = ChildLimitMs(20000)) {
    ASSERT_TRUE(JoinPeer(role, &a_, kSideA, kSideB, more, ownErrors));
    ASSERT_TRUE(JoinPeer(role, &b_, kSideB, kSideA, more, ownErrors));
    for (RoomChild* child : {&a_, &b_})
      ASSERT_NO_FATAL_FAILURE(Publish(child));
    for (RoomChild* child : {&a_, &b_})
      ASSERT_NO_FATAL_FAILURE(Subscribed(child, subscribeMs));
  }
  static void Publish(RoomChild* child) {
    std::string line;
    ASSERT_TRUE(child->Write("publish"));
    ASSERT_TRUE(child->Expect("published ", &line));
    EXPECT_EQ("published 0 0", line);
  }
  // |child| subscribed to the other's camera as it was announced.
  void Subscribed(RoomChild* child, int limitMs = ChildLimitMs(20000)) {
    std::string line;
    ASSERT_TRUE(child->Expect("subscribe ", &line, limitMs)) << Who(child);
    EXPECT_EQ("subscribe 0 0", line) << Who(child);
    ExpectSubscribed(child, Who(child), limitMs);
  }
  // The other's tone is what |child|'s speaker plays, |ownBelow| times
  // above its own. A loaded machine's audio path can fall silent for a
  // moment, so it listens again, a second apart, for a bounded while;
  // |line| is a "tone" line the participant said already.
  static void ExpectTone(RoomChild* child,
                         int ownBelow = 20,
                         std::string line = "") {
    long other = 0, own = 0;
    if (!line.empty())
      sscanf(line.c_str(), "tone %ld %ld", &other, &own);
    for (int again = 0; again < 10 && (other <= 100 || own * ownBelow >= other);
         ++again) {
      if (again > 0 || !line.empty())
        Pause(ChildLimitMs(1000));
      ASSERT_TRUE(child->Write("hear"));
      ASSERT_TRUE(child->Expect("tone ", &line));
      ASSERT_EQ(2, sscanf(line.c_str(), "tone %ld %ld", &other, &own)) << line;
    }
    printf("%s\n", line.c_str());
    EXPECT_GT(other, 100) << line;
    EXPECT_LT(own * ownBelow, other) << line;
  }

  void TearDown() override {
    for (RoomChild* child : {&a_, &b_}) {
      if (child->Write("leave"))
        child->Expect("left", nullptr, ChildLimitMs(5000));
    }
    for (const std::string& l : a_.lines())
      printf("a: %s\n", l.c_str());
    for (const std::string& l : b_.lines())
      printf("b: %s\n", l.c_str());
    a_.Stop();
    b_.Stop();
    StopPeers();
    server_.Stop();
    for (const std::string& path : files_) {
      if (HasFailure())
        printf("kept: %s\n", path.c_str());
      else
        std::remove(path.c_str());
    }
  }
  // The run's outside peers besides the server (a capture, a stream
  // source), stopped once the participants are.
  virtual void StopPeers() {}

  TwoProcessRoom server_;
  RoomChild a_;
  RoomChild b_;
  std::vector<std::string> files_;
  // The participants' log files and stderr files StartPeer named.
  std::vector<std::string> logs_;
  std::vector<std::string> errors_;
};

}  // namespace testing
}  // namespace rtcimp
