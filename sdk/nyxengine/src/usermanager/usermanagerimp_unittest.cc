// The participants of a joined room: announcements, leaves, who may eject
// whom, renames, status bits and the re-join reconciliation.

#include "src/usermanager/usermanagerimp.h"

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/audio/audiodeviceimp.h"
#include "src/audio/audioimp.h"
#include "src/nyxbase/testing/sdk_fake_clock.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/testing/room_fixture.h"
#include "src/video/cameradeviceimp.h"
#include "src/video/videoimp.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;

// Keeps each notification as one text line, so a case can compare what was told and in which order
// with a plain list. The two leave overloads stay apart by their form: with a reason the line is
// "leave 7 b", without one "leave b".
class RecordingUserListener : public vexo::nyx::IMUserManager::IListener {
 public:
  void onUserJoinNotify(const vexo::nyx::User& user) override {
    Add("join " + user.userId);
  }
  void onUserLeaveNotify(int reason, const vexo::nyx::User& user) override {
    Add("leave " + std::to_string(reason) + " " + user.userId);
  }
  void onUserLeaveNotify(const vexo::nyx::User& user) override {
    Add("leave " + user.userId);
  }
  void onUserUpdateNotify(const vexo::nyx::User& user) override {
    Add("update " + user.userId + " " + user.userName);
  }
  void onUserStatusNotify(vexo::nyx::UserStatus status,
                          const std::string& fromUserId) override {
    // Eight hex digits and the terminator need 9 of the 16 bytes. The fixed width keeps leading
    // zeros, so a cleared status reads "00000000" in the expected lines.
    char text[16];
    snprintf(text, sizeof(text), "%08x", status.value());
    Add("status " + fromUserId + " " + text);
  }
  void onUserDataNotify(const std::string& userData,
                        const std::string& fromUserId) override {
    Add("data " + fromUserId + " " + userData);
  }
  // Returns a copy taken under the lock, so a comparison is not disturbed by a notification that
  // arrives meanwhile.
  Lines events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }

 private:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(line);
  }
  std::mutex mutex_;
  Lines events_;
};

// One participant of an announcement. With webcam set, a single camera is announced too, which is
// what gives the participant the camera bit 0x20000000 in its status.
struct Announced {
  const char* userId;
  int32_t nodeId;
  room_pdu::UserRole role;
  bool webcam;
};

// Builds the body of a participant list. Names derive from the ids, so "a" is called "name-a", and
// the camera id "a_cam" already carries its owner's id in front.
std::string UserInfoBody(const std::vector<Announced>& users) {
  room_pdu::UserInfoMsg message;
  for (const Announced& a : users) {
    room_pdu::UserInfo* info = message.add_user();
    info->set_user_id(a.userId);
    info->set_user_name(std::string("name-") + a.userId);
    info->set_role(a.role);
    info->set_privileges(0);
    info->set_status(room_pdu::online);
    info->set_node_id(a.nodeId);
    if (a.webcam) {
      room_pdu::Webcam* cam = info->add_webcams();
      cam->set_id(std::string(a.userId) + "_cam");
      cam->set_status(room_pdu::ResourceStatus(1));
      cam->set_type(room_pdu::SessionType(3));
    }
  }
  return room_pdu::SerializeBody(message);
}

std::string UserMsgBody(int32_t nodeId, room_pdu::UserMsgOpt opt, int reason) {
  room_pdu::UserMsg message;
  message.set_node_id(nodeId);
  message.set_opt(opt);
  message.set_reason(reason);
  return room_pdu::SerializeBody(message);
}

