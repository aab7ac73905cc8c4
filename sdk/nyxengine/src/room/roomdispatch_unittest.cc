// The routing of room messages: every routed type reaches its handler or
// module (made on first need), the types nobody takes are logged and
// dropped, and the statistics and log channels never carry room messages.

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/modulecalllog.h"
#include "src/room/roomimp.h"
#include "src/room/testing/fake_signal_session.h"
#include "src/room/testing/working_engine.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using testing::FakeSignalSession;

// Writes its own handlers' calls to the module call log.
class RecordingRoom : public RoomImp {
 public:
  RecordingRoom() : RoomImp(nullptr, "r1", "u1") {}

  void OnReceiveUdp(rtcbase::SignalChannel*,
                    const char* data,
                    int len) override {
    ModuleCallLog::Record("OnReceiveUdp " + std::string(data, len));
  }
  void OnReceiveLogUdp(rtcbase::SignalChannel*,
                       const char* data,
                       int len) override {
    ModuleCallLog::Record("OnReceiveLogUdp " + std::string(data, len));
  }

 protected:
  void HandleOpenResponse(const std::string& body) override {
    Handled("HandleOpenResponse", body);
  }
  void HandleInviteResponse(const std::string& body) override {
    Handled("HandleInviteResponse", body);
  }
  void HandleOutgoingInviteStatusNotify(const std::string& body) override {
    Handled("HandleOutgoingInviteStatusNotify", body);
  }
  void HandleCandidateMsg(const std::string& body) override {
    Handled("HandleCandidateMsg", body);
  }
  void HandleRoomDataInfo(const std::string& body) override {
    Handled("HandleRoomDataInfo", body);
  }
  void HandlePublicData(const std::string& body, int src) override {
    Handled("HandlePublicData", body, src);
  }
  void HandlePrivateData(const std::string& body, int src) override {
    Handled("HandlePrivateData", body, src);
  }
  void HandleCloseRoomResponse(const std::string& body, int src) override {
    Handled("HandleCloseRoomResponse", body, src);
  }
  void HandleRejoinFromServer(const std::string& body, int src) override {
    Handled("HandleRejoinFromServer", body, src);
  }
  void HandleCloseFromServer(const std::string& body, int src) override {
    Handled("HandleCloseFromServer", body, src);
  }

 private:
  static void Handled(const char* name, const std::string& body, int src = -1) {
    ModuleCallLog::Record(std::string("RoomImp::") + name + " " + body +
                          (src >= 0 ? " src=" + std::to_string(src) : ""));
  }
};

class RoomDispatchTest : public ::testing::Test {
 protected:
  RoomDispatchTest()
      : room_(new rtcbase::RefCountedObject<RecordingRoom>()),
        main_(FakeSignalSession::Create()),
        statistics_(FakeSignalSession::Create()),
        log_(FakeSignalSession::Create()) {
    room_->initRoom(engine_.engine(), nullptr,
                    engine_.engine()->engineWorkThread(),
                    engine_.engine()->engineSignalThread());
    room_->setSignalSessions(main_, statistics_, log_);
  }

  // The lines a record made, without the construction and binding of the
  // modules it needed.
  static Lines Dispatched() {
    Lines kept;
    for (const std::string& line : ModuleCallLog::Take()) {
      if (line.find("DispatchData") != std::string::npos ||
          line.find("RoomImp::") == 0 || line.find("OnReceive") == 0)
        kept.push_back(line);
    }
    return kept;
  }

  testing::WorkingEngine engine_;
  rtcbase::scoped_refptr<RecordingRoom> room_;
  rtcbase::scoped_refptr<FakeSignalSession> main_;
  rtcbase::scoped_refptr<FakeSignalSession> statistics_;
  rtcbase::scoped_refptr<FakeSignalSession> log_;
};

