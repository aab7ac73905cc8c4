#include "src/remotectrl/remoteendimp.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/remotectrl/remotectrlmessages.h"
#include "src/remotectrl/testing/remote_ctrl_room.h"

namespace rtcimp {
namespace {

class ControlledTest : public testing::RemoteCtrlRoom {
 protected:
  // The results of the receipts and decisions sent, in order.
  std::vector<int> Results() {
    std::vector<int> results;
    for (const room_pdu::Packet& p : SentOf(room_pdu::RESPOND_CTRL))
      results.push_back(Body<room_pdu::RespondCtrl>(p).result());
    return results;
  }
};

TEST_F(ControlledTest, ASecondRequestWhileOneWaitsIsAnsweredBusy) {
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("a", "u1", 1), 21);
  EXPECT_EQ(Lines{"end onApplyCtrlNotify a u1 1002"}, Events(1));
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("b", "u1", 1), 22);
  // A request to someone else is only reported.
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("c", "b", 1), 33);
  EXPECT_EQ(Lines{"end onApplyCtrlNotify c b 1002"}, Events(1));
  const auto sent = SentOf(room_pdu::RESPOND_CTRL);
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ(21, sent[0].dst());
  EXPECT_EQ(22, sent[1].dst());
  EXPECT_EQ((std::vector<int>{1002, 1005}), Results());
  EXPECT_EQ(1000, controlled()->DoApplyCtrl("b", 1));
  // The decision frees the side for the next request.
  EXPECT_EQ(0, controlled()->DoApplyCtrl("a", 2));
  EXPECT_EQ(0, controlled()->getStatus());
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("b", "u1", 1), 22);
  EXPECT_EQ((std::vector<int>{1002, 1005, 2, 1002}), Results());
}

TEST_F(ControlledTest, AnAcceptanceCarriesTheTokenAndTheDesktopSize) {
  EXPECT_EQ(1000, controlled()->DoApplyCtrl("a", 1));
  const std::string token = ControlledByA();
  EXPECT_EQ(remotectrl::PairToken("a", "u1"), token);
  const room_pdu::RespondCtrl decision =
      Body<room_pdu::RespondCtrl>(SentOf(room_pdu::RESPOND_CTRL).back());
  EXPECT_EQ(token, decision.token());
  EXPECT_EQ(1920, decision.desk_width());
  EXPECT_EQ(1080, decision.desk_height());
  const vexo::nyx::RemoteCtrlInfo info = controlled()->getCtrlInfo();
  EXPECT_EQ(2004, info.status);
  EXPECT_EQ("a", info.ctrlUserId);
  EXPECT_EQ("u1", info.beCtrledUserId);
  EXPECT_EQ("a", info.setupCtrlUserId);
  EXPECT_FALSE(info.isController);
  EXPECT_EQ(1001, controlled()->getCtrlRole());
  // The entry stays: a second decision answers the same request again.
  EXPECT_EQ(0, controlled()->DoApplyCtrl("a", 1));
  EXPECT_EQ(5, Body<room_pdu::RespondCtrl>(SentOf(room_pdu::RESPOND_CTRL).back())
                   .requid());
  // After the shared monitor is set, the decision announces its size.
  controlled()->setScreenRect(0, 1920, 1280, 1024);
  EXPECT_EQ(0, controlled()->DoApplyCtrl("a", 1));
  EXPECT_EQ(1280,
            Body<room_pdu::RespondCtrl>(SentOf(room_pdu::RESPOND_CTRL).back())
                .desk_width());
}

TEST_F(ControlledTest, OnlyTheAcceptedControllersNodeWithTheTokenCommands) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  const room_pdu::CmdCtrlMsg move = MouseBody("", 0x0200, 960, 540);
  // Not controlled: nothing.
  Deliver(room_pdu::CMD_CTRL_MSG, move, 21);
  const std::string token = ControlledByA();
  const room_pdu::CmdCtrlMsg good = MouseBody(token, 0x0200, 960, 540);
  // Everybody saw the token in the decision: b's node is not the
  // controller's.
  Deliver(room_pdu::CMD_CTRL_MSG, good, 22);
  Deliver(room_pdu::CMD_CTRL_MSG, good, 0);
  Deliver(room_pdu::CMD_CTRL_MSG, MouseBody("forged", 0x0200, 960, 540), 21);
  EXPECT_EQ(Lines{}, input_.Lines());
  EXPECT_EQ(1u, log.Count(",token errror = m_token"));
  EXPECT_FALSE(log.Contains(token));
  Deliver(room_pdu::CMD_CTRL_MSG, good, 21);
  EXPECT_EQ(Lines{"move 32767 32767"}, input_.Lines());
}

