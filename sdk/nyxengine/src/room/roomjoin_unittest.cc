// Joining a room against fake signalling and stream sessions: the ordered
// checks, the connect to the configured server, the join request once the
// channel is open, the reply that starts the stream session, the one
// delivery of the result, the time-out and the failures.

#include <stdio.h>
#include <stdlib.h>
#include <sys/utsname.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "nyx/nyx_engine.h"
#include "src/nyxbase/rtcoption.h"
#include "src/nyxbase/testing/sdk_fake_clock.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/room/testing/room_fixture.h"
#include "src/usermanager/usermanagerimp.h"
#include <json/json.h>

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using testing::FakeStreamSession;

// The scripted device manager lists no device unless a test adds one, so
// the join does not depend on this machine's cameras and microphones.
class RoomJoinTest : public testing::DeviceProxyScope, public testing::RoomFixture {
 protected:
  rtcbase::scoped_refptr<FakeStreamSession> p2p() {
    return manager_->session(StreamSessionManager::SST_P2P);
  }
  rtcbase::scoped_refptr<FakeStreamSession> mcu() {
    return manager_->session(StreamSessionManager::SST_MCU);
  }
  // Join, open, reply with |result|.
  void JoinThrough(int result, room_pdu::RoomMode mode = room_pdu::p2pfree) {
    // A failed assertion leaves only this helper, not the test that called it, so the test's own
    // checks still run after it.
    ASSERT_EQ(0, Join());
    OpenMainChannel();
    Reply(ReplyBody(result, mode));
  }
};

// Each case is refused by one of the ordered checks. "{u1}" without a server gives 1002 and not
// 1008, which shows that the address is tested before the user.
TEST_F(RoomJoinTest, ChecksComeInOrderAndAFailedOneChangesNothing) {
  struct Case {
    const char* name;
    bool cluster;
    const char* uri;
    const char* userId;
    int result;
  };
  const Case cases[] = {
      {"no server", false, "", "u1", 1002},
      {"no server beats a bad user", false, "", "{u1}", 1002},
      {"brace", false, "h", "u{1", 1008},
      {"closing brace", false, "h", "u}", 1008},
      {"empty user", false, "h", "", 1008},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    McuConfig config;
    config.isCluster = c.cluster;
    config.roomServerUri = c.uri;
    engine_.engine()->setMcuConfig(config);
    EXPECT_EQ(c.result, Join(c.userId));
    // An unchanged state and no main session prove that the refusal came before anything was
    // started.
    EXPECT_EQ(RoomImp::cs_init, room_->clientState());
    EXPECT_EQ(0u, mainCount());
  }
}

// Runs without the fixture, so no engine has been set up. The user is valid, which leaves the
// engine check as the one that refuses.
TEST(RoomJoinEngineTest, AJoinWithoutAWorkingEngineIsRefused) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_ERROR);
  rtcbase::scoped_refptr<RoomImp> room =
      RoomManager::Instance()->createRoom(nullptr, "r1", "u1");
  vexo::nyx::User user;
  user.userId = "u1";
  EXPECT_EQ(1002, room->join(user, "", nullptr));
  EXPECT_TRUE(log.Contains("nyx engine not init."));
  EXPECT_EQ(RoomImp::cs_init, room->clientState());
  // The test's reference goes first, then the manager is released.
  room = nullptr;
  RoomManager::release();
}

