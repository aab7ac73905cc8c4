#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/audio/audioimp.h"
#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/room/testing/joined_room.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;

std::string DataBody(const std::string& bytes) {
  room_pdu::DATA data;
  data.set_content(bytes);
  return room_pdu::SerializeBody(data);
}

std::string RoomData(const std::string& roomId,
                     const std::vector<std::pair<std::string, std::string>>& kvs) {
  room_pdu::RoomDataInfo info;
  info.set_room_id(roomId);
  for (const auto& kv : kvs) {
    room_pdu::RoomKV* entry = info.add_kvs();
    entry->set_key(kv.first);
    entry->set_value(kv.second);
  }
  return room_pdu::SerializeBody(info);
}

// Runs |during| from the first data, app-data or invite event it hears,
// on the listener's thread.
class ReentrantRoomListener : public testing::RecordingRoomListener {
 public:
  void onPublicData(const char* data,
                    unsigned int len,
                    const vexo::UserId& fromId) override {
    RecordingRoomListener::onPublicData(data, len, fromId);
    Once();
  }
  void onPrivateData(const char* data,
                     unsigned int len,
                     const vexo::UserId& fromId) override {
    RecordingRoomListener::onPrivateData(data, len, fromId);
    Once();
  }
  void onAppDataNotify(const vexo::String& key,
                       const vexo::String& value) override {
    RecordingRoomListener::onAppDataNotify(key, value);
    Once();
  }
  void onOutgoingInviteStatusNotify(vexo::nyx::OutgoingInviteType type,
                                    std::string roomId,
                                    std::string sipAddr,
                                    vexo::nyx::OutgoingStatus status,
                                    std::string msg) override {
    RecordingRoomListener::onOutgoingInviteStatusNotify(type, roomId, sipAddr,
                                                        status, msg);
    Once();
  }
  std::function<void()> during;

 private:
  void Once() {
    std::function<void()> run;
    run.swap(during);
    if (run)
      run();
  }
};

class RoomDataTest : public testing::JoinedRoom {
 protected:
  void JoinWithU2() {
    JoinRoom();
    Announce({{"u2", 22}});
  }
  Lines EventsNow() {
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 30);
    return listener_.events();
  }
};

