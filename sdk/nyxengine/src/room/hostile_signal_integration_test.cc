// An engine joining a room of a hostile signalling server
// (tests/fixtures/hostile_signal_server.py): the join reply cut short,
// records of the largest length, packets of unknown types and known types
// with random bodies, floods of all of them, a length prefix whose record
// never comes, the reply split at every byte, a valid reply followed by
// garbage, and a kick-out before the reply. The application hears a join
// result (0 where a valid reply came through, a failure code where none
// did or a kick-out ended the join) once, and a kick-out's leave after it;
// the process's memory stays bounded, and a join afterwards, answered as
// it should be, works.
// With NYX_LONG_RUN set the floods are NYX_HOSTILE_FLOOD records
// (default 200000) instead of 3000.

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_room.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/nyxengine/testing/rss_sampler.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

using testing::ChildLimitMs;

const char kRoom[] = "r-hostile";
// A join the server does not answer ends with the join's time-out (ten
// seconds), as the engine reports it.
constexpr int kJoinTimedOut = 1014;

class Events : public vexo::nyx::IRoom::IListener,
               public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result reason,
                         const vexo::UserId&) override {
    Add("leave-indication " + std::to_string(reason));
  }
  void onConnectionStatus(vexo::nyx::ConnectionStatus status) override {
    Add("connection " + std::to_string(status));
  }
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  // The first "join " line, or empty.
  std::string JoinLine() {
    for (const std::string& line : All()) {
      if (line.compare(0, 5, "join ") == 0)
        return line;
    }
    return std::string();
  }
  int Joins() {
    int n = 0;
    for (const std::string& line : All())
      n += line.compare(0, 5, "join ") == 0;
    return n;
  }
};

// The hostile server, its event lines read as they come.
class HostileServer {
 public:
  ~HostileServer() {
    stop_ = true;
    if (reader_.joinable())
      reader_.join();
    server_.Stop();
  }
  bool Start() {
    const char* dir = getenv("NYX_FIXTURES_DIR");
    if (!dir)
      return false;
    const std::string fixtures = dir;
    if (!server_.Start({"/usr/bin/python3",
                        fixtures + "/hostile_signal_server.py",
                        fixtures + "/../../sdk/nyxbase/src/pdu"}))
      return false;
    std::string line;
    if (!server_.ReadLine(&line, ChildLimitMs()))
      return false;
    port_ = atoi(testing::Field(line, "port").c_str());
    if (port_ <= 0)
      return false;
    reader_ = std::thread([this] {
      std::string line;
      while (!stop_) {
        if (!server_.ReadLine(&line, 50))
          continue;
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(line);
      }
    });
    return Write("{\"cmd\": \"decode\", \"on\": false}") &&
           Write("{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}");
  }
  bool Write(const std::string& line) { return server_.Write(line); }
  int port() const { return port_; }
  // The last event line holding |needle|, once one came within |limitMs|.
  std::string WaitFor(const std::string& needle, int limitMs) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = events_.rbegin(); it != events_.rend(); ++it) {
          if (it->find(needle) != std::string::npos)
            return *it;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::string();
  }
  size_t Count(const std::string& needle) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t n = 0;
    for (const std::string& e : events_)
      n += e.find(needle) != std::string::npos;
    return n;
  }
  void Print() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& e : events_) {
      if (e.find("\"ev\": \"ping\"") == std::string::npos)
        fprintf(stderr, "  server: %s\n", e.c_str());
    }
  }

 private:
  rtcbase::testing::FixtureProcess server_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::string> events_;
};

struct HostileCase {
  const char* name;
  const char* kind;
  const char* then;
  int count;      // records (or KB of garbage after the reply)
  bool flood;     // |count| grows in the long run
  int joinResult;  // what the application hears of the join
  int leaveReason = -1;  // the leave indication that follows it, if any
};

const HostileCase kCases[] = {
    // Broken records before the valid reply: dropped, the reply joins.
    {"truncatedThenReply", "truncated", "reply", 200, false, 0},
    {"oversizedThenReply", "oversized", "reply", 200, false, 0},
    {"wrongTypesThenReply", "wrong_type", "reply", 500, false, 0},
    {"floodThenReply", "flood", "reply", 3000, true, 0},
    // No valid reply at all: the join's time-out ends it, once.
    {"truncatedOnly", "truncated", "nothing", 200, false, kJoinTimedOut},
    {"wrongTypesOnly", "wrong_type", "nothing", 500, false, kJoinTimedOut},
    // The connection closed after a flood: the engine connects again and
    // joins on the new connection.
    {"floodThenClose", "flood", "close", 3000, true, 0},
    {"hugeLengthPrefix", "huge_prefix", "", 0, false, kJoinTimedOut},
    // The reply itself split at every byte.
    {"splitAtEveryByte", "split", "", 0, false, 0},
    // A valid reply, then garbage outside any framing.
    {"garbageAfterReply", "flood", "garbage_after", 300, false, 0},
    // The server kicks the participant out before it answers: the join ends
    // with the kick's reason, and the leave follows it.
    {"kickBeforeTheReply", "kick", "reply", 0, false, 804, 804},
};