// Runs against a joined room whose own user is "u1" at node 11, the node id given in the join
// reply. The table cases join and leave once per row on the same fixture, so JoinRoom and
// TearDownCase must leave nothing behind that the next row would count.
class UserManagerTest : public testing::RoomFixture {
 protected:
  void JoinRoom() {
    // The room listener keeps its events from row to row, as TearDownCase clears only users_. The
    // wait is therefore for one event more than before, not for a fixed number.
    const size_t before = listener_.events().size();
    ASSERT_EQ(0, Join());
    OpenMainChannel();
    Reply(ReplyBody(0, room_pdu::p2pfree, 11));
    ASSERT_TRUE(PumpUntilEvents(before + 1));
    users()->setListener(&users_);
  }
  // Leaves, so that the next case joins afresh.
  void TearDownCase() {
    room_->leave(0);
    // The condition is never true, so this pumps for the whole 20 ms. Late notifications of the
    // leave land in users_ before it is cleared, not in the next row.
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 20);
    users_.Clear();
  }
  UserManagerImp* users() { return room_->getUserManagerImp(); }
  // The envelope's source node decides who is speaking: the default 0 is the server, 21 and 22 are
  // the participants that AnnounceAB adds.
  void Send(room_pdu::RoomPduType type, const std::string& body, int src = 0) {
    main()->Deliver(room_pdu::SerializeEnvelope(type, 0, src, 0, body));
  }
  // Node 21 is the host "a" with a camera, node 22 the attendee "b" without one. Sent to a joined
  // room this gives the lines "join a" and "join b", which the later expectations include or
  // strip.
  void AnnounceAB() {
    Send(room_pdu::USER_INFO_MSG,
         UserInfoBody({{"a", 21, room_pdu::host, true},
                       {"b", 22, room_pdu::attendee, false}}));
  }
  // Pumps for the full 50 ms before reading, so that a notification that should not come has had
  // time to show up. The result holds every line since the last Clear, not just the new ones.
  Lines UserEventsAfterQuiet() {
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 50);
    return users_.events();
  }

  RecordingUserListener users_;
};

// Participants announced before the join reply are counted but give no join line; those announced
// after it do. A second announcement of a known participant is an update that replaces the stored
// record, status bits included.
TEST_F(UserManagerTest, AnnouncementsReportJoinsOnlyOnceJoined) {
  ASSERT_EQ(0, Join());
  OpenMainChannel();
  users()->setListener(&users_);
  AnnounceAB();  // while joining: kept silently
  EXPECT_EQ(2u, users()->getParticipantsCount());
  Reply(ReplyBody(0, room_pdu::p2pfree, 11));
  Send(room_pdu::USER_INFO_MSG,
       UserInfoBody({{"c", 23, room_pdu::attendee, false},
                     {"d", 24, room_pdu::attendee, false}}));
  EXPECT_EQ((Lines{"join c", "join d"}), UserEventsAfterQuiet());
  EXPECT_EQ(4u, users()->getParticipantsCount());
  // Only the announced camera sets a bit here: "a" has a camera, which is neither on nor joined by
  // a microphone, so just 0x20000000 is set.
  EXPECT_EQ(0x20000000u, users()->getUser("a").status.value());
  EXPECT_EQ("b", users()->getUserId(22));
  // Announced again: an update, and the record is replaced whole.
  users()->UpdateUserCameraStatus("a", vexo::nyx::UserStatus(0x30000000u));
  Send(room_pdu::USER_INFO_MSG,
       UserInfoBody({{"a", 21, room_pdu::host, false}}));
  EXPECT_EQ((Lines{"join c", "join d", "status a 30000000", "update a name-a"}),
            UserEventsAfterQuiet());
  // The second announcement lists no camera, so the 0x30000000 set just before is gone along with
  // the old record.
  EXPECT_EQ(0u, users()->getUser("a").status.value());
  // Asks for 5 participants from index 1 while 4 are known, so the count comes back as 3. The
  // results are appended: the one element already in the vector stays in front, and b, c and d
  // follow at indexes 1 to 3 in order of user id.
  unsigned count = 5;
  std::vector<vexo::nyx::User> out(1);
  EXPECT_EQ(0, users()->getParticipants(1, count, out));
  EXPECT_EQ(3u, count);
  ASSERT_EQ(4u, out.size());
  EXPECT_EQ("b", out[1].userId);
  EXPECT_EQ("d", out[3].userId);
}

// The own user may appear in a list from the server. It takes the new name and is reported as an
// update, but is neither joined nor counted as a participant.
TEST_F(UserManagerTest, TheOwnEntryInAListRenamesOnly) {
  JoinRoom();
  Send(room_pdu::USER_INFO_MSG,
       UserInfoBody({{"u1", 11, room_pdu::attendee, false}}));
  EXPECT_EQ((Lines{"update u1 name-u1"}), UserEventsAfterQuiet());
  EXPECT_EQ(0u, users()->getParticipantsCount());
  EXPECT_EQ("name-u1", users()->getSelfUser().userName);
}

