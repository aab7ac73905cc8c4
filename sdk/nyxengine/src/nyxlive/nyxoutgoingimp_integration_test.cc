// The outgoing-device service against the fake REST service: the request
// lines with their encoded values and options, call ids, the callbacks'
// room, user and third texts, the user list and its room.

#include <string>
#include <vector>

#include <json/json.h>

#include "gtest/gtest.h"
#include "nyx/nyx_outgoing.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxlive/nyxoutgoingimp.h"
#include "src/nyxlive/testing/rest_services_fixture.h"

namespace rtcimp {
namespace {

using testing::ServiceRequest;
using vexo::nyx::INYXOutgoing;
using vexo::nyx::User;

struct OutgoingCall {
  std::string slot;
  unsigned callId = 0;
  int result = -1;
  std::string roomId, userId, third;
  std::vector<User> users;
};

class RecordingOutgoingListener : public INYXOutgoing::IListener {
 public:
  void onCreateOutgoingUser(unsigned callId,
                            int result,
                            const std::string& roomId,
                            const std::string& userId,
                            const std::string& userName) override {
    calls.push_back({"create", callId, result, roomId, userId, userName, {}});
  }
  void onDestoryOutgoingUser(unsigned callId,
                             int result,
                             const std::string& roomId,
                             const std::string& userId,
                             const std::string& userAddress) override {
    calls.push_back({"destroy", callId, result, roomId, userId, userAddress, {}});
  }
  void onGetOutgoingUsers(unsigned callId,
                          int result,
                          const std::string& roomId,
                          const std::vector<User>& users) override {
    calls.push_back({"list", callId, result, roomId, "", "", users});
  }
  std::vector<OutgoingCall> calls;  // main thread only
};

class OutgoingServiceTest : public testing::WorkingEngineTest {
 protected:
  void SetUp() override {
    WorkingEngineTest::SetUp();
    if (HasFatalFailure())
      return;
    outgoing_ = INYXOutgoing::getOutgoing(engine_);
    ASSERT_NE(nullptr, outgoing_);
    outgoing_->setListener(&listener_);
  }
  // The service goes before the test's listener (a reply still on its way
  // must not reach it) and the engine; a second release does nothing.
  void TearDown() override { INYXOutgoing::release(); }
  bool WaitCalls(size_t count) {
    return Pump([&] { return listener_.calls.size() >= count; });
  }

  INYXOutgoing* outgoing_ = nullptr;
  RecordingOutgoingListener listener_;
};

TEST(OutgoingOptionsTest, LoginMembersInOrderAssistOnlyWhenGiven) {
  EXPECT_EQ("", NYXOutgoingImp::optionsText("", "pw", "a"));
  EXPECT_EQ("{\"login_name\":\"n\",\"login_password\":\"p\"}",
            NYXOutgoingImp::optionsText("n", "p", ""));
  EXPECT_EQ(
      "{\"login_name\":\"n \\\"q\\\"\",\"login_password\":\"p\\\\\","
      "\"assist_address\":\"sip:2\"}",
      NYXOutgoingImp::optionsText("n \"q\"", "p\\", "sip:2"));
}

TEST_F(OutgoingServiceTest, CreateSendsEncodedValuesAndReportsTheUsersName) {
  User user;
  user.userId = "u 1";
  user.userName = "Desk & Co";
  user.userData = "d=1";
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_SENSITIVE);
  unsigned callId = 0;
  ASSERT_EQ(0, outgoing_->createOutgoingUser(callId, "r1", user, "sip:dev@h",
                                             "admin", "s3cret#", "sip:assist"));
  EXPECT_NE(0u, callId);
  const ServiceRequest request = Next();
  EXPECT_EQ("/nyx/api/outgoing/createOutgoingUser", request.path);
  EXPECT_EQ((std::vector<std::string>{"accessToken", "roomId", "userId",
                                      "userName", "userData", "userAddress",
                                      "options"}),
            request.names());
  EXPECT_EQ(kToken, request.param("accessToken"));
  EXPECT_EQ("u 1", request.param("userId"));
  EXPECT_EQ("Desk & Co", request.param("userName"));
  EXPECT_EQ("d=1", request.param("userData"));
  EXPECT_EQ("sip:dev@h", request.param("userAddress"));
  EXPECT_EQ(
      "{\"login_name\":\"admin\",\"login_password\":\"s3cret#\","
      "\"assist_address\":\"sip:assist\"}",
      request.param("options"));
  EXPECT_NE(std::string::npos,
            request.target.find("&userName=Desk%20%26%20Co&userData=d%3d1&"));

