// Remote control between two processes in one room of the Python
// signalling server: u1 asks u2 for control, u2 accepts, and u1's mouse and
// keyboard commands reach u2's injector (a recording one on a headless
// 1920 x 1080 desktop) through the server's relay, which names the sender.

#include <stdio.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_remote_ctrl.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_usermanager.h"
#include "nyx_os/testing/recording_input_injector.h"
#include "nyx_os/virtual_window_system.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/remotectrl/remotectrlmessages.h"
#include "src/remotectrl/testing/remote_ctrl_room.h"
#include "src/room/testing/room_test_server.h"
#include "src/room/testing/two_process_room.h"

namespace rtcimp {
namespace {

const char kRoom[] = "r-remote";

class Heard : public testing::RemoteCtrlEvents,
              public vexo::nyx::IRoom::IListener,
              public vexo::nyx::IMUserManager::IListener,
              public testing::EventLines {
 public:
  void onJoinResult(vexo::nyx::Result result) override {
    testing::EventLines::Add("join " + std::to_string(result));
  }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  void onPublicData(const char*, unsigned int, const vexo::UserId&) override {}
  void onPrivateData(const char*, unsigned int, const vexo::UserId&) override {}
  void onAppDataNotify(const vexo::String&, const vexo::String&) override {}
  void onUserJoinNotify(const vexo::nyx::User& user) override {
    testing::EventLines::Add("user-join " + user.userId);
  }
  void onUserLeaveNotify(int, const vexo::nyx::User&) override {}
  void onUserLeaveNotify(const vexo::nyx::User&) override {}
  void onUserUpdateNotify(const vexo::nyx::User&) override {}
  void onUserStatusNotify(vexo::nyx::UserStatus, const std::string&) override {}
  void onUserDataNotify(const std::string&, const std::string&) override {}
  // The remote-control events join the other lines.
  bool WaitControl(const std::string& line) {
    return rtcbase::testing::PumpMainThreadUntil([&] {
      for (const std::string& l : Take())
        testing::EventLines::Add(l);
      return Has(line);
    }, testing::ChildLimitMs());
  }
};

vexo::nyx::IRoom* JoinAs(const std::string& userId, Heard* heard) {
  vexo::nyx::IRoom* room = vexo::nyx::IRoom::obtain(kRoom, userId);
  if (!room)
    return nullptr;
  room->setListener(heard);
  vexo::nyx::IMUserManager::getUserManager(room)->setListener(heard);
  vexo::nyx::IRemoteCtrl* remote =
      vexo::nyx::IRemoteCtrl::getRemoteCtrlModule(room);
  remote->getRemoteCtrllor()->setListener(heard);
  remote->getRemoteEnd()->setListener(heard);
  vexo::nyx::User user;
  user.userId = userId;
  user.userName = "name-" + userId;
  return room->join(user, "", nullptr) == 0 ? room : nullptr;
}

// The controlled participant: accepts on "accept", reports what its
// listeners heard and what was injected.
testing::ChildRole g_peer("remote-ctrl-peer", [](testing::ChildSide& side) {
  nyx_os::VirtualWindowSystem desktop;
  desktop.AddMonitor({0, 0, 1920, 1080}, true);
  nyx_os::SetWindowSystem(&desktop);
  nyx_os::testing::RecordingInputInjector input;
  nyx_os::SetInputInjector(&input);
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, side.port(), "remote-ctrl");
  Heard heard;
  vexo::nyx::IRoom* room = engine ? JoinAs("u2", &heard) : nullptr;
  if (!room || !heard.Wait("join 0")) {
    side.Say("joined failed");
    return 1;
  }
  side.Say("joined 0");
  vexo::nyx::IRemoteEnd* end =
      vexo::nyx::IRemoteCtrl::getRemoteCtrlModule(room)->getRemoteEnd();
  size_t injected = 0;
  const auto report = [&] {
    for (const std::string& line : heard.Take())
      side.Say("heard " + line);
    const std::vector<std::string> lines = input.Lines();
    for (; injected < lines.size(); ++injected)
      side.Say("injected " + lines[injected]);
  };
  std::string command;
  while (side.NextCommand(&command, testing::ChildLimitMs(30000), report) &&
         command != "leave") {
    if (command == "accept")
      side.Say("accepted " + std::to_string(end->DoApplyCtrl("u1", 1)));
  }
  room->leave(0);
  side.Say("left");
  room->release();
  engine->release();
  nyx_os::SetInputInjector(nullptr);
  nyx_os::SetWindowSystem(nullptr);
  return 0;
});

TEST(RemoteCtrlTwoProcessTest, AcceptedCommandsReachTheControlledDesktop) {
  testing::TwoProcessRoom server;
  ASSERT_TRUE(server.StartServer("{\"cmd\": \"room\", \"on\": true}"))
      << "NYX_FIXTURES_DIR names tests/fixtures";
  testing::NullEngineListener engineListener;
  NYXEngineImp* engine =
      testing::StartRoomEngine(&engineListener, server.port(), "remote-ctrl");
  ASSERT_NE(nullptr, engine);
  Heard heard;
  vexo::nyx::IRoom* room = JoinAs("u1", &heard);
  ASSERT_NE(nullptr, room);
  ASSERT_TRUE(heard.Wait("join 0"));
  testing::RoomChild peer;
  ASSERT_TRUE(server.StartChild("remote-ctrl-peer", &peer));
  std::string line;
  ASSERT_TRUE(peer.Expect("joined ", &line, 3 * testing::ChildLimitMs()));
  ASSERT_EQ("joined 0", line);
  ASSERT_TRUE(heard.Wait("user-join u2"));

  vexo::nyx::IRemoteCtrllor* controller =
      vexo::nyx::IRemoteCtrl::getRemoteCtrlModule(room)->getRemoteCtrllor();
  ASSERT_EQ(0, controller->ApplyCtrl("u2"));
  ASSERT_TRUE(peer.Expect("heard end onApplyCtrlNotify u1 u2 1002", &line));
  ASSERT_TRUE(peer.Write("accept"));
  ASSERT_TRUE(peer.Expect("accepted ", &line));
  EXPECT_EQ("accepted 0", line);
  ASSERT_TRUE(heard.WaitControl("ctrl onApplyCtrlResult u1 u2 1"));
  EXPECT_EQ(2003, controller->getStatus());
  EXPECT_EQ(remotectrl::PairToken("u1", "u2"), controller->getToken());

  // The view shows u2's desktop at 1280 x 720.
  ASSERT_EQ(0, controller->SendMouseCmd(0x0200, 640, 360, 1280, 720, "u2"));
  ASSERT_EQ(0, controller->SendMouseCmd(0x0201, 640, 360, 1280, 720, "u2"));
  ASSERT_EQ(0, controller->SendKeyBoardCmd({}, {'A', '!'}, "u2"));
  const std::vector<std::string> expected = {
      "injected move 32767 32767", "injected left down",
      "injected key 16 down",      "injected key 65 down",
      "injected key 65 up",        "injected key 16 up",
      "injected key 16 down",      "injected key 49 down",
      "injected key 49 up",        "injected key 16 up"};
  std::vector<std::string> got;
  while (got.size() < expected.size() && peer.Expect("injected ", &line))
    got.push_back(line);
  EXPECT_EQ(expected, got);

  ASSERT_TRUE(peer.Write("leave"));
  EXPECT_TRUE(peer.Expect("left"));
  // The controlled user's departure ends the control.
  EXPECT_TRUE(heard.WaitControl("ctrl onStopCtrlbyControlEnd u1 u2"));
  EXPECT_EQ(0, controller->getStatus());
  EXPECT_EQ(0, room->leave(0));
  room->release();
  peer.Stop();
  engine->release();
  NYXEngineImp::setOemPartnerName("");
  server.Stop();
}

}  // namespace
}  // namespace rtcimp
