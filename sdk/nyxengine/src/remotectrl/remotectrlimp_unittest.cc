#include "src/remotectrl/remotectrlimp.h"

#include <stdio.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/remotectrl/remotectrlmessages.h"
#include "src/remotectrl/testing/remote_ctrl_room.h"

namespace rtcimp {
namespace {

class RemoteCtrlModuleTest : public testing::RemoteCtrlRoom {};

// md5sum of |bytes|, as the outside tool computes it.
std::string Md5sum(const std::string& bytes) {
  const std::string path = ::testing::TempDir() + "md5_input";
  FILE* file = fopen(path.c_str(), "wb");
  if (!file)
    return std::string();
  fwrite(bytes.data(), 1, bytes.size(), file);
  fclose(file);
  FILE* out = popen(("md5sum " + path).c_str(), "r");
  if (!out)
    return std::string();
  char digest[33] = {0};
  const size_t n = fread(digest, 1, 32, out);
  pclose(out);
  remove(path.c_str());
  return std::string(digest, n);
}

std::string SchemaDir() {
  const char* fixtures = getenv("NYX_FIXTURES_DIR");
  return std::string(fixtures ? fixtures : "tests/fixtures") +
         "/../../sdk/nyxbase/src/pdu";
}

std::string Decode(const std::string& type, const std::string& body) {
  bool ok = false;
  const std::string text = testing::ProtocDecode(
      SchemaDir(), "room_cmd_2.1.0.proto", "room_pdu." + type, body, &ok);
  EXPECT_TRUE(ok) << text;
  return text;
}

TEST_F(RemoteCtrlModuleTest, ModesAddMissingSidesAndAnInvalidOneDropsBoth) {
  CRemoteCtrlImp* module = remote();
  EXPECT_EQ(module, vexo::nyx::IRemoteCtrl::getRemoteCtrlModule(room_.get()));
  EXPECT_EQ(nullptr, vexo::nyx::IRemoteCtrl::getRemoteCtrlModule(nullptr));
  EXPECT_EQ(0, module->setListener(nullptr));
  EXPECT_EQ(12, module->getRemoteMode());
  vexo::nyx::IRemoteCtrllor* firstController = module->getRemoteCtrllor();
  vexo::nyx::IRemoteEnd* firstControlled = module->getRemoteEnd();
  ASSERT_NE(nullptr, firstController);
  ASSERT_NE(nullptr, firstControlled);
  // A side is never replaced while it exists: its record survives.
  controller()->SetPubScreenUserId("a_screen", false);

  struct Step {
    int mode;
    bool controller;
    bool controlled;
    bool sameSides;  // the first sides, where present
  };
  const Step steps[] = {{10, true, true, true},   {11, true, true, true},
                        {12, true, true, true},   {7, false, false, false},
                        {10, true, false, false}, {11, true, true, false},
                        {0, false, false, false}};
  for (const Step& s : steps) {
    module->setRemoteMode(s.mode);
    EXPECT_EQ(s.mode, module->getRemoteMode());
    EXPECT_EQ(s.controller, module->getRemoteCtrllor() != nullptr) << s.mode;
    EXPECT_EQ(s.controlled, module->getRemoteEnd() != nullptr) << s.mode;
    if (s.sameSides) {
      EXPECT_EQ(firstController, module->getRemoteCtrllor());
      EXPECT_EQ(firstControlled, module->getRemoteEnd());
    } else if (module->getRemoteCtrllor()) {
      EXPECT_NE(firstController, module->getRemoteCtrllor());
      // New sides start from an empty record.
      EXPECT_EQ("", module->getRemoteCtrllor()->getCtrlInfo()
                        .screen.pubScreenUserId);
    }
  }
  // A message for a missing side is dropped.
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("a", "u1", 1), 21);
  EXPECT_TRUE(SentOf(room_pdu::RESPOND_CTRL).empty());
}

TEST_F(RemoteCtrlModuleTest, TheTokenIsTheMd5OfControllerThenControlledId) {
  const std::string accented = "j\xc3\xbcrgen";
  struct Case {
    std::string controller, controlled;
  } cases[] = {{"a", "u1"}, {"u1", "a"}, {accented, "u1"}, {"", ""}};
  for (const Case& c : cases) {
    const std::string token =
        remotectrl::PairToken(c.controller, c.controlled);
    EXPECT_EQ(Md5sum(c.controller + c.controlled), token) << c.controller;
    EXPECT_EQ(32u, token.size());
  }
  EXPECT_NE(remotectrl::PairToken("a", "u1"), remotectrl::PairToken("u1", "a"));
  // The controlled side uses it for its decision.
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("a", "u1", 1), 21);
  ASSERT_EQ(0, controlled()->DoApplyCtrl("a", 1));
  EXPECT_EQ(Md5sum("au1"), controlled()->getToken());
  EXPECT_EQ(Md5sum("au1"),
            Body<room_pdu::RespondCtrl>(SentOf(room_pdu::RESPOND_CTRL).back())
                .token());
}