TEST_F(ControlledTest, PositionsAreNormalisedOverTheWholeDesktop) {
  const std::string token = ControlledByA();
  struct Case {
    uint32_t event;
    int x, y;
    Lines injected;
  } cases[] = {
      {0x0200, 960, 540, {"move 32767 32767"}},
      {0x0200, 0, 0, {"move 0 0"}},
      {0x0200, 1920, 1080, {"move 65535 65535"}},
      // Buttons act where the pointer is.
      {0x0201, 5, 5, {"left down"}},
      {0x0202, 5, 5, {"left up"}},
      {0x0203, 5, 5, {"left down", "left up"}},
      {0x0204, 5, 5, {"right down"}},
      {0x0205, 5, 5, {"right up"}},
      {0x0207, 5, 5, {}},
  };
  for (const Case& c : cases) {
    input_.Clear();
    Deliver(room_pdu::CMD_CTRL_MSG, MouseBody(token, c.event, c.x, c.y), 21);
    EXPECT_EQ(c.injected, input_.Lines()) << c.event << " " << c.x;
  }
  // A second monitor right of the primary one, shared.
  desktop_.AddMonitor({1920, 0, 3200, 1024}, false);
  controlled()->setScreenRect(0, 1920, 1280, 1024);
  input_.Clear();
  Deliver(room_pdu::CMD_CTRL_MSG, MouseBody(token, 0x0200, 0, 0), 21);
  Deliver(room_pdu::CMD_CTRL_MSG, MouseBody(token, 0x0200, 640, 540), 21);
  // X: 1920 / 3200 and 2560 / 3200 of the span; Y: 540 / 1080.
  EXPECT_EQ((Lines{"move 39321 0", "move 52428 32767"}), input_.Lines());
}

TEST_F(ControlledTest, KeysAreInjectedWithTheirModifiersAndShiftStates) {
  const std::string token = ControlledByA();
  struct Case {
    std::vector<uint32_t> cc, vv;
    Lines injected;
  } cases[] = {
      {{17}, {67}, {"key 17 down", "key 67 down", "key 17 up", "key 67 up"}},
      {{17, 16},
       {88},
       {"key 17 down", "key 16 down", "key 88 down", "key 88 up", "key 16 up",
        "key 17 up"}},
      {{18}, {}, {"key 18 down", "key 18 up"}},
      {{17, 16}, {}, {"key 17 down", "key 16 down", "key 17 up", "key 16 up"}},
      {{17, 16, 18}, {88}, {}},
      // Characters without modifiers: 'A' and '!' keep their Shift.
      {{}, {'A'}, {"key 16 down", "key 65 down", "key 65 up", "key 16 up"}},
      {{}, {'!'}, {"key 16 down", "key 49 down", "key 49 up", "key 16 up"}},
      {{}, {'a', 'b'}, {"key 65 down", "key 65 up", "key 66 down", "key 66 up"}},
      {{}, {0x100 + 'a'}, {"key 65 down", "key 65 up"}},
      {{}, {0xE9}, {}},
  };
  for (const Case& c : cases) {
    input_.Clear();
    Deliver(room_pdu::CMD_CTRL_MSG, KeyBody(token, c.cc, c.vv), 21);
    EXPECT_EQ(c.injected, input_.Lines()) << c.cc.size() << "+" << c.vv.size();
  }
}

TEST_F(ControlledTest, OddCommandsAreDroppedAndReported) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  const std::string token = ControlledByA();
  room_pdu::CmdCtrlMsg command = MouseBody(token, 0x0200, 1, 1);
  command.set_otype(3);
  Deliver(room_pdu::CMD_CTRL_MSG, command, 21);
  command.set_otype(9);
  Deliver(room_pdu::CMD_CTRL_MSG, command, 21);
  Deliver(room_pdu::CMD_CTRL_MSG, MouseBody(token, 0x020A, 1, 1), 21);
  // A body that is no command at all.
  Send(room_pdu::CMD_CTRL_MSG, std::string("\xff\xff\xff", 3), 21);
  EXPECT_EQ(Lines{}, input_.Lines());
  EXPECT_TRUE(log.Contains(",otype error=9"));
  EXPECT_TRUE(log.Contains(",no mouse type"));
}