TEST_F(RoomDataTest, TheWorkingCheckComesBeforeTheArguments) {
  EXPECT_EQ(1015, room_->sendPublicData(nullptr, 0));
  EXPECT_EQ(1015, room_->sendPrivateData(nullptr, 0, ""));
  EXPECT_EQ(1015, room_->updateAppData("", ""));
  EXPECT_EQ(1015, room_->kickoutUser(0, ""));
  EXPECT_EQ(1015, room_->updateRoomStatus(1));
  JoinWithU2();
  const char data[] = "x";
  struct Case {
    const char* name;
    int result;
    int got;
  } cases[] = {
      {"public null", 1008, room_->sendPublicData(nullptr, 1)},
      {"public empty", 1008, room_->sendPublicData(data, 0)},
      {"private null", 1008, room_->sendPrivateData(nullptr, 1, "u2")},
      {"private empty id", 1008, room_->sendPrivateData(data, 1, "")},
      {"private zero length", 1008, room_->sendPrivateData(data, 0, "u2")},
      {"private unknown", 1011, room_->sendPrivateData(data, 1, "zz")},
      {"app data empty key", 1008, room_->updateAppData("", "v")},
      {"kick empty", 1008, room_->kickoutUser(1, "")},
      {"kick unknown", 1008, room_->kickoutUser(1, "zz")},
      {"room status", 1004, room_->updateRoomStatus(1)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, c.got) << c.name;
  EXPECT_TRUE(SentPdus(room_pdu::PUBLIC_DATA).empty());
  EXPECT_TRUE(SentPdus(room_pdu::PRIVATE_DATA).empty());
  EXPECT_TRUE(SentPdus(room_pdu::USER_INDICTION).empty());
}

TEST_F(RoomDataTest, DataWithZeroBytesTravelsWholeBothWays) {
  JoinWithU2();
  const std::string bytes("a\0b", 3);
  ASSERT_EQ(0, room_->sendPublicData(bytes.data(), 3));
  ASSERT_EQ(0, room_->sendPrivateData(bytes.data(), 3, "u2"));
  const Lines calls = stream()->Calls();
  EXPECT_NE(calls.end(),
            std::find(calls.begin(), calls.end(), "sendPdu 3003 0 11 0"));
  EXPECT_NE(calls.end(),
            std::find(calls.begin(), calls.end(), "sendPdu 3004 0 11 22"));
  for (int type : {3003, 3004}) {
    const Lines bodies = SentPdus(type);
    ASSERT_EQ(1u, bodies.size());
    room_pdu::DATA data;
    ASSERT_TRUE(data.ParseFromString(bodies[0]));
    EXPECT_EQ(bytes, data.content());
  }
  Send(room_pdu::PUBLIC_DATA, DataBody(std::string("\0\1\0", 3)), 22);
  Send(room_pdu::PRIVATE_DATA, DataBody("hi"), 22);
  Send(room_pdu::PUBLIC_DATA, DataBody("?"), 99);
  EXPECT_EQ((Lines{"public 000100 from u2", "private 6869 from u2",
                   "public 3f from "}),
            EventsNow());
  for (rtcbase::RtThread* thread : listener_.threads())
    EXPECT_EQ(rtcbase::RtThread::mainThread(), thread);
}

TEST_F(RoomDataTest, OwnAppDataIsTrimmedStoredAtOnceAndSilent) {
  JoinWithU2();
  struct Case {
    std::string key;
    std::string value;
    std::string storedKey;
    std::string storedValue;
  } cases[] = {{" topic ", " x ", "topic", "x"},
               {"   ", "v", "   ", "v"},
               {"\ttab", "y", "\ttab", "y"},
               {"empty", "", "empty", ""}};
  for (const Case& c : cases) {
    ASSERT_EQ(0, room_->updateAppData(c.key, c.value)) << c.key;
    EXPECT_EQ(c.storedValue, room_->getAppData(c.storedKey)) << c.key;
    room_pdu::RoomDataInfo sent;
    ASSERT_TRUE(sent.ParseFromString(SentPdus(room_pdu::ROOM_DATA_INFO).back()));
    EXPECT_EQ("r1", sent.room_id());
    ASSERT_EQ(1, sent.kvs_size());
    EXPECT_EQ(c.storedKey, sent.kvs(0).key());
    EXPECT_EQ(c.storedValue, sent.kvs(0).value());
  }
  EXPECT_EQ("x", room_->getAppData("  topic"));
  EXPECT_EQ("", room_->getAppData(""));
  EXPECT_EQ("", room_->getAppData("nothing"));
  EXPECT_TRUE(EventsNow().empty());

  // A send that fails leaves the store as it was.
  stream()->SetSendResult(1016);
  EXPECT_EQ(1016, room_->updateAppData("topic", "changed"));
  EXPECT_EQ(1016, room_->updateAppData("fresh", "new"));
  EXPECT_EQ("x", room_->getAppData("topic"));
  EXPECT_EQ("", room_->getAppData("fresh"));
}

TEST_F(RoomDataTest, ServerAppDataIsAppliedInOrderAndVoiceActivationOnce) {
  JoinWithU2();
  Send(room_pdu::ROOM_DATA_INFO,
       RoomData("r1", {{"k", "1"}, {"voice_activated", "u2"}, {"k", "2"}}), 0);
  EXPECT_EQ((Lines{"appdata k=1", "appdata voice_activated=u2",
                   "appdata k=2"}),
            EventsNow());
  EXPECT_EQ("2", room_->getAppData("k"));
  EXPECT_FALSE(room_->getAudioImp()->ismonitorAudioLevel());
  listener_.Clear();
  Send(room_pdu::ROOM_DATA_INFO,
       RoomData("", {{"voice_activated", "u1"}, {"v", " spaced "}}), 0);
  EXPECT_EQ((Lines{"appdata voice_activated=u1", "appdata v= spaced "}),
            EventsNow());
  EXPECT_TRUE(room_->getAudioImp()->ismonitorAudioLevel());
  EXPECT_EQ(" spaced ", room_->getAppData("v"));
  // Another room's data changes nothing here.
  listener_.Clear();
  Send(room_pdu::ROOM_DATA_INFO, RoomData("r9", {{"k", "other"}}), 0);
  EXPECT_TRUE(EventsNow().empty());
  EXPECT_EQ("2", room_->getAppData("k"));
  room_->leave(0);
  EXPECT_EQ("", room_->getAppData("k"));
}

TEST_F(RoomDataTest, AKickOutNamesTheParticipantAndTheOwnNode) {
  JoinWithU2();
  ASSERT_EQ(0, room_->kickoutUser(7, " u2 "));
  const Lines calls = stream()->Calls();
  EXPECT_NE(calls.end(),
            std::find(calls.begin(), calls.end(), "sendPdu 2056 0 11 22"));
  room_pdu::UserIndiction indiction;
  ASSERT_TRUE(
      indiction.ParseFromString(SentPdus(room_pdu::USER_INDICTION).back()));
  EXPECT_EQ(11, indiction.operator_id());
  EXPECT_EQ(room_pdu::USER_MSG, indiction.type());
  room_pdu::UserMsg message;
  ASSERT_TRUE(message.ParseFromString(indiction.body()));
  EXPECT_EQ(11, message.node_id());
  EXPECT_EQ(room_pdu::kickoff, message.opt());
  EXPECT_EQ(7, message.reason());
  EXPECT_EQ(11, message.opt_node_id());
}

TEST_F(RoomDataTest, AnOutgoingInviteStatusIsReportedAndRenamesNothing) {
  JoinWithU2();
  room_pdu::OutgoingInviteStatusNotify notify;
  notify.set_type(room_pdu::OutgoingInviteType(1));
  notify.set_room_id("other-room");
  notify.set_sip_addr("sip:1@h");
  notify.set_status(3);
  notify.set_msg("ringing");
  Send(room_pdu::OUTGOING_INVITE_STATUS_NOTIFY, room_pdu::SerializeBody(notify));
  room_pdu::OutgoingInviteStatusNotify partial;
  partial.set_room_id("x");
  Send(room_pdu::OUTGOING_INVITE_STATUS_NOTIFY,
       partial.SerializePartialAsString());
  EXPECT_EQ((Lines{"outgoing 1 other-room sip:1@h 3 ringing"}), EventsNow());
  ASSERT_EQ(0, room_->updateAppData("k", "v"));
  room_pdu::RoomDataInfo sent;
  ASSERT_TRUE(sent.ParseFromString(SentPdus(room_pdu::ROOM_DATA_INFO).back()));
  EXPECT_EQ("r1", sent.room_id());
}

TEST_F(RoomDataTest, ListenersMayCallTheRoomWhileTheNextMessageWaits) {
  room_pdu::OutgoingInviteStatusNotify invite;
  invite.set_type(room_pdu::OutgoingInviteType(1));
  invite.set_room_id("r1");
  invite.set_sip_addr("sip:1@h");
  invite.set_status(3);
  invite.set_msg("ringing");
  const struct Case {
    const char* name;
    room_pdu::RoomPduType type;
    std::string body;
  } cases[] = {
      {"public data", room_pdu::PUBLIC_DATA, DataBody("a")},
      {"private data", room_pdu::PRIVATE_DATA, DataBody("a")},
      {"app data", room_pdu::ROOM_DATA_INFO, RoomData("r1", {{"k", "v"}})},
      {"outgoing invite", room_pdu::OUTGOING_INVITE_STATUS_NOTIFY,
       room_pdu::SerializeBody(invite)},
  };
  JoinWithU2();
  ReentrantRoomListener reentrant;
  room_->setListener(&reentrant);
  for (const Case& c : cases) {
    reentrant.Clear();
    bool returned = false;
    int sent = -1;
    reentrant.during = [&] {
      returned = CallWhileNextMessageWaits(
          c.type, c.body, 22, [&] { sent = room_->sendPublicData("x", 1); });
    };
    Send(c.type, c.body, 22);
    // The event, then the one of the message that waited.
    EXPECT_TRUE(rtcbase::testing::PumpMainThreadUntil([&] {
      return reentrant.events().size() >= 2;
    })) << c.name;
    JoinCaller();
    EXPECT_TRUE(returned) << c.name;
    EXPECT_EQ(0, sent) << c.name;
  }
}

TEST_F(RoomDataTest, EarlyCandidatesWaitForTheSessionForTenSecondsAtMost) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_WARNING);
  room_pdu::CandidateMsg1 candidate;
  candidate.set_candidate("candidate:1 1 udp 1 10.0.0.1 5000 typ host");
  candidate.set_sdp_mline_index(0);
  candidate.set_sdp_mid("audio");
  ASSERT_EQ(0, Join());
  OpenMainChannel();
  Send(room_pdu::CANDIDATE_MSG1, candidate.SerializePartialAsString());
  Advance(300);
  Reply(ReplyBody(0, room_pdu::p2pfree, 11));
  SyncWorker();
  Advance(100);
  const Lines calls = stream()->Calls();
  EXPECT_NE(calls.end(),
            std::find(calls.begin(), calls.end(),
                      "setRemoteICECandidate audio 0 " + candidate.candidate()));
  EXPECT_FALSE(log.Contains("candidate dropped"));
}