// Covers the default port and the way atoi reads text: "h:" has no port text and gives 80, "abc"
// gives 0, and "12x" gives the leading 12.
TEST_F(RoomJoinTest, ServerAddressesSplitIntoHostAndPort) {
  const struct {
    const char* address;
    const char* host;
    int port;
  } cases[] = {
      {"h", "h", 80},
      {"h:8443/p", "h", 8443},
      {"h/p", "h", 80},
      {"h:", "h", 80},
      {"h:abc", "h", 0},
      {"h:12x", "h", 12},
      {"10.0.0.1:7000", "10.0.0.1", 7000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    std::string host;
    // Starts at a value no case expects, so a port that was never written would show.
    int port = -1;
    RoomImp::SplitServerAddress(c.address, &host, &port);
    EXPECT_EQ(c.host, host);
    EXPECT_EQ(c.port, port);
  }
}

TEST_F(RoomJoinTest, AJoinConnectsAndSendsTheRequestOnlyOnceOpen) {
  ASSERT_EQ(0, Join());
  EXPECT_EQ(RoomImp::cs_joining, room_->clientState());
  EXPECT_EQ(vexo::nyx::cs_connection_connecting, room_->connectionState());
  ASSERT_EQ(1u, mainCount());
  // The exact list also fixes the order: the reconnect settings have to be made before Connect.
  EXPECT_EQ((Lines{"SetReconnectMaxTimes 2", "SetReconnectDelay 2000",
                   "Connect h:8443"}),
            main()->Calls());
  // Connecting alone sends no request; it waits for the server's open reply.
  EXPECT_TRUE(Invites().empty());
  // A second join while joining sends nothing.
  EXPECT_EQ(0, Join());
  EXPECT_EQ(1u, mainCount());
  OpenMainChannel();
  const std::vector<room_pdu::InviteRoomReq1> invites = Invites();
  ASSERT_EQ(1u, invites.size());
  const room_pdu::InviteRoomReq1& request = invites[0];
  EXPECT_EQ(0, request.id());
  EXPECT_EQ("r1", request.room_id());
  EXPECT_EQ("v3.0.2", request.version());
  EXPECT_EQ("u1", request.user_id());
  EXPECT_EQ("Una", request.user_name());
  EXPECT_EQ("pw", request.password());
  EXPECT_TRUE(request.is_dtls());
  // The own node id comes with the server's reply, so the first request cannot carry one.
  EXPECT_FALSE(request.has_node_id());
  EXPECT_EQ("win", request.join_info().user_agent());
  // The policy is present but empty, which is what the bare mutable_user_policy() call produces.
  EXPECT_TRUE(request.join_info().has_user_policy());
  EXPECT_FALSE(request.join_info().user_policy().has_join_chat());
}

// Checks the request in two ways: protoc decodes the bytes from the schema file, and the resources
// text is compared character by character.
TEST_F(RoomJoinTest, TheRequestDecodesWithTheSchemaAndItsResourcesAreExact) {
  ASSERT_EQ(0, Join("u1", ""));  // an empty name becomes the user id
  OpenMainChannel();
  std::string body;
  room_->GetInviteReq(body);
  // The schema's own reader, outside our code.
  const std::string path = ::testing::TempDir() + "room_invite.bin";
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, file);
  fwrite(body.data(), 1, body.size(), file);
  fclose(file);
  // The schema is found relative to the fixtures directory, so the test needs this variable to be
  // set.
  const char* fixtures = getenv("NYX_FIXTURES_DIR");
  ASSERT_NE(nullptr, fixtures) << "NYX_FIXTURES_DIR names tests/fixtures";
  const std::string proto_dir =
      std::string(fixtures) + "/../../sdk/nyxbase/src/pdu";
  const std::string command = "/usr/bin/protoc --proto_path=" + proto_dir +
                              " --decode=room_pdu.InviteRoomReq1 "
                              "room_cmd_2.1.0.proto < " +
                              path;
  FILE* decode = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, decode);
  std::string text;
  char buffer[512];
  // fread returns 0 at the end of the output, which ends the loop.
  while (size_t n = fread(buffer, 1, sizeof(buffer), decode))
    text.append(buffer, n);
  // pclose yields the exit status of protoc, so bytes it cannot decode fail the test here.
  ASSERT_EQ(0, pclose(decode)) << text;
  EXPECT_NE(std::string::npos, text.find("user_name: \"u1\"")) << text;
  EXPECT_NE(std::string::npos, text.find("room_id: \"r1\"")) << text;
  EXPECT_NE(std::string::npos, text.find("is_dtls: true")) << text;
  EXPECT_EQ(std::string::npos, text.find("node_id")) << text;

  room_pdu::InviteRoomReq1 request;
  ASSERT_TRUE(request.ParseFromString(body));
  struct utsname name;
  ASSERT_EQ(0, uname(&name));
  // JsonCpp writes the members sorted by key, which makes an exact comparison possible. Without
  // devices the three lists are null, and the closing newline is part of the text.
  EXPECT_EQ(std::string("{\"cameras\":null,\"endpoint\":\"exe\",\"ips\":\"\","
                        "\"microphons\":null,\"net\":\"wire\",\"os\":\"") +
                name.sysname + " " + name.release + "\",\"speakers\":null}\n",
            request.join_info().user_resources());
}