TEST_F(ControlledTest, CancellationsEndOnlyTheirOwnControlOrRequest) {
  // A pending request refused with a code.
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("b", "u1", 1), 22);
  EXPECT_EQ(0, controlled()->DoCancelCtrl("b", 7));
  EXPECT_EQ(1000, controlled()->DoCancelCtrl("b", 7));
  const room_pdu::Packet answer = SentOf(room_pdu::RESPOND_CTRL).back();
  EXPECT_EQ(22, answer.dst());
  EXPECT_EQ(room_pdu::cancle_ctr, Body<room_pdu::RespondCtrl>(answer).cmtype());
  EXPECT_EQ(7, Body<room_pdu::RespondCtrl>(answer).result());
  Events(1);

  ControlledByA();
  // b withdraws a request of its own: a's control stays.
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("b", "u1", 2), 22);
  EXPECT_EQ(Lines{"end onCancelCtrlNotify b u1 1003"}, Events(1));
  EXPECT_EQ(2004, controlled()->getStatus());
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("a", "u1", 2), 21);
  EXPECT_EQ(Lines{"end onCancelCtrlNotify a u1 1003"}, Events(1));
  EXPECT_EQ(0, controlled()->getStatus());
  const room_pdu::Packet notice = SentOf(room_pdu::RESPOND_CTRL).back();
  EXPECT_EQ(21, notice.dst());
  EXPECT_EQ(1, Body<room_pdu::RespondCtrl>(notice).result());
  EXPECT_EQ(room_pdu::cancle_ctr, Body<room_pdu::RespondCtrl>(notice).cmtype());
  EXPECT_EQ(1000, controlled()->DoApplyCtrl("a", 1));
}

TEST_F(ControlledTest, TerminationDepartureAndResetLeaveTheSideIdle) {
  ControlledByA();
  EXPECT_EQ(0, controlled()->terminalCtrl());
  EXPECT_EQ(0, controlled()->getStatus());
  EXPECT_EQ("", controlled()->getToken());
  const auto ends = SentOf(room_pdu::REQUEST_TERMIAL_CTRL);
  ASSERT_EQ(1u, ends.size());
  EXPECT_EQ("a", Body<room_pdu::RequestTermialCtrl>(ends[0]).ctruserid());

  // The application's notice of a departure.
  ControlledByA();
  EXPECT_EQ(0, controlled()->onUserLeave("b"));
  EXPECT_EQ(2004, controlled()->getStatus());
  EXPECT_EQ(0, controlled()->onUserLeave("a"));
  EXPECT_EQ(0, controlled()->getStatus());

  // The room's: the controller leaves; then a waiting requester leaves
  // and no longer keeps others busy.
  ControlledByA();
  room_pdu::UserMsg leave;
  leave.set_node_id(21);
  leave.set_opt(room_pdu::leave);
  leave.set_reason(0);
  Send(room_pdu::USER_MSG, room_pdu::SerializeBody(leave), 0);
  EXPECT_EQ(0, controlled()->getStatus());
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("b", "u1", 1), 22);
  EXPECT_EQ(1002, controlled()->requestState());
  leave.set_node_id(22);
  Send(room_pdu::USER_MSG, room_pdu::SerializeBody(leave), 0);
  EXPECT_EQ(0, controlled()->requestState());

  // Reset while a request waits: the next request is heard.
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("c", "u1", 1), 33);
  controlled()->reset();
  EXPECT_EQ(0, controlled()->requestState());
  EXPECT_EQ(1000, controlled()->DoApplyCtrl("c", 1));
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("c", "u1", 1), 33);
  EXPECT_EQ(1002, Results().back());
}