  ASSERT_TRUE(WaitCalls(1));
  const OutgoingCall& call = listener_.calls[0];
  EXPECT_EQ("create", call.slot);
  EXPECT_EQ(callId, call.callId);
  EXPECT_EQ(0, call.result);
  EXPECT_EQ("r1", call.roomId);
  EXPECT_EQ("u 1", call.userId);
  EXPECT_EQ("Desk & Co", call.third);
  EXPECT_FALSE(log.Contains("s3cret"));
  EXPECT_FALSE(log.Contains(kToken));
}

TEST_F(OutgoingServiceTest, BadArgumentsAndLongOptionsSendNothing) {
  User user;
  user.userId = "u";
  User nobody;
  unsigned callId = 0;
  EXPECT_EQ(1008, outgoing_->createOutgoingUser(callId, "", user, "a", "", "", ""));
  EXPECT_EQ(1008, outgoing_->createOutgoingUser(callId, "r", nobody, "a", "", "", ""));
  EXPECT_EQ(1008, outgoing_->createOutgoingUser(callId, "r", user, "", "", "", ""));
  EXPECT_EQ(1008, outgoing_->destoryOutgoingUser(callId, "", "u", "a"));
  EXPECT_EQ(1008, outgoing_->destoryOutgoingUser(callId, "r", "", "a"));
  // {"login_name":"n","login_password":"..."} of 256 characters.
  const std::string fill(256 - 38, 'p');
  ASSERT_EQ(256u, NYXOutgoingImp::optionsText("n", fill, "").size());
  EXPECT_EQ(1008, outgoing_->createOutgoingUser(callId, "r", user, "a", "n", fill, ""));
  EXPECT_EQ(0u, callId);
  EXPECT_FALSE(service_.HasRequest(300));
  // 255 go out whole.
  ASSERT_EQ(0, outgoing_->createOutgoingUser(callId, "r", user, "a", "n",
                                             fill.substr(1), ""));
  EXPECT_EQ(255u, Next().param("options").size());
  // A destroy without an address goes out with an empty one.
  callId = 0;
  ASSERT_EQ(0, outgoing_->destoryOutgoingUser(callId, "r", "u", ""));
  const ServiceRequest destroy = Next();
  EXPECT_EQ("", destroy.param("userAddress"));
  EXPECT_EQ("/nyx/api/outgoing/destroyOutgoingUser", destroy.path);
}

TEST_F(OutgoingServiceTest, ListsReportTheRoomOfTheLastUser) {
  User user;
  user.userId = "u1";
  user.userName = "Desk";
  unsigned first = 0, second = 0;
  ASSERT_EQ(0, outgoing_->createOutgoingUser(first, "room 7", user, "sip:1", "",
                                             "", ""));
  ASSERT_TRUE(WaitCalls(1));
  EXPECT_EQ("", Next().param("options"));
  ASSERT_EQ(0, outgoing_->getOutgoingUsers(second, "room 7"));
  EXPECT_EQ(first + 1, second);
  ASSERT_TRUE(WaitCalls(2));
  const OutgoingCall& list = listener_.calls[1];
  EXPECT_EQ("list", list.slot);
  EXPECT_EQ(0, list.result);
  EXPECT_EQ("room 7", list.roomId);
  ASSERT_EQ(1u, list.users.size());
  EXPECT_EQ("u1", list.users[0].userId);
  EXPECT_EQ("Desk", list.users[0].userName);
  EXPECT_EQ("sip:1", list.users[0].userData);

  // An empty room is asked for too; none listed, no room named.
  unsigned third = 0;
  ASSERT_EQ(0, outgoing_->getOutgoingUsers(third, ""));
  ASSERT_TRUE(WaitCalls(3));
  EXPECT_EQ("", listener_.calls[2].roomId);
  EXPECT_TRUE(listener_.calls[2].users.empty());

  ASSERT_TRUE(service_.SetReply("/nyx/api/outgoing/getOutgoingUsers", 200,
                                "{\"result\":0,\"data\":{\"items\":[{\"room_id\":3}]}}"));
  ASSERT_EQ(0, outgoing_->getOutgoingUsers(third, "r"));
  ASSERT_TRUE(WaitCalls(4));
  EXPECT_EQ(1014, listener_.calls[3].result);
  EXPECT_EQ("", listener_.calls[3].roomId);
}

TEST_F(OutgoingServiceTest, FailuresStillNameWhatWasAskedFor) {
  ASSERT_TRUE(service_.SetReply("/nyx/api/outgoing/destroyOutgoingUser", 200,
                                "{\"result\":610,\"err\":\"busy\"}"));
  unsigned callId = 0;
  ASSERT_EQ(0, outgoing_->destoryOutgoingUser(callId, "r", "u", "sip:9"));
  ASSERT_TRUE(WaitCalls(1));
  EXPECT_EQ(610, listener_.calls[0].result);
  EXPECT_EQ("r", listener_.calls[0].roomId);
  EXPECT_EQ("u", listener_.calls[0].userId);
  EXPECT_EQ("sip:9", listener_.calls[0].third);
}

TEST_F(OutgoingServiceTest, NothingReportedAfterReleaseOrWithoutListener) {
  ASSERT_TRUE(service_.SetReply("/nyx/api/outgoing/getOutgoingUsers", 200,
                                "{\"result\":0}", 0, true));
  unsigned callId = 0;
  ASSERT_EQ(0, outgoing_->getOutgoingUsers(callId, "r"));
  Next();
  outgoing_->setListener(nullptr);
  ASSERT_TRUE(service_.Release("/nyx/api/outgoing/getOutgoingUsers"));
  ASSERT_TRUE(service_.WaitServed("/nyx/api/outgoing/getOutgoingUsers", 1));
  WakeWorkThread();
  PumpFor(300);
  EXPECT_TRUE(listener_.calls.empty());

  ASSERT_TRUE(service_.SetReply("/nyx/api/outgoing/getOutgoingUsers", 200,
                                "{\"result\":0}", 0, true));
  outgoing_->setListener(&listener_);
  ASSERT_EQ(0, outgoing_->getOutgoingUsers(callId, "r"));
  Next();
  INYXOutgoing::release();
  ASSERT_TRUE(service_.Release("/nyx/api/outgoing/getOutgoingUsers"));
  WakeWorkThread();
  PumpFor(300);
  EXPECT_TRUE(listener_.calls.empty());
  EXPECT_NE(nullptr, INYXOutgoing::getOutgoing(engine_));
}

}  // namespace
}  // namespace rtcimp
