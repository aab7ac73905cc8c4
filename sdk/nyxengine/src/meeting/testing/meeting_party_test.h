#pragma once

// The fixture of a meeting of many "meeting-party" children (see
// meeting_party.h) in a free room of the test signalling server, whose
// media go through the test media server: it starts the room and the
// children, asks them for their figures, streams and checks, and at the
// end has each quit, then stops them and the server.

#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/meeting/testing/meeting_party.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"
#include "webrtc/base/testing/sanitizer_slowdown.h"

namespace rtcimp {
namespace testing {

// The tones of the participants: none a harmonic of another or near the
// quiet frequency (1700 Hz) the ratios are taken against, all where the
// voice path passes them well.
constexpr int kPartyTones[] = {350, 440, 530, 620, 730, 850, 970, 1100, 1300};
constexpr int kPartyPatterns[] = {7, 9, 12, 23, 34, 45, 56, 67, 78};

// Whether the long form of a run was asked for.
inline bool LongRun() {
  const char* value = getenv("NYX_LONG_RUN");
  return value && std::string(value) == "1";
}

// A variable's number, or |fallback| when unset.
inline int EnvNumber(const char* name, int fallback) {
  const char* value = getenv(name);
  return value && *value ? atoi(value) : fallback;
}

// The longest wait for a frame of a stream that counts as no gap: a
// second, widened by AddressSanitizer's slowdown. Under ThreadSanitizer the
// engine's threads run several times slower and unevenly: there the gaps
// are printed, not judged (a bound there would judge the tool).
constexpr long kStreamGapBoundMs = rtc::testing::SlowdownScaled(1000);
constexpr bool kStreamGapsJudged = rtc::testing::kSanitizerSlowdown != 4;

// AddressSanitizer holds freed memory back (its quarantine, up to 256 MB)
// before it gives it out again: a process's resident size grows under it
// while the quarantine fills, whatever the code does, and is judged only
// in the other builds.
constexpr bool kResidentSizeJudged = rtc::testing::kSanitizerSlowdown != 2;

class MeetingPartyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A child that ended early must fail the test, not kill it on a write.
    signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    for (auto& child : children_) {
      if (child->Write("quit"))
        child->Expect("quit", nullptr, ChildLimitMs(10000));
    }
    for (auto& child : children_)
      child->Stop();
    server_.Stop();
    for (const std::string& path : files_) {
      if (HasFailure())
        printf("kept: %s\n", path.c_str());
      else
        std::remove(path.c_str());
    }
  }
  // The first |count| participants: u1, u2, ... with their own pattern
  // and tone.
  static std::vector<PartyMember> People(size_t count) {
    std::vector<PartyMember> people;
    for (size_t i = 0; i < count && i < sizeof(kPartyTones) / sizeof(int);
         ++i) {
      PartyMember p;
      p.user = "u" + std::to_string(i + 1);
      p.pattern = kPartyPatterns[i];
      p.tone = kPartyTones[i];
      people.push_back(p);
    }
    return people;
  }
  // The signalling server in a free room through the media server; false
  // (with the test failed) when either did not start.
  bool StartRoom() {
    const std::string program = MediaServerProgram();
    EXPECT_FALSE(program.empty()) << "the media_server program is not built";
    if (program.empty())
      return false;
    // Requests are not decoded into the events: none is read, and the
    // decoding costs the server most in a run of many joins. The media
    // server passes the RTCP reports between publishers and subscribers,
    // which the publishers' estimate needs to rise above its start rate.
    // The open reply gives the 30 s re-join window a room server gives, so
    // a participant whose media drop for a moment joins again rather than
    // losing the meeting (the tests count such a re-join as a fault).
    if (!server_.StartServer(
            "{\"cmd\": \"room\", \"on\": true, \"mode\": \"free\", "
            "\"media_reports\": true, "
            "\"media_server\": \"" +
                program + "\"}",
            {"{\"cmd\": \"decode\", \"on\": false}",
             "{\"cmd\": \"script\", \"replies\": "
             "[{\"result\": 0, \"timeout\": 30000}]}"})) {
      ADD_FAILURE() << "NYX_FIXTURES_DIR names tests/fixtures";
      return false;
    }
    if (server_.WaitForEvents("\"ev\": \"media_server\"", 1,
                              ChildLimitMs(10000)) != 1) {
      ADD_FAILURE() << "the media server did not start";
      return false;
    }
    return true;
  }
  // Starts |own| of |people| and waits for its engine; null on failure.
  RoomChild* Start(const PartyMember& own,
                   const std::vector<PartyMember>& people) {
    const std::string base = ::testing::TempDir() + "meeting_party_" +
                             own.user + "_" + std::to_string(getpid());
    const std::string speaker = base + ".wav";
    const std::string errors = base + ".err";
    files_.push_back(speaker);
    files_.push_back(errors);
    // NYX_PARTY_LOGS set: every child writes its log, which stays (to find
    // a fault).
    const std::string log = getenv("NYX_PARTY_LOGS") ? base + ".log" : "";
    if (!log.empty())
      printf("%s's log: %s\n", own.user.c_str(), log.c_str());
    children_.emplace_back(new RoomChild);
    RoomChild* child = children_.back().get();
    if (!server_.StartChild(
            kMeetingPartyRole, child,
            {{"NYX_VIRTUAL_AV", "pattern=" + std::to_string(own.pattern) +
                                    ",tone=" + std::to_string(own.tone) +
                                    ",speaker=" + speaker},
             {"NYX_PARTY_USER", own.user},
             {"NYX_PARTY_PEOPLE", PeopleText(people)},
             {"NYX_PARTY_SPEAKER", speaker},
             {"NYX_PARTY_LOG", log}},
            errors) ||
        !child->Expect("ready", nullptr, ChildLimitMs(30000)))
      return nullptr;
    return child;
  }
  // Has |child| join and publish.
  static void Join(RoomChild* child) {
    std::string line;
    ASSERT_TRUE(child->Write("join"));
    ASSERT_TRUE(child->Expect("joined ", &line, ChildLimitMs(30000)));
    ASSERT_EQ("joined 0", line);
    ASSERT_TRUE(child->Expect("published ", &line, ChildLimitMs(10000)));
    ASSERT_EQ("published 0 0", line);
  }
  static ProcessFigures Figures(RoomChild* child,
                                const std::string& command = "figures") {
    ProcessFigures f;
    std::string line;
    EXPECT_TRUE(child->Write(command));
    EXPECT_TRUE(child->Expect("figures ", &line, ChildLimitMs(15000)) &&
                ParseFigures(line, &f))
        << line;
    return f;
  }
  static std::string Inventory(RoomChild* child) {
    std::string line;
    EXPECT_TRUE(child->Write("inventory"));
    EXPECT_TRUE(child->Expect("inventory ", &line));
    return line;
  }
  static std::vector<StreamFigures> Streams(RoomChild* child) {
    std::vector<StreamFigures> streams;
    std::string line;
    EXPECT_TRUE(child->Write("streams"));
    while (child->Expect("stream", &line) && line != "streams end") {
      StreamFigures s;
      if (ParseStream(line, &s))
        streams.push_back(s);
    }
    return streams;
  }
  // Pumps this process's main thread for |ms| while the media flow.
  static void Media(int ms) {
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, ms);
  }
  // True once |child| renders frames of every one of |owners|, within
  // |limitMs|.
  static bool Rendering(RoomChild* child,
                        const std::vector<std::string>& owners,
                        int limitMs) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
      size_t seen = 0;
      for (const StreamFigures& s : Streams(child)) {
        for (const std::string& owner : owners)
          seen += s.owner == owner && s.frames > 0;
      }
      if (seen >= owners.size())
        return true;
      Media(200);
    }
    return false;
  }
  // The lines |child| said since |from| that begin with |prefix|.
  static std::vector<std::string> LinesSince(RoomChild* child,
                                             size_t from,
                                             const std::string& prefix) {
    std::vector<std::string> found;
    const std::vector<std::string>& lines = child->lines();
    for (size_t i = from; i < lines.size(); ++i) {
      if (lines[i].compare(0, prefix.size(), prefix) == 0)
        found.push_back(lines[i]);
    }
    return found;
  }

  TwoProcessRoom server_;
  std::vector<std::unique_ptr<RoomChild>> children_;
  std::vector<std::string> files_;
};

}  // namespace testing
}  // namespace rtcimp
