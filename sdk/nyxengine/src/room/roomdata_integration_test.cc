// Two processes in one room of the test signalling server: the first
// sends chat, private data and application data, the second reports what
// reached it. The second process is this program again in the role
// "room-data-peer": it joins as u2, prints "joined 0", then one line per
// event it hears, and "left" after it reads "leave".

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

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
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

constexpr int kLimitMs = 10000;
const char kRoom[] = "r-data";

// Every event of the room, its users and its chat, as lines in arrival
// order.
class Heard : public vexo::nyx::IRoom::IListener,
              public vexo::nyx::IMChat::IListener,
              public vexo::nyx::IMUserManager::IListener,
              public testing::EventLines {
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
testing::ChildRole g_peer("room-data-peer", [](testing::ChildSide& side) {
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine = StartEngine(&engineListener, side.port());
  Heard heard;
  vexo::nyx::IRoom* room = engine ? JoinAs("u2", &heard) : nullptr;
  if (!room || !heard.Wait("join 0")) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  size_t printed = 0;
  std::string command;
  const auto report = [&] {
    const std::vector<std::string> all = heard.All();
    for (; printed < all.size(); ++printed)
      side.Say("heard " + all[printed]);
  };
  while (side.NextCommand(&command, testing::ChildLimitMs(30000), report) &&
         command != "leave") {
  }
  room->leave(0);
  side.Say("left");
  room->release();
  engine->release();
  return 0;
});

TEST(RoomDataTwoProcessTest, ChatDataAndAppDataReachTheOtherParticipant) {
  testing::TwoProcessRoom server;
  ASSERT_TRUE(server.StartServer("{\"cmd\": \"room\", \"on\": true}"))
      << "NYX_FIXTURES_DIR names tests/fixtures";
  const int port = server.port();

  testing::NullEngineListener engineListener;
  NYXEngineImp* engine = StartEngine(&engineListener, port);
  ASSERT_NE(nullptr, engine);
  Heard heard;
  vexo::nyx::IRoom* room = JoinAs("u1", &heard);
  ASSERT_NE(nullptr, room);
  ASSERT_TRUE(heard.Wait("join 0"));

  testing::RoomChild peer;
  ASSERT_TRUE(server.StartChild("room-data-peer", &peer));
  std::string line;
  ASSERT_TRUE(peer.Expect("joined ", &line, 3 * kLimitMs));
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
  while (got.size() < 4 && peer.Expect("heard ", &line, kLimitMs)) {
    if (line.find("user-join") == std::string::npos &&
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
  EXPECT_TRUE(peer.Expect("left"));
  EXPECT_EQ(0, room->leave(0));
  room->release();
  peer.Stop();
  engine->release();
  NYXEngineImp::setOemPartnerName("");
  server.Stop();
}

}  // namespace
}  // namespace rtcimp