// Every body the sides send, read by protoc against the schema: the fields
// each form sets, and no others.
TEST_F(RemoteCtrlModuleTest, SentBodiesHoldTheirFormsFields) {
  const std::string token = remotectrl::PairToken("a", "u1");
  // Controller: a request, a cancellation, an answer to an invitation, a
  // command.
  ASSERT_EQ(0, controller()->ApplyCtrl("a"));
  ASSERT_EQ(0, controller()->CancelCtrl("a"));
  room_pdu::RequestInvite invite;
  invite.set_requid(4);
  invite.set_token("invited-token");
  invite.set_ctruserid("u1");
  invite.set_bectrleduserid("b");
  invite.set_desk_width(1280);
  invite.set_desk_height(1024);
  Deliver(room_pdu::REQUEST_INVITE, invite, 22);
  ASSERT_EQ(0, controller()->SendMouseCmd(0x0201, 640, 512, 1280, 1024, "b"));
  // Controlled side: receipt, decision, cancellation answer, invitation,
  // termination.
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("a", "u1", 1, 9), 21);
  ASSERT_EQ(0, controlled()->DoApplyCtrl("a", 1));
  ASSERT_EQ(0, controlled()->DoCancelCtrl("a", 2));
  controlled()->InviteController("c");
  ASSERT_EQ(0, controlled()->terminalCtrl());

  const auto requests = SentOf(room_pdu::REQUEST_CTRL);
  ASSERT_EQ(2u, requests.size());
  const int64_t now = remotectrl::NowSeconds();
  const std::string ask = Decode("RequestCtrl", requests[0].body());
  EXPECT_EQ(0u, ask.find("requId: 0\ncmtype: ctrl\nclient: Win_pc\n"
                         "bectrluserId: \"a\"\nctrluserid: \"u1\"\n"
                         "timestamp: "))
      << ask;
  EXPECT_LE(std::abs(std::stoll(ask.substr(ask.rfind(' ') + 1)) - now), 5);
  EXPECT_EQ(0u, Decode("RequestCtrl", requests[1].body())
                    .find("requId: 1\ncmtype: cancle_ctr\n"));
  const auto answers = SentOf(room_pdu::RESPOND_INVITE);
  ASSERT_EQ(1u, answers.size());
  EXPECT_EQ("requId: 2\nresult: 1\ntoken: \"invited-token\"\n"
            "ctruserId: \"u1\"\nbeCtrleduserId: \"b\"\n",
            Decode("RespondInvite", answers[0].body()));
  const auto commands = SentOf(room_pdu::CMD_CTRL_MSG);
  ASSERT_EQ(1u, commands.size());
  // protoc names the fields a form leaves out.
  EXPECT_EQ("warning:  Input message is missing required fields:  keyV\n"
            "otype: 1\ntoken: \"invited-token\"\nrequestid: 3\n"
            "mouseV {\n  mouseT: 513\n  x_pos: 640\n  y_pos: 512\n}\n",
            Decode("CmdCtrlMsg", commands[0].body()));

  const auto responds = SentOf(room_pdu::RESPOND_CTRL);
  ASSERT_EQ(3u, responds.size());
  EXPECT_EQ("requId: 9\nresult: 1002\ncmtype: ctrl\ntoken: \"\"\n"
            "ctruserId: \"a\"\nbeCtrleduserId: \"u1\"\ndesk_width: 0\n"
            "desk_height: 0\n",
            Decode("RespondCtrl", responds[0].body()));
  EXPECT_EQ("requId: 9\nresult: 1\ncmtype: ctrl\ntoken: \"" + token +
                "\"\nctruserId: \"a\"\nbeCtrleduserId: \"u1\"\n"
                "desk_width: 1920\ndesk_height: 1080\n",
            Decode("RespondCtrl", responds[1].body()));
  EXPECT_EQ("warning:  Input message is missing required fields:  token, "
            "ctruserId, beCtrleduserId\nrequId: 9\nresult: 2\ncmtype: "
            "cancle_ctr\n",
            Decode("RespondCtrl", responds[2].body()));
  const auto invites = SentOf(room_pdu::REQUEST_INVITE);
  ASSERT_EQ(1u, invites.size());
  EXPECT_EQ("requId: 0\ntoken: \"" + remotectrl::PairToken("c", "u1") +
                "\"\nctruserId: \"c\"\nbeCtrleduserId: \"u1\"\n"
                "desk_width: 1920\ndesk_height: 1080\n",
            Decode("RequestInvite", invites[0].body()));
  const auto ends = SentOf(room_pdu::REQUEST_TERMIAL_CTRL);
  ASSERT_EQ(1u, ends.size());
  const std::string end = Decode("RequestTermialCtrl", ends[0].body());
  EXPECT_EQ(0u, end.find("requId: 1\nctruserId: \"\"\nbeCtrleduserId: "
                         "\"u1\"\ntimestamp: "))
      << end;
}