TEST_F(RoomDispatchTest, EveryRoutedTypeReachesItsReceiver) {
  struct Case {
    int type;
    Lines receivers;
  };
  auto module = [](const char* name, int type) {
    return std::string(name) + "::DispatchData " + std::to_string(type);
  };
  auto room = [](const char* handler, bool withSrc) {
    return std::string("RoomImp::") + handler + " body" +
           (withSrc ? " src=7" : "");
  };
  std::vector<Case> cases = {
      {7002, {room("HandleOpenResponse", false)}},
      {7021, {room("HandleInviteResponse", false)}},
      {7008, {room("HandleOutgoingInviteStatusNotify", false)}},
      {7005, {room("HandleCandidateMsg", false)}},
      {2013, {room("HandleRoomDataInfo", false)}},
      {3003, {room("HandlePublicData", true)}},
      {3004, {room("HandlePrivateData", true)}},
      {2020, {room("HandleCloseRoomResponse", true)}},
      {2058, {room("HandleRejoinFromServer", true)}},
      {2059, {room("HandleCloseFromServer", true)}},
  };
  for (int type : {2051, 2052, 2053, 2054, 2055, 2056, 2057, 2060})
    cases.push_back({type, {module("UserManagerImp", type)}});
  for (int type : {3001, 3002})
    cases.push_back({type, {module("ChatImp", type)}});
  for (int type : {1001, 1002, 1007, 1011, 2009, 2011, 2023, 2024})
    cases.push_back({type, {module("VideoImp", type)}});
  for (int type : {1003, 1004, 1008, 2010, 2012})
    cases.push_back({type, {module("AudioImp", type)}});
  for (int type : {1009, 1012, 2100})
    cases.push_back({type, {module("ScreenImp", type)}});
  for (int type : {2101, 2102})
    cases.push_back({type, {module("WhiteboardModuleImp", type)}});
  cases.push_back({7004, {module("SvrLiveImp", 7004)}});
  for (int type : {9026, 9028, 9030, 9032, 9034, 9035})
    cases.push_back({type, {module("StreamExporterImp", type)}});
  for (int type : {20001, 20008})
    cases.push_back({type, {module("CRemoteCtrlImp::controlled", type)}});
  for (int type : {20002, 20004, 20006})
    cases.push_back({type, {module("CRemoteCtrlImp::controller", type)}});
  cases.push_back({20005,
                   {module("CRemoteCtrlImp::controlled", 20005),
                    module("CRemoteCtrlImp::controller", 20005)}});
  ASSERT_EQ(51u, cases.size());

  rtcbase::testing::SdkLogCapture log(rtcbase::LS_WARNING);
  ModuleCallLog::Take();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    main_->Deliver(room_pdu::SerializeEnvelope(
        static_cast<room_pdu::RoomPduType>(c.type), 0, 7, 0, "body"));
    EXPECT_EQ(c.receivers, Dispatched());
  }
  EXPECT_FALSE(log.Contains("invalid pdu"));
}

TEST_F(RoomDispatchTest, TypesNobodyTakesAreLoggedAndDropped) {
  const std::vector<std::pair<int, std::string>> cases = {
      {0, "\x08"},  // truncated: the type's value is missing
      {1, room_pdu::SerializeEnvelope(room_pdu::PING, 0, 0, 0, "")},
      {7001, room_pdu::SerializeEnvelope(room_pdu::OPEN_REQ, 0, 0, 0, "b")},
      {9027, room_pdu::SerializeEnvelope(room_pdu::OUTGOING_SELECT_STREAM_REQ,
                                         0, 0, 0, "b")},
      {9029, room_pdu::SerializeEnvelope(
                 static_cast<room_pdu::RoomPduType>(9029), 0, 0, 0, "b")},
      {9031, room_pdu::SerializeEnvelope(
                 static_cast<room_pdu::RoomPduType>(9031), 0, 0, 0, "b")},
      {9033, room_pdu::SerializeEnvelope(
                 static_cast<room_pdu::RoomPduType>(9033), 0, 0, 0, "b")},
      {0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    rtcbase::testing::SdkLogCapture log(rtcbase::LS_WARNING);
    ModuleCallLog::Take();
    main_->Deliver(c.second);
    EXPECT_TRUE(log.Contains("invalid pdu. type=" + std::to_string(c.first)))
        << log.Text();
    EXPECT_TRUE(ModuleCallLog::Take().empty());
  }
}

TEST_F(RoomDispatchTest, AModuleIsMadeAndBoundBeforeItsFirstMessage) {
  ModuleCallLog::Take();
  main_->Deliver(
      room_pdu::SerializeEnvelope(room_pdu::UPDATE_BOARD_MSG, 0, 3, 0, "b"));
  const Lines lines = ModuleCallLog::Take();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ("WhiteboardModuleImp::WhiteboardModuleImp", lines.front());
  EXPECT_EQ("WhiteboardModuleImp::DispatchData 2102", lines.back());
  EXPECT_NE(lines.end(),
            std::find(lines.begin(), lines.end(), "WhiteboardModuleImp::Init"));
}

TEST_F(RoomDispatchTest, UploadChannelsTakeTheirRecordsWithoutParsing) {
  // Bytes of a room message on the statistics channel are no room message.
  const std::string frame =
      room_pdu::SerializeEnvelope(room_pdu::USER_MSG, 0, 0, 0, "b");
  struct Case {
    bool shared;
    bool fromStatistics;
    Lines lines;
  };
  const Case cases[] = {
      {true, true, {"OnReceiveUdp " + frame, "OnReceiveLogUdp " + frame}},
      {false, true, {"OnReceiveUdp " + frame}},
      {false, false, {"OnReceiveLogUdp " + frame}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shared ? "shared" : "apart") +
                 (c.fromStatistics ? " statistics" : " log"));
    room_->setSharedUploadChannel(c.shared);
    ModuleCallLog::Take();
    (c.fromStatistics ? statistics_ : log_)->Deliver(frame);
    EXPECT_EQ(c.lines, ModuleCallLog::Take());
  }
}

}  // namespace
}  // namespace rtcimp