// Follows one join from the request to the report and fixes the exact order of calls on the stream
// session.
TEST_F(RoomJoinTest, ASuccessfulReplyStartsTheStreamSessionAndReportsOnce) {
  JoinThrough(0, room_pdu::p2pfree);
  ASSERT_TRUE(PumpUntilEvents(1));
  EXPECT_EQ((Lines{"join 0"}), listener_.events());
  // The result is produced on the worker but has to reach the listener on the main thread.
  EXPECT_EQ(rtcbase::RtThread::mainThread(), listener_.threads()[0]);
  EXPECT_EQ(RoomImp::cs_joinComplete, room_->clientState());
  EXPECT_TRUE(room_->isWorking());
  EXPECT_EQ(11, room_->getUserManagerImp()->getSelfNodeId());
  EXPECT_EQ(StreamSessionManager::SST_P2P,
            manager_->GetCurrentStreamSesssionType());
  const std::string params =
      "setParams u1 11 room-token mcu=0 dtls=1 active uf pwd fp=AB:CD udp "
      "ISAC";
  // The parameters are given twice, once when the session is chosen and once more just before it
  // starts. The signal channel is attached only after initlize, and statistics are set last.
  EXPECT_EQ(
      (Lines{"setAutoAudioSubscrib 1", params, "setRemoteICEaddr 127.0.0.1",
             params, "initlize drop=0", "setSignalChannel", "enableStats 0"}),
      p2p()->Calls());
  EXPECT_TRUE(mcu()->Calls().empty());
  // Joining again delivers nothing more.
  EXPECT_EQ(0, Join());
  // The room is already joined and its result delivered, so the second join returns 0 without an
  // event and without another request.
  EXPECT_EQ((Lines{"join 0"}), EventsAfterQuiet());
  EXPECT_EQ(1u, Invites().size());
}

// The server sends the user list, the earlier participants' offers and
// their candidates right behind the join reply, and a session reads them
// in one go with it; the stream session starts listening only when the
// reply is handled. Each reaches it once, in order; what came before the
// reply is the room's alone.
TEST_F(RoomJoinTest, WhatFollowsTheReplyReachesTheStreamSessionOnce) {
  ASSERT_EQ(0, Join());
  OpenMainChannel();
  // The 11 is the node id the join reply gives this participant, so the frames are addressed to
  // it.
  auto frame = [](room_pdu::RoomPduType type, int32_t src,
                  const std::string& body) {
    return room_pdu::SerializeEnvelope(type, 0, src, 11, body);
  };
  room_pdu::UserInfoMsg users;
  room_pdu::UserInfo* earlier = users.add_user();
  earlier->set_user_id("u0");
  earlier->set_node_id(7);
  room_pdu::OfferReq offer;
  offer.set_node_id(7);
  room_pdu::CandidateMsg candidate;
  candidate.set_candidate("candidate:1 1 udp 1 127.0.0.1 5000 typ host");
  // One delivery holds everything. The first frame comes before the reply and must not reach the
  // stream session; the three after the reply must.
  const std::vector<std::string> batch = {
      frame(room_pdu::ROOM_DATA_INFO, 0, "x"),
      frame(room_pdu::INVITE_ROOM_REP1, 0, ReplyBody(0, room_pdu::p2pfree)),
      frame(room_pdu::USER_INFO_MSG, 0, room_pdu::SerializeBody(users)),
      frame(room_pdu::OFFER_REQ, 7, room_pdu::SerializeBody(offer)),
      frame(room_pdu::CANDIDATE_MSG, 7, room_pdu::SerializeBody(candidate)),
  };
  main()->DeliverOn(room_->worker(), batch);
  SyncWorker();
  ASSERT_TRUE(PumpUntilEvents(1));
  EXPECT_EQ((Lines{"join 0"}), listener_.events());
  using Types = std::vector<int>;
  // Three types and no ROOM_DATA_INFO: the frame ahead of the reply was left out, and nothing was
  // passed on twice.
  EXPECT_EQ((Types{room_pdu::USER_INFO_MSG, room_pdu::OFFER_REQ,
                   room_pdu::CANDIDATE_MSG}),
            p2p()->Heard());
  // Once listening, the session hears the channel itself, and only once.
  main()->DeliverOn(room_->worker(),
                    {frame(room_pdu::CANDIDATE_MSG, 7,
                           room_pdu::SerializeBody(candidate))});
  SyncWorker();
  // One more candidate than before. Two more would mean that the room still passed messages on to
  // a session that already listens itself.
  EXPECT_EQ((Types{room_pdu::USER_INFO_MSG, room_pdu::OFFER_REQ,
                   room_pdu::CANDIDATE_MSG, room_pdu::CANDIDATE_MSG}),
            p2p()->Heard());
}