// A participant's announced cameras and microphones are what the video and
// audio modules list for that participant, with the statuses and camera types
// the room protocol names turned into the SDK's, and short ids made full.
TEST_F(UserManagerTest, AnnouncedDevicesReachTheDeviceLists) {
  JoinRoom();
  room_pdu::UserInfoMsg message;
  room_pdu::UserInfo* info = message.add_user();
  info->set_user_id("a");
  info->set_user_name("name-a");
  info->set_role(room_pdu::attendee);
  info->set_privileges(0);
  info->set_status(room_pdu::online);
  info->set_node_id(21);
  struct DeviceCase {
    const char* id;
    room_pdu::ResourceStatus status;
    room_pdu::CameraType type;
    const char* fullId;
    int sdkStatus;
    int sdkType;
  };
  // Each row pairs what is announced with what must be listed. The ids come both short and full:
  // "cam1" of user "a" becomes "a_cam1", while "a_cam2" must not get a second prefix. Two protocol
  // statuses, published and subed, end in the same SDK status 2.
  const DeviceCase cams[] = {
      {"cam1", room_pdu::published, room_pdu::front, "a_cam1", 2, 1},
      {"a_cam2", room_pdu::forbided, room_pdu::back, "a_cam2", 3, 2},
      {"cam3", room_pdu::init, room_pdu::unknown, "a_cam3", 1, 0},
      {"cam4", room_pdu::subed, room_pdu::unknown, "a_cam4", 2, 0},
  };
  for (const DeviceCase& c : cams) {
    room_pdu::Webcam* cam = info->add_webcams();
    cam->set_id(c.id);
    cam->set_name(std::string("name-") + c.id);
    cam->set_status(c.status);
    cam->set_type(room_pdu::SessionType(3));
    cam->set_ctype(c.type);
    cam->set_level(7);
    cam->set_description("desc");
  }
  const DeviceCase mics[] = {
      {"mic1", room_pdu::muted, room_pdu::unknown, "a_mic1", 3, 0},
      {"a_mic2", room_pdu::init, room_pdu::unknown, "a_mic2", 1, 0},
  };
  for (const DeviceCase& c : mics) {
    room_pdu::Speaker* mic = info->add_speakers();
    mic->set_id(c.id);
    mic->set_name(std::string("name-") + c.id);
    mic->set_status(c.status);
    mic->set_type(room_pdu::SessionType(2));
  }
  Send(room_pdu::USER_INFO_MSG, room_pdu::SerializeBody(message));
  // A microphone (0x80000000) and a camera (0x20000000) are present, which makes 0xA0000000. The
  // on bits stay clear although one camera is announced as published.
  EXPECT_EQ(0xA0000000u, users()->getUser("a").status.value());

  std::vector<vexo::nyx::Camera> cameras;
  ASSERT_EQ(0, room_->getVideoImp()->getCameraDevice()->getRemoteCameras(
                   "a", cameras));
  ASSERT_EQ(4u, cameras.size());
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(cams[i].id);
    EXPECT_EQ(cams[i].fullId, cameras[i].id);
    EXPECT_EQ(std::string("name-") + cams[i].id, cameras[i].name);
    EXPECT_EQ(cams[i].sdkStatus, static_cast<int>(cameras[i].status));
    EXPECT_EQ(cams[i].sdkType, static_cast<int>(cameras[i].type));
    EXPECT_EQ(7, cameras[i].level);
    EXPECT_EQ("desc", cameras[i].description);
  }
  AudioDeviceImp* audio = room_->getAudioImp()->getAudioDeviceImp();
  ASSERT_EQ(2, audio->GetRemoteMicrophoneCount("a"));
  for (unsigned i = 0; i < 2; ++i) {
    SCOPED_TRACE(mics[i].id);
    const vexo::nyx::Microphone mic = audio->GetRemoteMicrophone("a", i);
    EXPECT_EQ(mics[i].fullId, mic.id);
    EXPECT_EQ(std::string("name-") + mics[i].id, mic.name);
    EXPECT_EQ(mics[i].sdkStatus, static_cast<int>(mic.status));
  }
  // One status for the participant's microphones: the first not ready one.
  EXPECT_EQ(3, static_cast<int>(room_->getAudioImp()->getRemoteMicrophoneStatus("a")));

  // Announced again with a changed name: updated in place, not listed twice.
  info->mutable_webcams(0)->set_name("renamed");
  info->mutable_speakers(0)->set_name("renamed");
  Send(room_pdu::USER_INFO_MSG, room_pdu::SerializeBody(message));
  // The lookup appends to the vector, so without this the four cameras read earlier would still be
  // in front and the count would be 8.
  cameras.clear();
  ASSERT_EQ(0, room_->getVideoImp()->getCameraDevice()->getRemoteCameras(
                   "a", cameras));
  ASSERT_EQ(4u, cameras.size());
  EXPECT_EQ("renamed", cameras[0].name);
  ASSERT_EQ(2, audio->GetRemoteMicrophoneCount("a"));
  EXPECT_EQ("renamed", audio->GetRemoteMicrophone("a", 0).name);
}

