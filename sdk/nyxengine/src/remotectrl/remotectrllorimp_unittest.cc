/*
 * Drives the controlling side through a test room: calls on controller() turn into room messages
 * that SentOf reads back, Deliver feeds in messages from a chosen source node, and listener events
 * come back as lines of text. Lines that begin with ctrl are events of the controlling side, those
 * that begin with end of the controlled side. Taking events with Events uses them up, so a step
 * has to collect its own before a later QuietEvents can show silence. The cases follow a control
 * from request or invitation through commands to its end, and check status, record and token along
 * the way.
 */
#include "src/remotectrl/remotectrllorimp.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/remotectrl/testing/remote_ctrl_room.h"

namespace rtcimp {
namespace {

// In these cases u1 is the local user, while a, b and c speak from nodes 21, 22 and 33. The node
// given to Deliver therefore decides whether a message counts as coming from the user it names.
class ControllerTest : public testing::RemoteCtrlRoom {};

TEST_F(ControllerTest, ARequestIsPendingFromBeforeItsSend) {
  // No channel: the send fails, the request still counts as pending and
  // nothing waits for an answer.
  main()->RemoveListener(room_.get());
  main()->DeliverState(rtcbase::SignalChannel::SS_RECONNECTING);
  // The status becomes 3 before the send is tried, so the 1016 of the failed send still leaves a
  // pending request behind.
  EXPECT_EQ(1016, controller()->ApplyCtrl("a"));
  EXPECT_EQ(3, controller()->getStatus());
  EXPECT_EQ(0, controller()->getCtrlRole());
  // A full time-out period passes without a 4001: a request that was not sent has no timer
  // running.
  Advance(10000);
  EXPECT_EQ(Lines{}, QuietEvents());
  EXPECT_EQ(3, controller()->getStatus());
  main()->DeliverState(rtcbase::SignalChannel::SS_CONNECTED);
  // With the channel back, a second request is still refused. The call returns the pending status
  // 3 and puts nothing on the wire, so the caller has to cancel first.
  EXPECT_EQ(3, controller()->ApplyCtrl("a"));
  EXPECT_TRUE(SentOf(room_pdu::REQUEST_CTRL).empty());
  // Giving up ends it; the next request goes out.
  EXPECT_EQ(0, controller()->CancelCtrl("a"));
  EXPECT_EQ(0, controller()->getStatus());
  EXPECT_EQ(0, controller()->ApplyCtrl("a"));
  // Two messages, not one: a cancellation travels as REQUEST_CTRL as well, told apart by its
  // cmtype, and the new request is the second.
  EXPECT_EQ(2u, SentOf(room_pdu::REQUEST_CTRL).size());
}

TEST_F(ControllerTest, AnUnansweredRequestEndsOnceAfterTenSeconds) {
  ASSERT_EQ(0, controller()->ApplyCtrl("a"));
  // One millisecond short of the limit nothing may be reported; the next millisecond brings the
  // 4001.
  Advance(9999);
  EXPECT_EQ(Lines{}, QuietEvents());
  Advance(1);
  EXPECT_EQ(Lines{"ctrl onApplyCtrlResult u1 a 4001"}, Events(1));
  EXPECT_EQ(0, controller()->getStatus());
  // Twice the period again shows that the time-out fires once and does not rearm itself.
  Advance(20000);
  EXPECT_EQ(Lines{}, QuietEvents());
}

// The answers to a request of this side, each after a fresh request.
TEST_F(ControllerTest, AnswersEndOrGrantTheRequestAndReportOnce) {
  // The result put in the answer, the status expected afterwards and the events expected from it.
  // 77 stands for a result without a meaning of its own: it ends the request like a refusal and
  // reaches the listener unchanged.
  struct Case {
    int result;
    int status;
    Lines events;
  } cases[] = {
      // Asked: the decision follows, nothing is reported and nothing times
      // out any more.
      {1002, 3, {}},
      {1005, 0, {"ctrl onApplyCtrlResult u1 a 1005"}},
      {2, 0, {"ctrl onApplyCtrlResult u1 a 2"}},
      {77, 0, {"ctrl onApplyCtrlResult u1 a 77"}},
      {1, 2003, {"ctrl onApplyCtrlResult u1 a 1"}},
  };
  for (const Case& c : cases) {
    // The 1002 case leaves its request pending, and ApplyCtrl would then return 3 instead of 0, so
    // each case starts from a cleared record.
    controller()->reset();
    ASSERT_EQ(0, controller()->ApplyCtrl("a"));
    Deliver(room_pdu::RESPOND_CTRL,
            ResponseBody("u1", "a", c.result, "granted"), 21);
    EXPECT_EQ(c.events, Events(c.events.size())) << c.result;
    EXPECT_EQ(c.status, controller()->getStatus()) << c.result;
    // An answer ends the wait: the control outlives the ten seconds.
    Advance(10000);
    EXPECT_EQ(Lines{}, QuietEvents()) << c.result;
    EXPECT_EQ(c.status, controller()->getStatus()) << c.result;
  }
  // Reads what the last case left behind, so the accepting case must stay at the end of the table.
  // The desk size and the token come from the answer's body.
  const vexo::nyx::RemoteCtrlInfo info = controller()->getCtrlInfo();
  EXPECT_EQ("u1", info.ctrlUserId);
  EXPECT_EQ("a", info.beCtrledUserId);
  EXPECT_TRUE(info.isController);
  EXPECT_EQ(1920, info.screen.deskWidth);
  EXPECT_EQ(1080, info.screen.deskHeight);
  EXPECT_EQ("granted", controller()->getToken());
  EXPECT_EQ(1000, controller()->getCtrlRole());
}

TEST_F(ControllerTest, AnotherControllersAnswerEndsOnlyAControlOfTheSameUser) {
  ControllingA();
  // User b accepting c is reported, since answers pass every participant, but it does not touch
  // the control of a.
  Deliver(room_pdu::RESPOND_CTRL, ResponseBody("c", "b", 1), 22);
  EXPECT_EQ(Lines{"ctrl onApplyCtrlResult c b 1"}, Events(1));
  EXPECT_EQ(2003, controller()->getStatus());
  // When a accepts c, a has a new controller, so u1 loses its control without any message
  // addressed to it.
  Deliver(room_pdu::RESPOND_CTRL, ResponseBody("c", "a", 1), 21);
  EXPECT_EQ(Lines{"ctrl onApplyCtrlResult c a 1"}, Events(1));
  EXPECT_EQ(0, controller()->getStatus());
  // A pending request to that user ends the same way.
  ASSERT_EQ(0, controller()->ApplyCtrl("b"));
  Deliver(room_pdu::RESPOND_CTRL, ResponseBody("c", "b", 1), 22);
  Events(1);
  EXPECT_EQ(0, controller()->getStatus());
}

// What a message says of a control counts only from the participant who
// decides it: the controlled user for answers and terminations, the
// inviter for invitations.
TEST_F(ControllerTest, ForgedAnswersInvitationsAndTerminationsAreDropped) {
  // The first two forgeries meet a pending request: b's node answers for a, then node 0 does.
  // Neither may grant control, set the token or stop the wait, so a's real answer with tk must
  // still work afterwards.
  ASSERT_EQ(0, controller()->ApplyCtrl("a"));
  Deliver(room_pdu::RESPOND_CTRL, ResponseBody("u1", "a", 1, "forged"), 22);
  Deliver(room_pdu::RESPOND_CTRL, ResponseBody("u1", "a", 1, "forged"), 0);
  EXPECT_EQ(Lines{}, QuietEvents());
  EXPECT_EQ(3, controller()->getStatus());
  EXPECT_EQ("", controller()->getToken());
  Deliver(room_pdu::RESPOND_CTRL, ResponseBody("u1", "a", 1, "tk"), 21);
  Events(1);

  // The remaining forgeries meet a running control: an invitation in b's name sent by node 33, a
  // termination of u1 and a sent by node 22, and a cancellation notice from node 33. Accepting the
  // invitation would show as a RESPOND_INVITE, as b in the record or as another token.
  room_pdu::RequestInvite invite;
  invite.set_requid(0);
  invite.set_token("forged");
  invite.set_ctruserid("u1");
  invite.set_bectrleduserid("b");
  invite.set_desk_width(1);
  invite.set_desk_height(1);
  Deliver(room_pdu::REQUEST_INVITE, invite, 33);
  room_pdu::RequestTermialCtrl end;
  end.set_requid(0);
  end.set_ctruserid("u1");
  end.set_bectrleduserid("a");
  Deliver(room_pdu::REQUEST_TERMIAL_CTRL, end, 22);
  room_pdu::RespondCtrl notice;
  notice.set_requid(3);
  notice.set_result(1);
  notice.set_cmtype(room_pdu::cancle_ctr);
  Deliver(room_pdu::RESPOND_CTRL, notice, 33);
  EXPECT_EQ(Lines{}, QuietEvents());
  EXPECT_TRUE(SentOf(room_pdu::RESPOND_INVITE).empty());
  EXPECT_EQ(2003, controller()->getStatus());
  EXPECT_EQ("a", controller()->getCtrlInfo().beCtrledUserId);
  EXPECT_EQ("tk", controller()->getToken());
}

TEST_F(ControllerTest, CancellationAnswersAndTerminationsEndTheControl) {
  ControllingA();
  // The notice carries no user ids, just as the controlled side builds it, so only its source node
  // ties it to a control. The event then shows two empty ids before the 1.
  room_pdu::RespondCtrl notice;
  notice.set_requid(3);
  notice.set_result(1);
  notice.set_cmtype(room_pdu::cancle_ctr);
  Deliver(room_pdu::RESPOND_CTRL, notice, 21);
  EXPECT_EQ(Lines{"ctrl onCancelCtrlResult   1"}, Events(1));
  EXPECT_EQ(0, controller()->getStatus());

  ControllingA();
  room_pdu::RequestTermialCtrl end;
  end.set_requid(0);
  end.set_ctruserid("c");
  end.set_bectrleduserid("b");
  // A termination between c and b is passed on to the listener, but only the one that names u1 and
  // a, sent by a, clears the record.
  Deliver(room_pdu::REQUEST_TERMIAL_CTRL, end, 22);
  EXPECT_EQ(Lines{"ctrl onStopCtrlbyControlEnd c b"}, Events(1));
  EXPECT_EQ(2003, controller()->getStatus());
  end.set_ctruserid("u1");
  end.set_bectrleduserid("a");
  Deliver(room_pdu::REQUEST_TERMIAL_CTRL, end, 21);
  EXPECT_EQ(Lines{"ctrl onStopCtrlbyControlEnd u1 a"}, Events(1));
  EXPECT_EQ(0, controller()->getStatus());
  EXPECT_TRUE(controller()->getCtrlInfo().beCtrledUserId.empty());
}

// Giving the control up forgets it at once; the controlled user's answer
// still ends in the listener, once, and only from that user's node.
TEST_F(ControllerTest, TheAnswerToTheOwnCancellationIsReported) {
  ControllingA();
  ASSERT_EQ(0, controller()->CancelCtrl("a"));
  EXPECT_EQ(0, controller()->getStatus());
  room_pdu::RespondCtrl answer;
  answer.set_requid(3);
  answer.set_result(1);
  answer.set_cmtype(room_pdu::cancle_ctr);
  answer.set_ctruserid("u1");
  answer.set_bectrleduserid("a");
  // The record is already empty here, so the side has to remember whom it cancelled. The answer
  // from b's node is dropped without using up that memory, and a's answer is then reported. A
  // repeat finds nothing remembered and stays silent.
  Deliver(room_pdu::RESPOND_CTRL, answer, 22);
  EXPECT_EQ(Lines{}, QuietEvents());
  Deliver(room_pdu::RESPOND_CTRL, answer, 21);
  EXPECT_EQ(Lines{"ctrl onCancelCtrlResult u1 a 1"}, Events(1));
  Deliver(room_pdu::RESPOND_CTRL, answer, 21);
  EXPECT_EQ(Lines{}, QuietEvents());
  EXPECT_EQ(0, controller()->getStatus());
}

TEST_F(ControllerTest, InvitationsAreAcceptedAndOthersAreReported) {
  // Even while a request of its own waits.
  ASSERT_EQ(0, controller()->ApplyCtrl("b"));
  room_pdu::RequestInvite invite;
  invite.set_requid(0);
  invite.set_token("from-a");
  invite.set_ctruserid("u1");
  invite.set_bectrleduserid("a");
  invite.set_desk_width(1280);
  invite.set_desk_height(1024);
  Deliver(room_pdu::REQUEST_INVITE, invite, 21);
  EXPECT_EQ(Lines{"ctrl onInvitNotify u1 a 1"}, Events(1));
  const auto answers = SentOf(room_pdu::RESPOND_INVITE);
  ASSERT_EQ(1u, answers.size());
  // The acceptance goes to destination 0 rather than to a alone, and it carries the invitation's
  // token, which the inviter compares with its own.
  EXPECT_EQ(0, answers[0].dst());
  EXPECT_EQ(1, Body<room_pdu::RespondInvite>(answers[0]).requid());
  EXPECT_EQ("from-a", Body<room_pdu::RespondInvite>(answers[0]).token());
  vexo::nyx::RemoteCtrlInfo info = controller()->getCtrlInfo();
  EXPECT_EQ(2003, info.status);
  EXPECT_EQ("a", info.beCtrledUserId);
  EXPECT_EQ("u1", info.setupCtrlUserId);
  EXPECT_EQ(1280, info.screen.deskWidth);
  EXPECT_EQ("from-a", controller()->getToken());
  // The request's time-out no longer applies.
  Advance(10000);
  EXPECT_EQ(Lines{}, QuietEvents());
  EXPECT_EQ(2003, controller()->getStatus());

  // Another controller accepted by a takes this side's control over; one
  // accepted by someone else does not.
  room_pdu::RespondInvite accepted;
  accepted.set_requid(0);
  accepted.set_result(1);
  accepted.set_token("t");
  accepted.set_ctruserid("c");
  accepted.set_bectrleduserid("b");
  // (The controlled side reports other pairs' answers as they pass.)
  Deliver(room_pdu::RESPOND_INVITE, accepted, 33);
  EXPECT_EQ(Lines{"end onInvitResult c b 1"}, QuietEvents());
  EXPECT_EQ(2003, controller()->getStatus());
  accepted.set_bectrleduserid("a");
  // The same message now names a. The controlled side reports it as another pair's answer, and the
  // controlling side adds its own event with code 0, another controller accepted, and drops its
  // control.
  Deliver(room_pdu::RESPOND_INVITE, accepted, 33);
  EXPECT_EQ((Lines{"end onInvitResult c a 1", "ctrl onInvitNotify c a 0"}),
            Events(2));
  EXPECT_EQ(0, controller()->getStatus());

  // An invitation of another user.
  invite.set_ctruserid("c");
  Deliver(room_pdu::REQUEST_INVITE, invite, 21);
  // Code 3 says that somebody else was invited. The count of answers stays at 1, because only the
  // invited user may reply.
  EXPECT_EQ(Lines{"ctrl onInvitNotify c a 3"}, Events(1));
  EXPECT_EQ(1u, SentOf(room_pdu::RESPOND_INVITE).size());
}

// The controlled side's desk size comes from the network: a position it
// scales beyond int is held at the end of the range.
TEST_F(ControllerTest, AHugeDeskFromTheNetworkHoldsPositionsInRange) {
  ASSERT_EQ(0, controller()->ApplyCtrl("a"));
  room_pdu::RespondCtrl response = ResponseBody("u1", "a", 1, "tk");
  // In a view of 1 by 1 pixel, each pixel stands for the whole desk: x = 1000 would map to 1000
  // times INT32_MAX and is held at INT32_MAX, y = -1000 is held at INT32_MIN, and x = 1 lands
  // exactly on INT32_MAX.
  response.set_desk_width(INT32_MAX);
  response.set_desk_height(INT32_MAX);
  Deliver(room_pdu::RESPOND_CTRL, response, 21);
  Events(1);
  const struct {
    int x, y;
    int mappedX, mappedY;
  } cases[] = {{1000, -1000, INT32_MAX, INT32_MIN}, {1, 0, INT32_MAX, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(0, controller()->SendMouseCmd(0x0201, c.x, c.y, 1, 1, "a"));
    const room_pdu::CmdCtrlMsg command =
        Body<room_pdu::CmdCtrlMsg>(SentOf(room_pdu::CMD_CTRL_MSG).back());
    EXPECT_EQ(c.mappedX, command.mousev().x_pos()) << c.x << "," << c.y;
    EXPECT_EQ(c.mappedY, command.mousev().y_pos()) << c.x << "," << c.y;
  }
}

TEST_F(ControllerTest, MouseCommandsAreScaledToTheControlledDesktop) {
  // Without a granted control the calls return 0 and send nothing; the same holds while the
  // request is pending.
  EXPECT_EQ(0, controller()->SendMouseCmd(0x0200, 5, 5, 10, 10, "a"));
  EXPECT_EQ(0, controller()->SendKeyBoardCmd({17}, {67}, "a"));
  ASSERT_EQ(0, controller()->ApplyCtrl("a"));
  EXPECT_EQ(0, controller()->SendMouseCmd(0x0200, 5, 5, 10, 10, "a"));
  EXPECT_TRUE(SentOf(room_pdu::CMD_CTRL_MSG).empty());
  Deliver(room_pdu::RESPOND_CTRL, ResponseBody("u1", "a", 1, "tk"), 21);
  Events(1);
  struct Case {
    // Positions are scaled from the view to the 1920 by 1080 desk and cut to whole pixels: 640 of
    // 1280 becomes 960, 360 of 720 becomes 540, and 1279 of 1280 gives 1918.5, sent as 1918. If
    // either side of the view is 0, both coordinates become 0.
    int x, y, width, height;
    int mappedX, mappedY;
  } cases[] = {{640, 360, 1280, 720, 960, 540}, {0, 0, 1280, 720, 0, 0},
               {640, 360, 0, 720, 0, 0},        {640, 360, 1280, 0, 0, 0},
               {0, 1, 1280, 720, 0, 1},         {1279, 719, 1280, 720, 1918, 1078}};
  for (const Case& c : cases) {
    ASSERT_EQ(0, controller()->SendMouseCmd(0x0201, c.x, c.y, c.width,
                                            c.height, "a"));
    const room_pdu::CmdCtrlMsg command =
        Body<room_pdu::CmdCtrlMsg>(SentOf(room_pdu::CMD_CTRL_MSG).back());
    EXPECT_EQ(1, command.otype());
    EXPECT_EQ("tk", command.token());
    EXPECT_EQ(0x0201u, command.mousev().mouset());
    EXPECT_EQ(c.mappedX, command.mousev().x_pos()) << c.x << "," << c.y;
    EXPECT_EQ(c.mappedY, command.mousev().y_pos()) << c.x << "," << c.y;
    EXPECT_FALSE(command.has_keyv());
  }
  // Control keys and value keys travel in separate lists that keep their order, and the command
  // has no mouse part.
  ASSERT_EQ(0, controller()->SendKeyBoardCmd({17, 16}, {88, 89}, "a"));
  const room_pdu::CmdCtrlMsg keys =
      Body<room_pdu::CmdCtrlMsg>(SentOf(room_pdu::CMD_CTRL_MSG).back());
  EXPECT_EQ(2, keys.otype());
  ASSERT_EQ(2, keys.keyv().cc_size());
  EXPECT_EQ(16u, keys.keyv().cc(1).keyc());
  ASSERT_EQ(2, keys.keyv().vv_size());
  EXPECT_EQ(89u, keys.keyv().vv(1).keyv());
  EXPECT_FALSE(keys.has_mousev());
}

TEST_F(ControllerTest, TheSharedScreenUserMustBeNamed) {
  EXPECT_EQ(1000, controller()->SetPubScreenUserId("", true));
  // The refused call must leave the publication state at its initial 0.
  EXPECT_EQ(0, controller()->getCtrlInfo().screen.pubStatus);
  EXPECT_EQ(0, controller()->SetPubScreenUserId("a", false));
  EXPECT_EQ(3001, controller()->getCtrlInfo().screen.pubStatus);
  // Each side has its own record, so the controlled side's screen is set without changing the
  // controller's.
  EXPECT_EQ(0, controlled()->SetPubScreenUserId("u1_screen", true));
  EXPECT_EQ(3000, controlled()->getCtrlInfo().screen.pubStatus);
  EXPECT_EQ("u1_screen", controlled()->getCtrlInfo().screen.pubScreenUserId);
  // Clearing a record keeps the screen.
  controller()->reset();
  EXPECT_EQ("a", controller()->getCtrlInfo().screen.pubScreenUserId);
}

TEST_F(ControllerTest, TheControlledUsersDepartureEndsTheControl) {
  ControllingA();
  room_pdu::UserMsg leave;
  // Node 22 is b, whose departure must not matter to a control of a. When node 21 leaves, the
  // control ends as if a had terminated it, and the token goes too.
  leave.set_node_id(22);
  leave.set_opt(room_pdu::leave);
  leave.set_reason(0);
  Send(room_pdu::USER_MSG, room_pdu::SerializeBody(leave), 0);
  EXPECT_EQ(2003, controller()->getStatus());
  leave.set_node_id(21);
  Send(room_pdu::USER_MSG, room_pdu::SerializeBody(leave), 0);
  EXPECT_EQ(Lines{"ctrl onStopCtrlbyControlEnd u1 a"}, Events(1));
  EXPECT_EQ(0, controller()->getStatus());
  EXPECT_EQ("", controller()->getToken());
}

}  // namespace
}  // namespace rtcimp
