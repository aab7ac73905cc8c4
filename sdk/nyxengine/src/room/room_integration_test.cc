// Two processes in one room of the test signalling server (the engine is
// one per process): both join a peer-to-peer room, the first hears the
// second join, then leave, and both leave.
//
// The second process is this program again in the role "room-peer": it
// joins as u2, prints "joined <result>", leaves when it
// reads "leave", prints "left" and ends.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_usermanager.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/room/roomimp.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/socat_relay.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

constexpr int kLimitMs = 10000;
const char kRoom[] = "r-two";

class Events : public vexo::nyx::IRoom::IListener,
               public vexo::nyx::IMUserManager::IListener,
               public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result reason,
                         const vexo::UserId& fromId) override {
    Add("leave-indication " + std::to_string(reason) + " " + fromId);
  }
  void onConnectionStatus(vexo::nyx::ConnectionStatus status) override {
    Add("status " + std::to_string(status));
  }
  void onUserJoinNotify(const vexo::nyx::User& user) override {
    Add("user-join " + user.userId);
  }
  void onUserLeaveNotify(int reason, const vexo::nyx::User& user) override {
    Add("user-leave " + std::to_string(reason) + " " + user.userId);
  }
  void onUserLeaveNotify(const vexo::nyx::User& user) override {
    Add("user-leave " + user.userId);
  }
  void onUserUpdateNotify(const vexo::nyx::User& user) override {
    Add("user-update " + user.userId);
  }
  void onUserStatusNotify(vexo::nyx::UserStatus status,
                          const std::string& fromUserId) override {
    Add("user-status " + fromUserId + " " + std::to_string(status.value()));
  }
  void onUserDataNotify(const std::string&, const std::string&) override {}
};

// The engine working with the test server as its room server.
NYXEngineImp* StartEngine(testing::NullEngineListener* listener, int port) {
  return testing::StartRoomEngine(listener, port, "room-two");
}

vexo::nyx::IRoom* JoinAs(const std::string& userId, Events* events) {
  vexo::nyx::IRoom* room = vexo::nyx::IRoom::obtain(kRoom, userId);
  if (!room)
    return nullptr;
  room->setListener(events);
  vexo::nyx::IMUserManager::getUserManager(room)->setListener(events);
  vexo::nyx::User user;
  user.userId = userId;
  user.userName = "name-" + userId;
  return room->join(user, "", nullptr) == 0 ? room : nullptr;
}

// The second process.
testing::ChildRole g_peer("room-peer", [](testing::ChildSide& side) {
  side.Note("started");
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine = StartEngine(&engineListener, side.port());
  side.Note(engine ? "engine up" : "engine failed");
  Events events;
  vexo::nyx::IRoom* room = engine ? JoinAs("u2", &events) : nullptr;
  side.Note(room ? "join sent" : "join refused");
  if (!room || !events.Wait("join 0")) {
    side.Note("no join result");
    side.Say("joined failed");
    return 1;
  }
  side.Note("joined");
  side.Say("joined 0");
  std::string command;
  while (side.NextCommand(&command) && command != "leave") {
  }
  room->leave(0);
  side.Say("left");
  room->release();
  engine->release();
  return 0;
});

// The peer's part, seen from the first participant, already in the room.
void HearPeerJoinAndLeave(testing::TwoProcessRoom* server,
                          Events* events,
                          testing::RoomChild* peer) {
  ASSERT_TRUE(server->StartChild("room-peer", peer));
  std::string line;
  // The peer starts this program again and its engine from nothing: work
  // a sanitizer slows down, hence the scaled wait.
  ASSERT_TRUE(
      peer->Expect("joined ", &line, testing::ChildLimitMs(3 * kLimitMs)));
  EXPECT_EQ("joined 0", line);
  EXPECT_TRUE(events->Wait("user-join u2"));

  ASSERT_TRUE(peer->Write("leave"));
  EXPECT_TRUE(peer->Expect("left"));
  EXPECT_TRUE(events->Wait("user-leave 0 u2"));
  EXPECT_TRUE(events->Has("user-status u2 0"));
  EXPECT_TRUE(events->Has("user-leave u2"));
}