TEST_F(RemoteCtrlModuleTest, MessagesGoFromTheOwnNodeToTheirAddressees) {
  ControllingA("tk");
  controller()->SendKeyBoardCmd({17}, {67}, "b");
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("c", "u1", 1), 33);
  controlled()->DoApplyCtrl("c", 1);
  controlled()->DoCancelCtrl("c", 2);
  controlled()->InviteController("b");
  controlled()->terminalCtrl();
  struct Expect {
    int type;
    std::vector<int32_t> dsts;
  } expects[] = {
      {room_pdu::REQUEST_CTRL, {0}},
      // The receipt and the cancellation answer go to the requester, the
      // decision to everybody.
      {room_pdu::RESPOND_CTRL, {33, 0, 33}},
      {room_pdu::REQUEST_INVITE, {0}},
      {room_pdu::REQUEST_TERMIAL_CTRL, {0}},
      // To the node of the user the command names.
      {room_pdu::CMD_CTRL_MSG, {22}},
  };
  for (const Expect& e : expects) {
    std::vector<int32_t> dsts;
    for (const room_pdu::Packet& p : SentOf(e.type)) {
      dsts.push_back(p.dst());
      EXPECT_EQ(11, p.src());
      EXPECT_EQ(0, p.priority());
    }
    EXPECT_EQ(e.dsts, dsts) << e.type;
  }
}

TEST_F(RemoteCtrlModuleTest, CountersRunPerSideAndRestartOnReset) {
  ControllingA();
  controller()->SendMouseCmd(0x0200, 1, 1, 10, 10, "a");
  controller()->SendKeyBoardCmd({}, {97}, "a");
  const auto commands = SentOf(room_pdu::CMD_CTRL_MSG);
  ASSERT_EQ(2u, commands.size());
  EXPECT_EQ(1, Body<room_pdu::CmdCtrlMsg>(commands[0]).requestid());
  EXPECT_EQ(2, Body<room_pdu::CmdCtrlMsg>(commands[1]).requestid());
  controller()->reset();
  ASSERT_EQ(0, controller()->ApplyCtrl("b"));
  EXPECT_EQ(0, Body<room_pdu::RequestCtrl>(SentOf(room_pdu::REQUEST_CTRL).back())
                   .requid());

  // The controlled side's counter: invitation 0, notice 1, termination 2,
  // after which it starts again.
  controlled()->InviteController("b");
  ControlledByA();
  Deliver(room_pdu::REQUEST_CTRL, RequestBody("a", "u1", 2), 21);
  controlled()->terminalCtrl();
  controlled()->InviteController("c");
  EXPECT_EQ(0, Body<room_pdu::RequestInvite>(SentOf(room_pdu::REQUEST_INVITE)[0])
                   .requid());
  EXPECT_EQ(1, Body<room_pdu::RespondCtrl>(SentOf(room_pdu::RESPOND_CTRL).back())
                   .requid());
  EXPECT_EQ(2, Body<room_pdu::RequestTermialCtrl>(
                   SentOf(room_pdu::REQUEST_TERMIAL_CTRL)[0])
                   .requid());
  EXPECT_EQ(0, Body<room_pdu::RequestInvite>(SentOf(room_pdu::REQUEST_INVITE)[1])
                   .requid());
}

TEST_F(RemoteCtrlModuleTest, AnInvitationAnswerReachesTheControlledSideFirst) {
  ModuleCallLog::Enable(true);
  ModuleCallLog::Take();
  room_pdu::RespondInvite answer;
  answer.set_requid(0);
  answer.set_result(1);
  answer.set_token("t");
  answer.set_ctruserid("a");
  answer.set_bectrleduserid("b");
  Deliver(room_pdu::RESPOND_INVITE, answer, 21);
  // Neither side handles the types no one sends.
  Send(room_pdu::RESPOND_CTRL_ASK, "x", 21);
  Send(room_pdu::CMD_CTRL_MSG_RESPOND, "x", 21);
  const std::vector<std::string> lines = ModuleCallLog::Take();
  ModuleCallLog::Enable(false);
  EXPECT_EQ((std::vector<std::string>{
                "CRemoteCtrlImp::controlled::DispatchData 20005",
                "CRemoteCtrlImp::controller::DispatchData 20005"}),
            lines);
}

}  // namespace
}  // namespace rtcimp