TEST_F(ControlledTest, OnlyTheInvitedControllerAnswersAnInvitation) {
  ASSERT_EQ(0, controlled()->InviteController("a"));
  const room_pdu::RequestInvite invite =
      Body<room_pdu::RequestInvite>(SentOf(room_pdu::REQUEST_INVITE).back());
  EXPECT_EQ(remotectrl::PairToken("a", "u1"), invite.token());
  EXPECT_EQ(1920, invite.desk_width());
  EXPECT_EQ("", controlled()->getToken());
  room_pdu::RespondInvite answer;
  answer.set_requid(0);
  answer.set_result(1);
  answer.set_token(invite.token());
  answer.set_ctruserid("a");
  answer.set_bectrleduserid("u1");
  // From b's node, naming a; from a with another token; for b.
  Deliver(room_pdu::RESPOND_INVITE, answer, 22);
  answer.set_token("guess");
  Deliver(room_pdu::RESPOND_INVITE, answer, 21);
  answer.set_token(invite.token());
  answer.set_ctruserid("b");
  Deliver(room_pdu::RESPOND_INVITE, answer, 22);
  EXPECT_EQ(Lines{}, QuietEvents());
  EXPECT_EQ(0, controlled()->getStatus());
  answer.set_ctruserid("a");
  Deliver(room_pdu::RESPOND_INVITE, answer, 21);
  EXPECT_EQ(Lines{"end onInvitResult a u1 1"}, Events(1));
  EXPECT_EQ(2004, controlled()->getStatus());
  EXPECT_EQ(invite.token(), controlled()->getToken());
  // Answered: no time-out, and a repeated answer is not heard.
  Advance(10000);
  Deliver(room_pdu::RESPOND_INVITE, answer, 21);
  EXPECT_EQ(Lines{}, QuietEvents());
  input_.Clear();
  Deliver(room_pdu::CMD_CTRL_MSG, MouseBody(invite.token(), 0x0200, 0, 0), 21);
  EXPECT_EQ(Lines{"move 0 0"}, input_.Lines());
}

TEST_F(ControlledTest, AnUnansweredInvitationEndsOnce) {
  ASSERT_EQ(0, controlled()->InviteController("b"));
  Advance(10000);
  EXPECT_EQ(Lines{"end onInvitResult b u1 4000"}, Events(1));
  Advance(10000);
  EXPECT_EQ(Lines{}, QuietEvents());
  // Late: not heard.
  room_pdu::RespondInvite answer;
  answer.set_requid(0);
  answer.set_result(1);
  answer.set_token(remotectrl::PairToken("b", "u1"));
  answer.set_ctruserid("b");
  answer.set_bectrleduserid("u1");
  Deliver(room_pdu::RESPOND_INVITE, answer, 22);
  EXPECT_EQ(0, controlled()->getStatus());
  // A failed send arms nothing.
  main()->RemoveListener(room_.get());
  main()->DeliverState(rtcbase::SignalChannel::SS_RECONNECTING);
  EXPECT_EQ(0, controlled()->InviteController("b"));
  Advance(10000);
  EXPECT_EQ(Lines{}, QuietEvents());
}

TEST_F(ControlledTest, LeavingTheRoomResetsBothSides) {
  ControlledByA();
  ControllingA();
  ASSERT_EQ(0, room_->leave(0));
  EXPECT_EQ(0, controlled()->getStatus());
  EXPECT_EQ(0, controller()->getStatus());
  EXPECT_EQ("", controller()->getToken());
}

// Commands keep arriving on the room's thread while the application
// decides, cancels, resets and moves the shared monitor on its own.
TEST_F(ControlledTest, CommandsRaceTheApplicationsDecisions) {
  const std::string token = ControlledByA();
  std::atomic<bool> done{false};
  std::thread commands([&] {
    const std::string move =
        room_pdu::SerializeBody(MouseBody(token, 0x0200, 100, 100));
    const std::string keys =
        room_pdu::SerializeBody(KeyBody(token, {}, {'A'}));
    const std::string request =
        room_pdu::SerializeBody(RequestBody("a", "u1", 1));
    while (!done) {
      Send(room_pdu::CMD_CTRL_MSG, move, 21);
      Send(room_pdu::CMD_CTRL_MSG, keys, 21);
      Send(room_pdu::REQUEST_CTRL, request, 21);
    }
  });
  for (int i = 0; i < 200; ++i) {
    controlled()->DoApplyCtrl("a", 1);
    controlled()->setScreenRect(0, 0, 1920, 1080);
    controlled()->getCtrlInfo();
    if (i % 3 == 0)
      controlled()->DoCancelCtrl("a", 2);
    if (i % 5 == 0)
      controlled()->reset();
    if (i % 7 == 0)
      controlled()->terminalCtrl();
    if (i % 11 == 0)
      controller()->CancelCtrl("a");
  }
  done = true;
  commands.join();
  // Whatever got through went where it was meant to.
  for (const auto& event : input_.Events()) {
    if (event.kind == nyx_os::testing::RecordingInputInjector::Event::kMove) {
      EXPECT_EQ(3413, event.x);
    }
  }
}

}  // namespace
}  // namespace rtcimp