TEST(RoomTwoProcessTest, APeerJoinsAndLeavesAndTheFirstHearsIt) {
  testing::TwoProcessRoom server;
  ASSERT_TRUE(server.StartServer(
      "{\"cmd\": \"room\", \"on\": true, \"mode\": \"p2pfree\"}"))
      << "NYX_FIXTURES_DIR names tests/fixtures";
  const int port = server.port();

  testing::NullEngineListener engineListener;
  NYXEngineImp* engine = StartEngine(&engineListener, port);
  ASSERT_NE(nullptr, engine);
  Events events;
  vexo::nyx::IRoom* room = JoinAs("u1", &events);
  ASSERT_NE(nullptr, room);
  ASSERT_TRUE(events.Wait("join 0"));

  testing::RoomChild peer;
  HearPeerJoinAndLeave(&server, &events, &peer);
  for (const std::string& e : events.All())
    printf("event: %s\n", e.c_str());

  // Reached when the peer's steps fail too: an engine left running at
  // exit would add reports of its threads to that failure.
  EXPECT_EQ(0, room->leave(0));
  room->release();
  peer.Stop();
  engine->release();
  NYXEngineImp::setOemPartnerName("");
  server.Stop();
}

// The test server in room mode, its events kept as they come.
class RoomServer {
 public:
  bool Start() {
    // The keep-alive time-out of the open reply is the room's re-join
    // window.
    return room_.StartServer("{\"cmd\": \"room\", \"on\": true}",
                             {"{\"cmd\": \"script\", \"replies\": "
                              "[{\"result\": 0, \"timeout\": 30000}]}"});
  }
  // How many join requests arrived, once |atLeast| did (or a moment
  // passed: the server's lines are read as they come).
  int Invites(size_t atLeast) {
    return static_cast<int>(room_.WaitForEvents("\"ev\": \"invite\"", atLeast));
  }
  int port() const { return room_.port(); }

 private:
  testing::TwoProcessRoom room_;
};

class RoomRelayTest : public ::testing::Test {
 protected:
  void JoinThroughRelay(int reconnectLimit) {
    NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("socat"), "socat");
    ASSERT_TRUE(server_.Start());
    relay_.reset(new testing::SocatRelay(server_.port()));
    ASSERT_TRUE(relay_->Start());
    engine_ = StartEngine(&engineListener_, relay_->port());
    ASSERT_NE(nullptr, engine_);
    room_ = vexo::nyx::IRoom::obtain(kRoom, "u1");
    ASSERT_NE(nullptr, room_);
    static_cast<RoomImp*>(room_)->setSignalReconnectOptions(reconnectLimit,
                                                            200);
    room_->setListener(&events_);
    vexo::nyx::User user;
    user.userId = "u1";
    ASSERT_EQ(0, room_->join(user, "", nullptr));
    ASSERT_TRUE(events_.Wait("join 0"));
    EXPECT_EQ(1, server_.Invites(1));
  }
  void TearDown() override {
    if (room_)
      room_->release();
    if (engine_)
      engine_->release();
    NYXEngineImp::setOemPartnerName("");
    for (const std::string& e : events_.All())
      printf("event: %s\n", e.c_str());
  }

  RoomServer server_;
  std::unique_ptr<testing::SocatRelay> relay_;
  testing::NullEngineListener engineListener_;
  NYXEngineImp* engine_ = nullptr;
  vexo::nyx::IRoom* room_ = nullptr;
  Events events_;
};

TEST_F(RoomRelayTest, ADroppedLinkReconnectsWithinItsLimitWithoutANewJoin) {
  // Attempts 200 ms apart: 25 leave a loaded machine 5 s to bring the relay
  // back (two failed at times, and the room then joined anew).
  JoinThroughRelay(25);
  relay_->Stop();
  ASSERT_TRUE(relay_->Start());
  EXPECT_TRUE(events_.Wait("status 1"));
  EXPECT_TRUE(events_.Wait("status 2"));
  EXPECT_EQ(1, server_.Invites(1));
  EXPECT_TRUE(room_->isWorking());
}

TEST_F(RoomRelayTest, WithoutReconnectsADroppedLinkRejoinsWithANewJoin) {
  JoinThroughRelay(0);
  relay_->Stop();
  ASSERT_TRUE(relay_->Start());
  EXPECT_TRUE(events_.Wait("status 1"));
  EXPECT_TRUE(events_.Wait("status 2"));
  EXPECT_LE(2, server_.Invites(2));
  EXPECT_TRUE(room_->isWorking());
}

}  // namespace
}  // namespace rtcimp