// The room mode in the reply selects the session type; the peer-to-peer session must not be
// touched at all.
TEST_F(RoomJoinTest, AMediaServerRoomUsesTheMediaServerSession) {
  JoinThrough(0, room_pdu::host1);
  ASSERT_TRUE(PumpUntilEvents(1));
  EXPECT_EQ(StreamSessionManager::SST_MCU,
            manager_->GetCurrentStreamSesssionType());
  EXPECT_FALSE(mcu()->Calls().empty());
  EXPECT_TRUE(p2p()->Calls().empty());
}

TEST_F(RoomJoinTest, TheServersRoomIdBecomesTheRealOneAndTheObtainedOneStays) {
  ASSERT_EQ(0, Join());
  OpenMainChannel();
  Reply(ReplyBody(0, room_pdu::p2pfree, 11, "real-7"));
  ASSERT_TRUE(PumpUntilEvents(1));
  // The application keeps seeing the id it asked for, while the request built below already names
  // the server's.
  EXPECT_EQ("r1", room_->getRoomId());
  std::string body;
  room_->GetInviteReq(body);
  room_pdu::InviteRoomReq1 request;
  ASSERT_TRUE(request.ParseFromString(body));
  EXPECT_EQ("real-7", request.room_id());
}

TEST_F(RoomJoinTest, AFailedReplyEndsTheJoinInInit) {
  JoinThrough(812);
  ASSERT_TRUE(PumpUntilEvents(1));
  EXPECT_EQ((Lines{"join 812"}), listener_.events());
  EXPECT_EQ(RoomImp::cs_init, room_->clientState());
  // Without waiting for the worker, the checks on the closed session could run before the close
  // has happened.
  SyncWorker();  // the sessions close asynchronously
  EXPECT_EQ("DisConnect", main()->Calls().back());
  EXPECT_EQ(0u, main()->ListenerCount());
  // A failed reply after the join completed is ignored.
  JoinThrough(0);
  ASSERT_TRUE(PumpUntilEvents(2));
  // The state is now joined, so a refusal with code 5 matches neither the joining nor the
  // re-joining case and is dropped.
  Reply(ReplyBody(5, room_pdu::p2pfree));
  EXPECT_EQ((Lines{"join 812", "join 0"}), EventsAfterQuiet());
  EXPECT_EQ(RoomImp::cs_joinComplete, room_->clientState());
}

// A connect error has to come back from join() itself, with no event and with the room ready for
// another try.
TEST_F(RoomJoinTest, AJoinWhoseConnectionCannotStartReturnsToInit) {
  room_->setSignalSessionFactory([this](bool tcp) {
    auto session = testing::FakeSignalSession::Create();
    session->SetConnectResult(1);
    // The factory may be called on the worker while the test reads the lists, so both go through
    // the fixture's mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    (tcp ? mains_ : udps_).push_back(session);
    return rtcbase::scoped_refptr<SignalSession>(session.get());
  });
  EXPECT_EQ(1032, Join());
  EXPECT_EQ(RoomImp::cs_init, room_->clientState());
  // No time-out was armed, and the next join starts afresh.
  EXPECT_TRUE(EventsAfterQuiet().empty());
  // A room left in the joining state would answer 0 and create nothing; 1032 and a second main
  // session show that it really began again.
  EXPECT_EQ(1032, Join());
  EXPECT_EQ(2u, mainCount());
}

TEST_F(RoomJoinTest, WithoutAnAnswerTheJoinTimesOutAfterTenSeconds) {
  // 0xFFFFF000 is 4096 ms below the 32-bit limit, so the deadline of 10000 ms lies 5904 ms past
  // the wrap. A plain comparison of tick values would go wrong here.
  clock_.SetTickMs(0xFFFFF000u);  // across the wrap
  ASSERT_EQ(0, Join());
  OpenMainChannel();
  // The limit is exact: nothing happens at 9999 ms, and one millisecond more ends the join with
  // 1014. The clock runs from the join, not from the opening of the channel.
  clock_.AdvanceMs(9999);
  SyncWorker();
  EXPECT_TRUE(EventsAfterQuiet().empty());
  clock_.AdvanceMs(1);
  // Lets the worker handle the message that has just become due before the events are awaited.
  SyncWorker();
  ASSERT_TRUE(PumpUntilEvents(1));
  EXPECT_EQ((Lines{"join 1014"}), listener_.events());
  EXPECT_EQ(RoomImp::cs_init, room_->clientState());
}