TEST_F(RoomDataTest, ACandidateWithoutSessionIsDroppedAfterTenSeconds) {
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_WARNING);
  ASSERT_EQ(0, Join());
  OpenMainChannel();
  Send(room_pdu::CANDIDATE_MSG1, std::string());
  for (int i = 0; i < 99; ++i)
    Advance(100);
  EXPECT_FALSE(log.Contains("candidate dropped, no stream session."));
  Advance(100);
  Advance(100);
  EXPECT_EQ(1u, log.Count("candidate dropped, no stream session."));
}

TEST_F(RoomDataTest, OptionsReadBackInBothFormsWithAndWithoutASession) {
  struct Case {
    int code;
    const char* text;
    const char* readBack;
  } cases[] = {
      {0, "true", "true"},  {1, "false", "false"}, {2, "TRUE", "false"},
      {3, " 5x", "5"},      {4, "-300", "-300"},   {5, "false", "false"},
      {6, "OPUS", "OPUS"},  {7, "true", "true"},   {8, "Front", "back"},
      {8, "front", "front"}, {9, "false", "false"}, {10, "", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(0, room_->setOption(c.code, c.text)) << c.code;
    EXPECT_EQ(c.readBack, room_->getOption(c.code)) << c.code << " " << c.text;
  }
  // Codes 0 and 1 are one flag.
  bool on = true;
  ASSERT_EQ(0, room_->setOption(0, &on));
  bool read = false;
  ASSERT_EQ(0, room_->getOption(1, &read));
  EXPECT_TRUE(read);
  // Without a session.
  EXPECT_EQ(0, room_->setOption(11, "Audio_Options"));
  EXPECT_EQ("", room_->getOption(11));
  EXPECT_EQ(1004, room_->getOption(11, &read));
  EXPECT_EQ(1015, room_->setOption(12, "4"));
  EXPECT_EQ(1015, room_->setOption(13, "true"));
  int32_t number = 0;
  EXPECT_EQ(1015, room_->getOption(12, &number));
  EXPECT_EQ(1004, room_->setOption(14, "x"));
  EXPECT_EQ(1004, room_->setOption(-1, &on));
  EXPECT_EQ("", room_->getOption(14));
  EXPECT_EQ(1008, room_->setOption(3, static_cast<void*>(nullptr)));
  EXPECT_EQ(1008, room_->getOption(3, nullptr));

  // With one: the session takes 5, 6, 11, 12 and 13, the live channels 3.
  room_->setOption(3, "2");
  JoinRoom();
  stream()->ClearCalls();
  EXPECT_EQ(0, room_->setOption(5, "true"));
  EXPECT_EQ(0, room_->setOption(6, "ISAC"));
  EXPECT_EQ(0, room_->setOption(11, "Audio_Options"));
  EXPECT_EQ(0, room_->setOption(11, "other"));
  EXPECT_EQ(0, room_->setOption(12, "42"));
  EXPECT_EQ(0, room_->setOption(13, "true"));
  EXPECT_EQ((Lines{"setAutoAudioSubscrib 1", "setAudioCodec ISAC",
                   "enableAudioOptions", "setOption 12 42", "setOption 13 1"}),
            stream()->Calls());
  EXPECT_EQ("42", room_->getOption(12));
  EXPECT_EQ("true", room_->getOption(13));
  EXPECT_EQ(0, room_->setOption(3, "7"));
  const Lines calls = main()->Calls();
  EXPECT_EQ("SetReconnectMaxTimes 7", calls.back());
}

TEST_F(RoomDataTest, DeviceIdsAreMadeFullOnlyWithoutTheOwnPrefix) {
  struct Case {
    const char* owner;
    const char* deviceId;
    const char* full;
  } cases[] = {{"u1", "u1_cam", "u1_cam"},   {"u1", "cam", "u1_cam"},
               {"u1", "u10_cam", "u1_u10_cam"}, {"u10", "u1_cam", "u10_u1_cam"},
               {"u1", "u1", "u1_u1"},       {"", "cam", "_cam"}};
  for (const Case& c : cases) {
    rtcbase::scoped_refptr<RoomImp> room =
        new rtcbase::RefCountedObject<RoomImp>(nullptr, "rd", c.owner);
    EXPECT_EQ(c.full, room->getFullDeviceId(c.deviceId))
        << c.owner << " " << c.deviceId;
  }
  DeviceIdCompatibilityManager* manager =
      room_->getDeviceIdCompatibilityManager();
  EXPECT_EQ(manager, room_->getDeviceIdCompatibilityManager());
  EXPECT_EQ("u2_cam", manager->toFullDeviceId("u2", "cam"));
  EXPECT_EQ("cam", manager->toCompatibleId("anyone", "u2_cam"));
  EXPECT_EQ("u2_mic", manager->toFullDeviceId("u2", "u2_mic"));
  EXPECT_EQ("u2_mic", manager->toCompatibleId("u2", "u2_mic"));
  EXPECT_EQ("u3_mic", manager->toCompatibleId("u3", "u3_mic"));
}

}  // namespace
}  // namespace rtcimp