// A direct user message is honoured from the server or, for a leave, from the node itself. Even
// the host "a" can remove neither "b" nor the own user this way, and a server_kickoff for another
// node changes nothing.
TEST_F(UserManagerTest, LeavesAndEjectionsAreHonouredOnlyFromThoseGrantedThem) {
  struct Case {
    const char* name;
    int src;
    int32_t nodeId;
    room_pdu::UserMsgOpt opt;
    Lines userEvents;
    bool roomLeft;
  };
  const Case cases[] = {
      {"server removes b",
       0,
       22,
       room_pdu::kickoff,
       {"status b 00000000", "leave b", "leave 7 b"},
       false},
      {"b leaves itself",
       22,
       22,
       room_pdu::leave,
       {"status b 00000000", "leave b", "leave 7 b"},
       false},
      {"a cannot remove b", 21, 22, room_pdu::kickoff, {}, false},
      {"server kick-off of another node",
       0,
       22,
       room_pdu::server_kickoff,
       {},
       false},
      {"a cannot eject us", 21, 11, room_pdu::kickoff, {}, false},
      {"the server ejects us", 0, 11, room_pdu::server_kickoff, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoinRoom();
    AnnounceAB();
    Send(room_pdu::USER_MSG, UserMsgBody(c.nodeId, c.opt, 7), c.src);
    SyncWorker();
    // Counted before the quiet pump below, because that pump may already deliver the room's leave
    // event. Counted after it, the wait for one more event would fail.
    const size_t before = listener_.events().size();
    // The first two lines are "join a" and "join b" from AnnounceAB. The min keeps the erase
    // within bounds when fewer arrived, so the comparison fails instead of the iterator running
    // past the end.
    Lines events = UserEventsAfterQuiet();
    events.erase(events.begin(),
                 events.begin() + std::min<size_t>(2, events.size()));
    EXPECT_EQ(c.userEvents, events);
    if (c.roomLeft) {
      ASSERT_TRUE(PumpUntilEvents(before + 1));
      EXPECT_EQ("leave 7 ", listener_.events().back());
      EXPECT_EQ(RoomImp::cs_leave, room_->clientState());
    } else {
      EXPECT_EQ(RoomImp::cs_joinComplete, room_->clientState());
    }
    TearDownCase();
  }
}

// The indication wraps a user message about the own node 11. The room is left only when the sender
// is the server, or a host that names itself as operator, and the wrapped message is a kick-off. A
// participant operator's user id ends the leave event, as in "leave 9 a"; for the server that
// place is empty.
TEST_F(UserManagerTest, KickOutIndicationsComeFromTheServerOrAHostInItsName) {
  struct Case {
    const char* name;
    int src;
    int32_t operatorId;
    room_pdu::RoomPduType innerType;
    room_pdu::UserMsgOpt innerOpt;
    const char* leave;  // the room's leave event, or null
  };
  const Case cases[] = {
      {"server", 0, 0, room_pdu::USER_MSG, room_pdu::kickoff, "leave 9 "},
      {"host in its name", 21, 21, room_pdu::USER_MSG, room_pdu::kickoff,
       "leave 9 a"},
      {"host naming another operator", 21, 22, room_pdu::USER_MSG,
       room_pdu::kickoff, nullptr},
      {"attendee", 22, 22, room_pdu::USER_MSG, room_pdu::kickoff, nullptr},
      {"unknown node", 40, 40, room_pdu::USER_MSG, room_pdu::kickoff, nullptr},
      {"not a kick-off", 0, 0, room_pdu::USER_MSG, room_pdu::leave, nullptr},
      {"not a user message", 0, 0, room_pdu::PUBLIC_DATA, room_pdu::kickoff,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JoinRoom();
    AnnounceAB();
    room_pdu::UserIndiction indiction;
    indiction.set_operator_id(c.operatorId);
    indiction.set_type(c.innerType);
    indiction.set_body(UserMsgBody(11, c.innerOpt, 9));
    const size_t before = listener_.events().size();
    Send(room_pdu::USER_INDICTION, room_pdu::SerializeBody(indiction), c.src);
    SyncWorker();
    if (c.leave) {
      ASSERT_TRUE(PumpUntilEvents(before + 1));
      EXPECT_EQ(c.leave, listener_.events().back());
      EXPECT_EQ(RoomImp::cs_leave, room_->clientState());
      // The acknowledgement of a participant's kick-out.
      if (c.src != 0) {
        const Lines calls =
            manager_->session(StreamSessionManager::SST_P2P)->Calls();
        EXPECT_NE(calls.end(),
                  std::find(calls.begin(), calls.end(), "sendPdu 2052 0 11 0"));
      }
    } else {
      EXPECT_EQ(before, EventsAfterQuiet().size());
      EXPECT_EQ(RoomImp::cs_joinComplete, room_->clientState());
    }
    TearDownCase();
  }
}

// Each update may change only its own device's bits and is reported only if the stored value
// changes. The microphone gives c0000000; the camera update 40000000 holds no camera bit and gives
// no line; the screen adds 02000000 for c2000000, and the camera 10000000 for d2000000.
TEST_F(UserManagerTest, StatusUpdatesTouchOnlyTheirOwnBits) {
  JoinRoom();
  AnnounceAB();
  users()->UpdateUserMicrophoneStatus("b", vexo::nyx::UserStatus(0xC0000000u));
  // Camera bits as stored (none), with a microphone bit that is not its own.
  users()->UpdateUserCameraStatus("b", vexo::nyx::UserStatus(0x40000000u));
  users()->UpdateUserScreenStatus("b", vexo::nyx::UserStatus(0x02000000u));
  users()->UpdateUserCameraStatus("b", vexo::nyx::UserStatus(0x10000000u));
  EXPECT_EQ((Lines{"join a", "join b", "status b c0000000", "status b c2000000",
                   "status b d2000000"}),
            UserEventsAfterQuiet());
}

// The first wait would end at 30000 ms. Restarted at 20000 ms it ends at 50000 ms, so at 49999 ms
// "b" is still not reported, and one millisecond later it is gone with reason 812.
TEST_F(UserManagerTest, ParticipantsNotAnnouncedAgainWithinTheWaitAreGone) {
  JoinRoom();
  AnnounceAB();
  users()->StartRejoinReconciliation(30000);
  clock_.AdvanceMs(20000);
  SyncWorker();
  users()->StartRejoinReconciliation(30000);  // restarts the wait
  Send(room_pdu::USER_INFO_MSG,
       UserInfoBody({{"a", 21, room_pdu::host, false}}));
  clock_.AdvanceMs(29999);
  SyncWorker();
  const Lines quiet = UserEventsAfterQuiet();
  // Being announced again saves "a" and is told as an update, not as a second join.
  EXPECT_EQ((Lines{"join a", "join b", "update a name-a"}), quiet);
  // Announced again within the wait: its earlier status is kept.
  EXPECT_EQ(0x20000000u, users()->getUser("a").status.value());
  clock_.AdvanceMs(1);
  SyncWorker();
  EXPECT_EQ((Lines{"join a", "join b", "update a name-a", "status b 00000000",
                   "leave b", "leave 812 b"}),
            UserEventsAfterQuiet());
  EXPECT_FALSE(users()->hasUser("b"));
  EXPECT_TRUE(users()->hasUser("a"));
}

}  // namespace
}  // namespace rtcimp
