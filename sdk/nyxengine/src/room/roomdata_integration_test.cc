// Two processes in one room of the test signalling server: the first
// sends chat, private data and application data, the second reports what
// reached it. The second process is this program again: started with
// NYX_ROOM_DATA_PEER_PORT set, it joins as u2 before main runs, prints
// "joined 0", then one line per event it hears, and "left" after it reads
// "leave".

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_chat.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_usermanager.h"
#include "src/nyxbase/rttimevalue.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/testing/room_fixture.h"
#include "src/room/testing/room_test_server.h"

namespace rtcimp {
namespace {

constexpr int kLimitMs = 10000;
const char kRoom[] = "r-data";

// Every event of the room, its users and its chat, as lines in arrival
// order.
class Heard : public vexo::nyx::IRoom::IListener,
              public vexo::nyx::IMChat::IListener,
              public vexo::nyx::IMUserManager::IListener {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onPublicData(const char* data,
                    unsigned int len,
                    const vexo::UserId& fromId) override {
    Add("public " + testing::RecordingRoomListener::Hex(data, len) + " from " +
        fromId);
  }
  void onPrivateData(const char* data,
                     unsigned int len,
                     const vexo::UserId& fromId) override {
    Add("private " + testing::RecordingRoomListener::Hex(data, len) +
        " from " + fromId);
  }
  void onAppDataNotify(const vexo::String& key,
                       const vexo::String& value) override {
    Add("appdata " + key + "=" + value);
  }
  void onPublicMessage(const vexo::nyx::Message& m) override {
    Add("chat-public " + m.fromId + " " + std::to_string(m.timestamp) + " " +
        m.message);
  }
  void onPrivateMessage(const vexo::nyx::Message& m) override {
    Add("chat-private " + m.fromId + " " + std::to_string(m.timestamp) + " " +
        m.message);
  }
  void onUserJoinNotify(const vexo::nyx::User& user) override {
    Add("user-join " + user.userId);
  }
  void onUserLeaveNotify(int, const vexo::nyx::User&) override {}
  void onUserLeaveNotify(const vexo::nyx::User&) override {}
  void onUserUpdateNotify(const vexo::nyx::User&) override {}
  void onUserStatusNotify(vexo::nyx::UserStatus, const std::string&) override {}
  void onUserDataNotify(const std::string&, const std::string&) override {}

  std::vector<std::string> All() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  bool Wait(const std::string& event) {
    return rtcbase::testing::PumpMainThreadUntil(
        [&] {
          for (const std::string& e : All()) {
            if (e == event)
              return true;
          }
          return false;
        },
        kLimitMs);
  }

 private:
  void Add(const std::string& e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(e);
  }
  std::mutex mutex_;
  std::vector<std::string> events_;
};

NYXEngineImp* StartEngine(testing::NullEngineListener* listener, int port) {
  return testing::StartRoomEngine(listener, port, "room-data");
}

vexo::nyx::IRoom* JoinAs(const std::string& userId, Heard* heard) {
  vexo::nyx::IRoom* room = vexo::nyx::IRoom::obtain(kRoom, userId);
  if (!room)
    return nullptr;
  room->setListener(heard);
  vexo::nyx::IMUserManager::getUserManager(room)->setListener(heard);
  vexo::nyx::IMChat::getChat(room)->setListener(heard);
  vexo::nyx::User user;
  user.userId = userId;
  user.userName = "name-" + userId;
  return room->join(user, "", nullptr) == 0 ? room : nullptr;
}

// The second process.
struct Peer {
  Peer() {
    const char* port = getenv("NYX_ROOM_DATA_PEER_PORT");
    if (!port)
      return;
    testing::NullEngineListener engineListener;
    NYXEngineImp* engine = StartEngine(&engineListener, atoi(port));
    Heard heard;
    vexo::nyx::IRoom* room = engine ? JoinAs("u2", &heard) : nullptr;
    if (!room || !heard.Wait("join 0")) {
      printf("joined failed\n");
      fflush(stdout);
      _exit(1);
    }
    printf("joined 0\n");
    fflush(stdout);
    size_t printed = 0;
    testing::PumpUntilStdinSays("leave", std::chrono::seconds(30), [&] {
      const std::vector<std::string> all = heard.All();
      for (; printed < all.size(); ++printed)
        printf("heard %s\n", all[printed].c_str());
      fflush(stdout);
    });
    room->leave(0);
    printf("left\n");
    fflush(stdout);
    room->release();
    engine->release();
    _exit(0);
  }
} g_peer;

TEST(RoomDataTwoProcessTest, ChatDataAndAppDataReachTheOtherParticipant) {
  rtcbase::testing::FixtureProcess server;
  int port = 0;
  ASSERT_TRUE(testing::StartSignalServer(&server, &port))
      << "NYX_FIXTURES_DIR names tests/fixtures";
  std::string line;
  ASSERT_TRUE(server.Write("{\"cmd\": \"room\", \"on\": true}"));

  testing::NullEngineListener engineListener;
  NYXEngineImp* engine = StartEngine(&engineListener, port);
  ASSERT_NE(nullptr, engine);
  Heard heard;
  vexo::nyx::IRoom* room = JoinAs("u1", &heard);
  ASSERT_NE(nullptr, room);
  ASSERT_TRUE(heard.Wait("join 0"));

  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  setenv("NYX_ROOM_DATA_PEER_PORT", std::to_string(port).c_str(), 1);
  rtcbase::testing::FixtureProcess peer;
  const bool started = peer.Start({exe});
  unsetenv("NYX_ROOM_DATA_PEER_PORT");
  ASSERT_TRUE(started);
  ASSERT_TRUE(peer.ReadLine(&line, 3 * kLimitMs));
  ASSERT_EQ("joined 0", line);
  ASSERT_TRUE(heard.Wait("user-join u2"));

  vexo::nyx::IMChat* chat = vexo::nyx::IMChat::getChat(room);
  const int64_t before = CRtTimeValue::GetTimeOfDay().GetSec();
  ASSERT_EQ(0, chat->sendPublicMessage("hello room"));
  ASSERT_EQ(0, chat->sendPrivateMessage("hello u2", "u2"));
  const char data[] = {'a', '\0', 'b'};
  ASSERT_EQ(0, room->sendPrivateData(data, 3, "u2"));
  ASSERT_EQ(0, room->updateAppData(" topic ", " x "));
  const int64_t after = CRtTimeValue::GetTimeOfDay().GetSec();

  std::vector<std::string> got;
  const auto end = std::chrono::steady_clock::now() +
                   std::chrono::milliseconds(kLimitMs);
  while (got.size() < 4 && std::chrono::steady_clock::now() < end) {
    if (!peer.ReadLine(&line, kLimitMs))
      break;
    if (line.compare(0, 6, "heard ") == 0 &&
        line.find("user-join") == std::string::npos &&
        line.find("join 0") == std::string::npos)
      got.push_back(line.substr(6));
  }
  for (const std::string& g : got)
    printf("peer heard: %s\n", g.c_str());
  ASSERT_EQ(4u, got.size());
  const std::regex chatLine("chat-(public|private) u1 ([0-9]+) (.*)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(got[0], m, chatLine)) << got[0];
  EXPECT_EQ("public", m[1].str());
  EXPECT_EQ("hello room", m[3].str());
  EXPECT_GE(std::stoll(m[2].str()), before);
  EXPECT_LE(std::stoll(m[2].str()), after);
  ASSERT_TRUE(std::regex_match(got[1], m, chatLine)) << got[1];
  EXPECT_EQ("private", m[1].str());
  EXPECT_EQ("hello u2", m[3].str());
  EXPECT_EQ("private 610062 from u1", got[2]);
  EXPECT_EQ("appdata topic=x", got[3]);

  // The own update is heard only by the others.
  rtcbase::testing::PumpMainThreadUntil([] { return false; }, 200);
  for (const std::string& e : heard.All())
    EXPECT_EQ(std::string::npos, e.find("appdata")) << e;
  EXPECT_EQ("x", room->getAppData("topic"));

  ASSERT_TRUE(peer.Write("leave"));
  while (peer.ReadLine(&line, kLimitMs) && line != "left") {
  }
  EXPECT_EQ("left", line);
  EXPECT_EQ(0, room->leave(0));
  room->release();
  peer.Stop();
  engine->release();
  NYXEngineImp::setOemPartnerName("");
  server.Stop();
}

}  // namespace
}  // namespace rtcimp