int FloodCount(const HostileCase& c) {
  if (!c.flood || !getenv("NYX_LONG_RUN"))
    return c.count;
  const char* n = getenv("NYX_HOSTILE_FLOOD");
  return n && atoi(n) > 0 ? atoi(n) : 200000;
}

// A join result no bigger than a few MB of the process's memory, whatever
// came before it.
constexpr long kGrowthBoundKb = 32 * 1024;

class HostileSignalTest : public ::testing::TestWithParam<HostileCase> {
 protected:
  void TearDown() override {
    if (HasFailure()) {
      server_.Print();
      // The engine's last words.
      const std::vector<std::string> lines =
          log_ ? log_->Lines() : std::vector<std::string>();
      for (size_t i = lines.size() > 2000 ? lines.size() - 2000 : 0;
           i < lines.size(); ++i)
        fprintf(stderr, "  engine: %s\n", lines[i].c_str());
    }
  }
  // Joins as |user| with |events|; the room, or null.
  vexo::nyx::IRoom* Join(const std::string& user, Events* events) {
    vexo::nyx::IRoom* room = vexo::nyx::IRoom::obtain(kRoom, user);
    if (!room)
      return nullptr;
    room->setListener(events);
    vexo::nyx::User u;
    u.userId = user;
    u.userName = "name-" + user;
    if (room->join(u, "", nullptr) != 0) {
      room->release();
      return nullptr;
    }
    return room;
  }

  // The engine's log, kept for a failure's report; not in the long run,
  // whose floods would fill it (and the memory measured) with a line for
  // every record dropped.
  std::unique_ptr<rtcbase::testing::SdkLogCapture> log_{
      getenv("NYX_LONG_RUN")
          ? nullptr
          : new rtcbase::testing::SdkLogCapture(rtcbase::LS_INFO)};
  HostileServer server_;
  testing::NullEngineListener engineListener_;
};

TEST_P(HostileSignalTest, TheJoinEndsOnceAndTheNextJoinWorks) {
  const HostileCase& c = GetParam();
  ASSERT_TRUE(server_.Start()) << "NYX_FIXTURES_DIR names tests/fixtures";
  const int count = FloodCount(c);
  ASSERT_TRUE(server_.Write(std::string("{\"cmd\": \"hostile\", \"kind\": \"") +
                            c.kind + "\", \"then\": \"" + c.then +
                            "\", \"count\": " + std::to_string(count) + "}"));
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener_, server_.port(), "hostile");
  ASSERT_NE(nullptr, engine);
  testing::RssSampler rss;
  Events events;
  vexo::nyx::IRoom* room = Join("u1", &events);
  ASSERT_NE(nullptr, room);
  const auto start = std::chrono::steady_clock::now();
  // Within the join's own time-out, and room for a loaded machine.
  const bool ended = rtcbase::testing::PumpMainThreadUntil(
      [&] {
        rss.Sample();
        return !events.JoinLine().empty();
      },
      ChildLimitMs(20000));
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
  ASSERT_TRUE(ended) << "no join result";
  const std::string hostile = server_.WaitFor("\"ev\": \"hostile\"", 5000);
  // What came after the result: the garbage after a valid reply, say.
  rtcbase::testing::PumpMainThreadUntil(
      [&] {
        rss.Sample();
        return false;
      },
      ChildLimitMs(1000));
  const std::string join = events.JoinLine();
  if (c.flood && getenv("NYX_LONG_RUN")) {
    // A flood longer than what the engine reads within the join's time-out
    // (a sanitizer's build, a loaded machine) ends the join by it.
    EXPECT_TRUE(join == "join " + std::to_string(c.joinResult) ||
                join == "join " + std::to_string(kJoinTimedOut))
        << join;
  } else {
    EXPECT_EQ("join " + std::to_string(c.joinResult), join);
  }
  EXPECT_EQ(1, events.Joins());
  if (c.leaveReason >= 0) {
    const std::string leave =
        "leave-indication " + std::to_string(c.leaveReason);
    EXPECT_TRUE(events.Wait(leave, ChildLimitMs(5000)));
    const std::vector<std::string> heard = events.All();
    const auto joinAt = std::find(heard.begin(), heard.end(), join);
    const auto leaveAt = std::find(heard.begin(), heard.end(), leave);
    EXPECT_TRUE(joinAt < leaveAt) << "the join's result comes first";
  }
  if (testing::kRssBoundsHold)
    EXPECT_LT(rss.GrowthKb(), kGrowthBoundKb);
  std::string lines;
  for (const std::string& line : events.All())
    lines += " [" + line + "]";
  printf("hostile %s: %s in %lld ms; %s; rss %ld kB first, %ld kB peak; "
         "heard:%s\n",
         c.name, join.c_str(), ms, hostile.c_str(), rss.firstKb(),
         rss.peakKb(), lines.c_str());
  room->leave(0);
  room->release();

  // The server answers as it should again: a join works.
  Events again;
  vexo::nyx::IRoom* second = Join("u2", &again);
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(again.Wait("join 0", ChildLimitMs(15000)));
  second->leave(0);
  second->release();
  engine->release();
}

INSTANTIATE_TEST_SUITE_P(
    Records,
    HostileSignalTest,
    ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<HostileCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace rtcimp