TEST_F(RoomJoinTest, AGivenCallbackTakesTheResultInsteadOfTheListener) {
  // Static, so that the lambda needs no capture to reach it; cleared below because it would keep
  // its content if the test ran again in the same process.
  static std::vector<std::string> results;
  results.clear();
  vexo::nyx::User user;
  user.userId = "u1";
  ASSERT_EQ(0, room_->join(user, "", [](const std::string& roomId, int result) {
    results.push_back(roomId + " " + std::to_string(result));
  }));
  OpenMainChannel();
  Reply(ReplyBody(0, room_pdu::p2pfree, 11, "real-9"));
  ASSERT_TRUE(
      rtcbase::testing::PumpMainThreadUntil([] { return !results.empty(); }));
  // The callback gets the server's room id, not the one the room was created with, and the
  // listener hears nothing.
  EXPECT_EQ((Lines{"real-9 0"}), results);
  EXPECT_TRUE(EventsAfterQuiet().empty());
}

TEST_F(RoomJoinTest, NoTokenReachesTheLog) {
  engine_.engine()->setToken("secret-join-token");
  // Captures from the LS_SENSITIVE level on, so that the more detailed lines are searched as well.
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_SENSITIVE);
  JoinThrough(0);
  ASSERT_TRUE(PumpUntilEvents(1));
  // Shows that the token was really in use, without which its absence from the log would prove
  // nothing. "room-token" is the one that comes back in the reply.
  EXPECT_EQ("secret-join-token", Invites()[0].access_tocken());
  EXPECT_FALSE(log.Contains("secret-join-token"));
  EXPECT_FALSE(log.Contains("room-token"));
}

// "stats" among the log parameters switches a room's statistics on when
// its join succeeds, and the rooms joined already when the parameters
// come later.
TEST_F(RoomJoinTest, TheLogParametersStatsWordReachesTheRooms) {
  // The log settings belong to the whole process. The destructor restores them even when a failed
  // ASSERT leaves the test early.
  struct Reset {
    ~Reset() {
      vexo::nyx::INYXEngine::setLogParams("none", "");
      RTCOption::Instance()->setLogStats(false);
    }
  } reset;
  const struct {
    bool stats;
    int reply;
    // The first enableStats comes from the room's own option while the reply is handled, the
    // second from the delivery of a successful result when the log parameters ask for statistics.
    Lines tail;
  } cases[] = {
      {false, 0, {"setSignalChannel", "enableStats 0"}},
      {true, 0, {"setSignalChannel", "enableStats 0", "enableStats 1"}},
  };
  for (const auto& c : cases) {
    RTCOption::Instance()->setLogStats(c.stats);
    // A new manager brings sessions with empty call lists, so calls of the previous case cannot be
    // mistaken for this one's.
    manager_ = testing::FakeStreamSessionManager::Create();
    FreshRoom(c.stats ? "r-stats" : "r-plain");
    JoinThrough(c.reply);
    ASSERT_TRUE(PumpUntilEvents(1));
    const Lines calls = p2p()->Calls();
    // Guards the subtraction below, which would otherwise reach in front of the first call.
    ASSERT_GE(calls.size(), c.tail.size());
    EXPECT_EQ(c.tail, Lines(calls.end() - c.tail.size(), calls.end()))
        << "stats " << c.stats;
  }
  // The room joined without the word takes it from later parameters.
  RTCOption::Instance()->setLogStats(false);
  manager_ = testing::FakeStreamSessionManager::Create();
  FreshRoom("r-later");
  JoinThrough(0);
  ASSERT_TRUE(PumpUntilEvents(1));
  // The last call before the parameters change, so the 1 seen afterwards can only come from
  // setLogParams.
  EXPECT_EQ("enableStats 0", p2p()->Calls().back());
  ASSERT_EQ(0, vexo::nyx::INYXEngine::setLogParams("info stats", ""));
  EXPECT_EQ("enableStats 1", p2p()->Calls().back());
}

// With the engine's front/back camera switch on, the room's default camera
// type goes to the camera devices once, at the first completed join.
TEST_F(RoomJoinTest, TheDefaultCameraTypeIsAppliedOnceAtTheFirstJoin) {
  const struct {
    bool frontBack;
    size_t applied;
  } cases[] = {{false, 0}, {true, 1}};
  for (const auto& c : cases) {
    bool on = c.frontBack;
    ASSERT_EQ(0, engine_.engine()->setOption(vexo::nyx::eo_camera_front_back,
                                             &on));
    FreshRoom(c.frontBack ? "r-cam" : "r-nocam");
    int32_t back = vexo::nyx::ct_back;
    ASSERT_EQ(0, room_->setOption(8, &back));
    // Starts after the option is set, so the count covers the joins alone.
    rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
    JoinThrough(0);
    ASSERT_TRUE(PumpUntilEvents(1));
    EXPECT_EQ(c.applied, log.Count("setDefaultCamera: type = 2"))
        << "front/back " << c.frontBack;
    // A second join of the same room applies nothing more.
    ASSERT_EQ(0, room_->leave(0));
    // Without this, the event of the first join would satisfy the wait for the second.
    listener_.Clear();
    JoinThrough(0);
    ASSERT_TRUE(PumpUntilEvents(1));
    EXPECT_EQ(c.applied, log.Count("setDefaultCamera: type = 2"))
        << "front/back " << c.frontBack;
  }
}

// What the scripted machine has, the status bits the application passes in, and the bits expected
// in the own user's status after join().
struct DeviceCase {
  bool camera, microphone;
  uint32_t given, announced;
};

class RoomJoinDeviceTest : public RoomJoinTest,
                           public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(RoomJoinDeviceTest, TheDevicesFoundAtJoinAreAnnouncedInTheStatusAndTheResources) {
  const DeviceCase& c = GetParam();
  if (c.camera)
    proxy_.AddCamera("Front camera", "{cam}");
  if (c.microphone)
    proxy_.AddMicrophone("Headset", "{mic}");
  // A speaker is there in each case. The first case still expects 0, so a speaker adds no bit of
  // its own.
  proxy_.AddSpeaker("Speakers", "{spk}");
  vexo::nyx::User user;
  user.userId = "u1";
  user.userName = "one";
  user.status.setValue(c.given);
  ASSERT_EQ(0, room_->join(user, "pw", nullptr));
  // Read before the channel is opened, so the bits have to be set by join() itself and not by the
  // server's reply.
  EXPECT_EQ(c.announced, room_->getUserManagerImp()->getSelfUser().status.value());
  OpenMainChannel();
  std::string body;
  room_->GetInviteReq(body);
  room_pdu::InviteRoomReq1 request;
  ASSERT_TRUE(request.ParseFromString(body));
  Json::Value resources;
  ASSERT_TRUE(Json::Reader().parse(request.join_info().user_resources(), resources));
  // A null list has size 0 in JsonCpp, so the same check covers the machine without the device.
  ASSERT_EQ(c.camera ? 1u : 0u, resources["cameras"].size());
  ASSERT_EQ(c.microphone ? 1u : 0u, resources["microphons"].size());
  ASSERT_EQ(1u, resources["speakers"].size());
  EXPECT_EQ("Speakers", resources["speakers"][0]["name"].asString());
  if (c.camera) {
    EXPECT_EQ("Front camera", resources["cameras"][0]["name"].asString());
    // Only required to be filled; its exact form is not fixed here.
    EXPECT_FALSE(resources["cameras"][0]["id"].asString().empty());
  }
  if (c.microphone) {
    EXPECT_EQ("Headset", resources["microphons"][0]["name"].asString());
  }
}

// A camera adds 0x20000000 and a microphone 0x80000000. With both, and a given status of 1, the
// result is 0xA0000001: the two bits are added and the given one is kept.
INSTANTIATE_TEST_SUITE_P(
    Devices,
    RoomJoinDeviceTest,
    ::testing::Values(DeviceCase{false, false, 0, 0},
                      DeviceCase{true, false, 0, 0x20000000u},
                      DeviceCase{false, true, 0, 0x80000000u},
                      DeviceCase{true, true, 1, 0xA0000001u},
                      // Bits already set stay: the join only ever adds them.
                      DeviceCase{false, false, 0xA0000000u, 0xA0000000u}));

}  // namespace
}  // namespace rtcimp
