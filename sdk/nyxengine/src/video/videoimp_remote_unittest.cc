// The video module in a room with other participants: the camera messages
// the room delivers and the ones the module sends, subscribing to another
// participant's camera, switching, muting, the queries, commands to other
// participants' cameras, and the room's quality requests with their
// one-second debounce on the fake clock.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_engine_option.h"
#include "nyx_os/testing/outside_tool.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/room/testing/joined_room.h"
#include "src/video/testing/video_test_fixture.h"

namespace rtcimp {
namespace {

using testing::Lines;
using testing::RecordingVideoListener;
using testing::VideoTest;
using vexo::nyx::Camera;
using vexo::nyx::CameraCapability;
using vexo::nyx::PublishVideoOptions;

// The node number the fixture's own user u1 has in the room. The text checks below spell it out,
// as in "node_id: 11" and "operator_id: 11", so a change here has to be made in those strings too.
constexpr int kSelfNode = 11;
// Host's node. Besides node 0, the server, it is the one sender in these tests whose camera
// commands are carried out.
constexpr int kHostNode = 31;

std::string SchemaDir() {
  // Without NYX_FIXTURES_DIR the path is relative, so protoc finds the schema only when the test
  // runs from the directory that holds tests/ and sdk/. The two ".." steps undo "tests/fixtures";
  // a directory given in the variable has to lie equally deep.
  const char* fixtures = getenv("NYX_FIXTURES_DIR");
  return std::string(fixtures ? fixtures : "tests/fixtures") +
         "/../../sdk/nyxbase/src/pdu";
}

// The text form of a room message body, by the schema and protoc.
std::string Decode(const std::string& type, const std::string& body) {
  bool ok = false;
  const std::string text = testing::ProtocDecode(
      SchemaDir(), "room_cmd_2.1.0.proto", "room_pdu." + type, body, &ok);
  // A failed decode marks the test as failed but does not stop it. Whatever text came back is
  // still returned, so the caller's field checks run on it and print it. Callers first make sure
  // that protoc is there.
  EXPECT_TRUE(ok) << text;
  return text;
}

// What |command| prints for |input| on its standard input.
std::string RunOver(const std::string& command, const std::string& input) {
  // mkstemp needs the six X at the very end of the name and writes the real name over them, which
  // is why it gets a pointer into the string. From then on path names the file that was created.
  std::string path = ::testing::TempDir() + "video_tool_input_XXXXXX";
  const int fd = mkstemp(&path[0]);
  if (fd < 0)
    return "mkstemp failed";
  // A short write counts as a failure too. The command still runs in that case, but its output
  // then follows "write failed", so an exact comparison by the caller cannot pass by accident.
  const bool written = write(fd, input.data(), input.size()) ==
                       static_cast<ssize_t>(input.size());
  close(fd);
  std::string text = written ? "" : "write failed";
  // With 2>&1 the tool's error messages land in the returned text and show up in the failed
  // comparison. If popen itself fails, the text stays as it was, which is empty after a good
  // write.
  if (FILE* out = popen((command + " < " + path + " 2>&1").c_str(), "r")) {
    char buffer[256];
    // fread returns 0 at the end of the output, which ends the loop. Each round appends just the n
    // bytes read, as the buffer is not null-terminated.
    while (size_t n = fread(buffer, 1, sizeof(buffer), out))
      text.append(buffer, n);
    pclose(out);
  }
  // Removed after pclose, which waits for the command to end, so the shell has long opened its
  // input by then.
  unlink(path.c_str());
  return text;
}

// Works for each generated message type, so the builders below can end in the same call. The
// result is the bare body; Deliver wraps it in an envelope.
template <class M>
std::string Body(const M& message) {
  return room_pdu::SerializeBody(message);
}

// An ADD_WEBCAM_MSG body. The node in it is the camera's owner, independent of the sender given to
// Deliver, which is how the tests forge messages: AddWebcam(23, "fake") sent by node 22 claims a
// camera of u3. The camera type is fixed to back, so a reader of the type can be told from the
// default.
std::string AddWebcam(int node,
                      const std::string& id,
                      room_pdu::ResourceStatus status = room_pdu::init,
                      int level = 0,
                      const std::string& description = "") {
  room_pdu::AddWebcamMsg message;
  message.set_node_id(node);
  room_pdu::Webcam* webcam = message.mutable_webcam();
  webcam->set_id(id);
  webcam->set_name("Cam " + id);
  webcam->set_status(status);
  webcam->set_type(room_pdu::Video);
  webcam->set_level(level);
  webcam->set_description(description);
  webcam->set_ctype(room_pdu::back);
  return Body(message);
}

// An UPDATE_WEBCAM_MSG body whose other fields are chosen to be noticed if they were taken over.
// AddWebcam announces type back, while this says front and muted. The resource id names no camera,
// so an update that reaches its camera must have found it by the id inside webcam.
std::string UpdateWebcam(int node,
                         const std::string& id,
                         int level,
                         const std::string& description) {
  room_pdu::UpdateWebcamMsg message;
  message.set_node_id(node);
  message.set_resource_id("not-read");
  room_pdu::Webcam* webcam = message.mutable_webcam();
  webcam->set_id(id);
  webcam->set_name("Cam " + id);
  webcam->set_status(room_pdu::muted);
  webcam->set_type(room_pdu::Video);
  webcam->set_level(level);
  webcam->set_description(description);
  webcam->set_ctype(room_pdu::front);
  return Body(message);
}

// A REMOVE_WEBCAM_MSG body. Here the camera is named by resource_id, since the message has no
// webcam part filled in, and the id is the short one its owner announced, "cam" and not "u2_cam".
std::string RemoveWebcam(int node, const std::string& id) {
  room_pdu::RemoveWebcamMsg message;
  message.set_node_id(node);
  message.set_resource_id(id);
  return Body(message);
}

// A VIDEO_INDICTION body. Three parties are kept apart: the owner of the camera, the operator who
// claims to give the command, and the sending node, which is not in the body but passed to
// Deliver. The opt is an int so that tables can hold the enum values as plain numbers.
std::string Command(int opt,
                    const std::string& resourceId,
                    int owner,
                    int operatorId) {
  room_pdu::ResourceIndiction command;
  command.set_resource_id(resourceId);
  command.set_opt(static_cast<room_pdu::ResourceOpt>(opt));
  command.set_owner_id(owner);
  command.set_operator_id(operatorId);
  return Body(command);
}

// A MODIFY_RESOURCE_REQ body. The id is the request's own name and comes back in the reply, so a
// test can tell which of several requests was answered. The owner is fixed to this user's node.
std::string QualityRequest(const std::string& id,
                           const std::string& deviceId,
                           int level) {
  room_pdu::ModifyResourceReq request;
  request.set_id(id);
  request.mutable_info()->set_resource_id(deviceId);
  request.mutable_info()->set_owner_id(kSelfNode);
  request.set_video_level(level);
  return Body(request);
}

// Pairs the two lists by index: {main VP8, assist1 H.264} with {high, low} gives main at high and
// assist1 at low. There must be at least as many qualities as streams, since the index runs over
// streams and is not checked against the other list.
PublishVideoOptions Streams(
    std::vector<std::pair<vexo::nyx::StreamType, vexo::nyx::VideoCodec>>
        streams,
    std::vector<vexo::nyx::VideoQuality> qualities) {
  PublishVideoOptions options;
  for (size_t i = 0; i < streams.size(); ++i)
    options.setStreamOptions(streams[i].first, qualities[i],
                             streams[i].second);
  return options;
}

// "host" (node 31) hosts the room; u2 (node 22) and u3 (node 23) attend.
class RemoteVideoTest : public VideoTest {
 protected:
  // Runs before listener_ is destroyed and before the base fixture goes. The video module must let
  // go of the listener here, or it would keep a pointer to a dead member. The H.264 flag is set by
  // a free function and outlives the fixture, so it is turned off for the next test.
  ~RemoteVideoTest() override {
    if (room_)
      video()->setListener(nullptr);
    SetH264HardwareSupportedForTesting(false);
  }
  // Brings the room to the state most tests start from: u1 joined, host, u2 and u3 known, listener
  // set. The ASSERTs leave only this helper, not the test that calls it, so a failure here is
  // followed by failures there.
  void JoinWithOthers() {
    Joined();
    video()->setListener(&listener_);
    room_pdu::UserInfoMsg users;
    for (int node : {kHostNode, 22, 23}) {
      room_pdu::UserInfo* info = users.add_user();
      // Node 31 becomes "host"; the others get their name from the number, so 22 - 20 gives "u2"
      // and 23 - 20 gives "u3". Camera ids such as "u2_cam" rely on these names.
      info->set_user_id(node == kHostNode ? "host"
                                          : "u" + std::to_string(node - 20));
      info->set_user_name("name");
      info->set_role(node == kHostNode ? room_pdu::host : room_pdu::attendee);
      info->set_privileges(0);
      info->set_status(room_pdu::online);
      info->set_node_id(node);
    }
    Deliver(room_pdu::USER_INFO_MSG, Body(users), 0);
    // The later messages are matched to users by node number, so the user list must have been
    // taken in before a test sends one.
    ASSERT_TRUE(room_->getUserManagerImp()->hasUser("u3"));
    front_ = IdOf("Front");
    back_ = IdOf("Back");
    ASSERT_FALSE(front_.empty());
    // Empties the three records the tests compare against: listener events, session calls and sent
    // messages. Joining leaves entries in them, and the tests check for exact lists and for
    // emptiness.
    listener_.Await(0);
    session_->Take();
    Packets(-1);
  }
  // The src is the node the envelope names as sender, 0 for the server. Waiting for the work
  // thread before returning lets a test check the effects on the next line.
  void Deliver(room_pdu::RoomPduType type, const std::string& body, int src) {
    main()->Deliver(room_pdu::SerializeEnvelope(type, 0, src, 0, body));
    SyncWorker();
  }
  // The messages of |type| (any for -1) the room sent since the last call.
  std::vector<room_pdu::Packet> Packets(int type) {
    // Reads from seen_ to the end of everything sent so far and then moves seen_ to the end.
    // Messages of other types are passed over for good: after Packets(ADD_WEBCAM_MSG) a second
    // call with another type sees only what was sent in between. Entries that do not parse are
    // left out silently.
    const std::vector<std::string> sent = main()->Sent();
    std::vector<room_pdu::Packet> packets;
    for (size_t i = seen_; i < sent.size(); ++i) {
      room_pdu::Packet packet;
      if (room_pdu::ParseEnvelope(sent[i].data(), sent[i].size(), &packet) &&
          (type < 0 || packet.type() == type))
        packets.push_back(packet);
    }
    seen_ = sent.size();
    return packets;
  }
  // Another participant's camera, announced and publishing |options|.
  void AddRemote(const std::string& user,
                 const std::string& id,
                 const PublishVideoOptions& options = PublishVideoOptions()) {
    // Goes straight to the camera store and not through an ADD_WEBCAM_MSG, because the publish
    // options have to be set. The id is taken as it stands, so the session later sees
    // "u2/u2_cam/2", whereas a camera announced as "cam" by message is "u2/cam/2" there.
    Camera camera;
    camera.id = id;
    camera.name = id;
    camera.publishOptions = options;
    ASSERT_EQ(0, cameras()->AddUserCamera(user, camera));
  }
  // The session's name for one of u1's cameras. Expected session calls are built from it through
  // OwnKey, so they follow the key format by themselves.
  MediaId Own(const std::string& id) {
    return MediaId("u1", id, MediaId::kVideo);
  }
  std::string OwnKey(const std::string& id) { return testing::Key(Own(id)); }
  // The two bits of a user's status word that follow the cameras. As the tests below show, a ready
  // camera gives 0x20000000, a published one 0x30000000, and a user whose cameras are gone 0.
  uint32_t CameraBits(const std::string& userId) {
    return room_->getUserManagerImp()->getUser(userId).status.value() &
           0x30000000u;
  }

  RecordingVideoListener listener_;
  std::string front_;
  std::string back_;
  // How many entries of main()->Sent() Packets has already gone through.
  size_t seen_ = 0;
};

// --- the camera messages of the room

TEST_F(RemoteVideoTest, CameraMessagesChangeOnlyTheirSendersRecords) {
  // The steps build on each other and cannot be reordered: "cam" is added with level 2, raised to
  // 5 by its owner, left at 5 by the forged update that asks for 9, and removed last. "live" stays
  // in the room beside it in between.
  JoinWithOthers();
  // Set before the message arrives, so that the session already runs the stream when u2 announces
  // "live". The camera must then start as published, and without a status event.
  session_->SetPublished(MediaId("u2", "live", MediaId::kVideo), true, false);
  struct Step {
    const char* name;
    room_pdu::RoomPduType type;
    std::string body;
    int src;
    Lines events;
    std::function<void()> check;
  } steps[] = {
      {"add: ready whatever the owner says",
       room_pdu::ADD_WEBCAM_MSG,
       AddWebcam(22, "cam", room_pdu::published, 2, "desk"),
       22,
       {"status 1 u2_cam"},
       [&] {
         const Camera camera = cameras()->getCamera("u2_cam");
         EXPECT_EQ(vexo::nyx::ds_ready, camera.status);
         EXPECT_EQ(vexo::nyx::ct_back, camera.type);
         EXPECT_EQ(2, camera.level);
         EXPECT_EQ("desk", camera.description);
         EXPECT_EQ("Cam cam", camera.name);
         // At this point u2 has just this one camera, so the bits show ready, although the message
         // itself said published.
         EXPECT_EQ(0x20000000u, CameraBits("u2"));
       }},
      {"add of a stream the session runs: published, told by the stream",
       room_pdu::ADD_WEBCAM_MSG,
       AddWebcam(22, "live"),
       22,
       {},
       [&] {
         EXPECT_EQ(vexo::nyx::ds_published,
                   cameras()->getCamera("u2_live").status);
         // One published camera is enough to change the user's bits; "cam" is still only ready.
         EXPECT_EQ(0x30000000u, CameraBits("u2"));
       }},
      {"add of another's camera",
       room_pdu::ADD_WEBCAM_MSG,
       AddWebcam(23, "fake"),
       22,
       {},
       [&] { EXPECT_TRUE(cameras()->getCamera("u3_fake").id.empty()); }},
      {"add relayed by the server",
       room_pdu::ADD_WEBCAM_MSG,
       AddWebcam(23, "u3_c3"),
       0,
       {"status 1 u3_c3"},
       [&] { EXPECT_FALSE(cameras()->getCamera("u3_c3").id.empty()); }},
      {"update: one data event, only level and description taken",
       room_pdu::UPDATE_WEBCAM_MSG,
       UpdateWebcam(22, "cam", 5, "door"),
       22,
       {"data 5 door u2_cam"},
       [&] {
         const Camera camera = cameras()->getCamera("u2_cam");
         EXPECT_EQ(5, camera.level);
         EXPECT_EQ("door", camera.description);
         EXPECT_EQ(vexo::nyx::ds_ready, camera.status);
         EXPECT_EQ(vexo::nyx::ct_back, camera.type);
       }},
      {"update of another's camera",
       room_pdu::UPDATE_WEBCAM_MSG,
       UpdateWebcam(22, "cam", 9, "forged"),
       23,
       {},
       [&] { EXPECT_EQ(5, cameras()->getCamera("u2_cam").level); }},
      {"publish request: ignored",
       room_pdu::PUB_VIDEO_REQ,
       "\x08\x01",
       22,
       {},
       [] {}},
      {"quality reply: read only",
       room_pdu::MODIFY_RESOURCE_REP,
       [] {
         room_pdu::ModifyResourceRep reply;
         reply.set_id("q1");
         reply.set_result(0);
         return Body(reply);
       }(),
       0,
       {},
       [] {}},
      {"unknown type", room_pdu::RoomPduType(1099), "x", 22, {}, [] {}},
      {"remove of another's camera",
       room_pdu::REMOVE_WEBCAM_MSG,
       RemoveWebcam(22, "cam"),
       23,
       {},
       [&] { EXPECT_FALSE(cameras()->getCamera("u2_cam").id.empty()); }},
      {"remove while published: silent",
       room_pdu::REMOVE_WEBCAM_MSG,
       RemoveWebcam(22, "live"),
       22,
       {},
       [&] { EXPECT_TRUE(cameras()->getCamera("u2_live").id.empty()); }},
      {"remove",
       room_pdu::REMOVE_WEBCAM_MSG,
       RemoveWebcam(22, "cam"),
       22,
       {"status 0 u2_cam"},
       [&] {
         EXPECT_TRUE(cameras()->getCamera("u2_cam").id.empty());
         // With "live" removed in an earlier step, this was the last camera of u2, so both bits
         // must be gone.
         EXPECT_EQ(0u, CameraBits("u2"));
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Deliver(step.type, step.body, step.src);
    // The whole list is compared, so an event too many fails as well as a missing one. For the
    // refused and ignored messages the expected list is empty.
    EXPECT_EQ(step.events, listener_.Await(step.events.size()));
    step.check();
  }
  // Checked once for the whole run: none of the messages, the publish request and the quality
  // reply included, may lead to a session call or an answer to the room.
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_TRUE(Packets(-1).empty());
}

// Sends each of the eight commands from each of the six senders, 48 in all. A command counts when
// it comes from the server, or from the host's node with the host as operator. Neither half is
// enough for the host: node 31 naming operator 22 is refused, and so is node 22 naming operator
// 31.
TEST_F(RemoteVideoTest, CameraCommandsAreHonouredOnlyFromTheServerOrTheHost) {
  JoinWithOthers();
  AddRemote("u2", "u2_cam",
            Streams({{vexo::nyx::stream_main, vexo::nyx::codec_vp8}},
                    {vexo::nyx::quality_high}));
  // The commands that name front_ must end in a session call with this key. Those for "cam" with
  // owner 22 must end in u2's key instead.
  const std::string own = OwnKey(front_);
  struct Opt {
    int opt;
    std::string resource;
    int owner;
    std::string call;  // the session call it leads to; "" for none
  } opts[] = {
      {room_pdu::pub, front_, kSelfNode, "publishMedia " + own},
      {room_pdu::unpub, front_, kSelfNode, "unpublishMedia " + own},
      {room_pdu::sub, "cam", 22, "subscribeMedia u2/cam/2 stream 0 level 4"},
      {room_pdu::unsub, "cam", 22, "unsubscribeMedia u2/cam/2"},
      {room_pdu::mute, front_, kSelfNode, "muteMedia " + own + " 1"},
      {room_pdu::unmute, front_, kSelfNode, "muteMedia " + own + " 0"},
      {room_pdu::forbid, front_, kSelfNode, ""},
      {room_pdu::unforbid, front_, kSelfNode, ""},
  };
  struct Sender {
    const char* who;
    int src, operatorId;
    bool honoured;
  } senders[] = {
      {"server", 0, 0, true},
      {"host", kHostNode, kHostNode, true},
      {"host in another's name", kHostNode, 22, false},
      {"attendee", 22, 22, false},
      {"attendee naming the host", 22, kHostNode, false},
      {"unknown node", 99, 99, false},
  };
  for (const Sender& sender : senders) {
    for (const Opt& opt : opts) {
      SCOPED_TRACE(std::string(sender.who) + " opt " +
                   std::to_string(opt.opt));
      Deliver(room_pdu::VIDEO_INDICTION,
              Command(opt.opt, opt.resource, opt.owner, sender.operatorId),
              sender.src);
      const Lines calls = session_->Take();
      // Two reasons for silence share this branch: a sender who is not honoured, and forbid or
      // unforbid, which lead to no session call even from the server. The text after << is
      // evaluated only when the check fails, so front() is not reached on an empty list.
      if (!sender.honoured || opt.call.empty()) {
        EXPECT_TRUE(calls.empty()) << calls.front();
        continue;
      }
      ASSERT_EQ(1u, calls.size());
      // Only the beginning is compared, because a session call may carry more text after the part
      // the table gives, such as the options of a publication.
      EXPECT_EQ(opt.call, calls[0].substr(0, opt.call.size()));
    }
  }
  // Publishing is for own cameras only, whoever asks.
  Deliver(room_pdu::VIDEO_INDICTION, Command(room_pdu::pub, "u2_cam", 22, 0),
          0);
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_TRUE(Packets(-1).empty());
}

TEST_F(RemoteVideoTest, PluggedCamerasAreAnnouncedAndAPublishedOneUnpublished) {
  // The sent bodies are read through protoc and the schema file, so a wrong field number would
  // show up even if the generated classes agreed with each other.
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  JoinWithOthers();
  proxy_.PlugInCamera("Side", "{side}");
  proxy_.Flush();
  const std::string side = IdOf("Side");
  ASSERT_FALSE(side.empty());
  // The new camera is reported locally with status 1 and announced to the room with "status:
  // init".
  EXPECT_EQ(Lines{"status 1 " + side}, listener_.Await(1));
  std::vector<room_pdu::Packet> sent = Packets(room_pdu::ADD_WEBCAM_MSG);
  ASSERT_EQ(1u, sent.size());
  const std::string add = Decode("AddWebcamMsg", sent[0].body());
  for (const std::string& field :
       {std::string("node_id: 11"), "id: \"" + side + "\"",
        std::string("name: \"Side\""),
        std::string("status: init"), std::string("type: Video")})
    EXPECT_NE(std::string::npos, add.find(field)) << field << "\n" << add;

  // Unplugged while published: the unpublication first, then the removal
  // from the work thread; the status comes with the unpublication result.
  session_->SetPublished(Own(front_), true, false);
  proxy_.PlugOutCamera("{front}");
  proxy_.Flush();
  SyncWorker();
  // The session was only asked to unpublish. The fake session does not report a result here, which
  // is why the listener check further down expects no status event yet.
  EXPECT_EQ(Lines{"unpublishMedia " + OwnKey(front_)}, session_->Take());
  sent = Packets(room_pdu::REMOVE_WEBCAM_MSG);
  ASSERT_EQ(1u, sent.size());
  const std::string removed = Decode("RemoveWebcamMsg", sent[0].body());
  EXPECT_NE(std::string::npos, removed.find("resource_id: \"" + front_ + "\""))
      << removed;
  EXPECT_EQ(Lines{}, listener_.Await(0));

  // Unplugged while not published: gone at once.
  proxy_.PlugOutCamera("{side}");
  proxy_.Flush();
  SyncWorker();
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_EQ(Lines{"status 0 " + side}, listener_.Await(1));
  ASSERT_EQ(1u, Packets(room_pdu::REMOVE_WEBCAM_MSG).size());

  // Without a session nothing is announced.
  video()->SetStreamSession(nullptr);
  proxy_.PlugOutCamera("{back}");
  proxy_.PlugInCamera("Late", "{late}");
  proxy_.Flush();
  SyncWorker();
  EXPECT_TRUE(Packets(room_pdu::ADD_WEBCAM_MSG).empty());
  EXPECT_TRUE(Packets(room_pdu::REMOVE_WEBCAM_MSG).empty());
}

// --- subscription

TEST_F(RemoteVideoTest, SubscriptionsAreCheckedInOrder) {
  const std::string remote = "u2_cam";
  // Each call is made twice, before and after the join, and the pair of results shows which check
  // comes first. An empty id gives subscribe 1015 before the join and 1008 after it, so the room
  // is checked before the id. The quality change gives 1008 both times, so there the id comes
  // first.
  struct Case {
    const char* name;
    std::function<int(VideoImp*)> call;
    // The expected results before the join and after it. Nothing may be added to the room between
    // the two passes, or "u2_nothing" could turn into a known camera.
    int unjoined, joined;
  } cases[] = {
      {"subscribe empty id", [](VideoImp* v) { return v->subscribe(""); },
       1015, 1008},
      {"subscribe own camera",
       [](VideoImp* v) { return v->subscribe("u1_own"); }, 1015, 1011},
      {"subscribe unknown camera",
       [](VideoImp* v) { return v->subscribe("u2_nothing"); }, 1015, 1011},
      {"subscribe stream, own camera",
       [](VideoImp* v) { return v->subscribe("u1_own", vexo::nyx::stream_main); },
       1015, 1011},
      {"subscribe quality, unknown camera",
       [](VideoImp* v) {
         return v->subscribe("u3_x", vexo::nyx::quality_low);
       },
       1015, 1011},
      {"quality change, empty id",
       [](VideoImp* v) {
         return v->changeSubscribedVideoQuality("", vexo::nyx::quality_low);
       },
       1008, 1008},
      {"quality change, own camera",
       [](VideoImp* v) {
         return v->changeSubscribedVideoQuality("u1_own",
                                                vexo::nyx::quality_low);
       },
       1015, 0},
      {"unsubscribe empty id", [](VideoImp* v) { return v->unsubscribe(""); },
       1008, 1008},
      // Not held back by the room: the camera is looked up at once.
      {"unsubscribe unknown camera",
       [](VideoImp* v) { return v->unsubscribe("u2_nothing"); }, 1011, 1011},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.unjoined, c.call(video())) << c.name;
  JoinWithOthers();
  {
    // The capture lasts for this block only. The second half of the test opens another one, so its
    // log check cannot be satisfied by lines from here.
    rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
    for (const Case& c : cases)
      EXPECT_EQ(c.joined, c.call(video())) << c.name;
    for (const char* line :
         {"Not found camera device in remote camers list, it's my camera.",
          "Not found  camera by deviceId =u2_nothing",
          "Not found  camera device."})
      EXPECT_TRUE(log.Contains(line)) << line;
  }
  // Covers the quality change on an own camera as well: it returns 0 after the join but must not
  // reach the session.
  EXPECT_TRUE(session_->Take().empty());

  // A known camera without a session.
  AddRemote("u2", remote,
            Streams({{vexo::nyx::stream_main, vexo::nyx::codec_vp8}},
                    {vexo::nyx::quality_high}));
  // The camera is added first and the session taken away afterwards. The lookup then succeeds, so
  // the 1005 below can come only from the missing session and not from an unknown camera, which
  // would be 1011.
  video()->SetStreamSession(nullptr);
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(1005, video()->subscribe(remote));
  EXPECT_EQ(1005, video()->subscribe(remote, vexo::nyx::stream_main));
  EXPECT_EQ(1005, video()->subscribe(remote, vexo::nyx::quality_low));
  EXPECT_EQ(1005, video()->changeSubscribedVideoQuality(
                      remote, vexo::nyx::quality_low));
  EXPECT_EQ(1005, video()->unsubscribe(remote));
  EXPECT_TRUE(log.Contains("m_streamSession is null."));
}

TEST_F(RemoteVideoTest, TheStreamIsChosenByCodecQualityAndHardware) {
  JoinWithOthers();
  using vexo::nyx::codec_h264;
  using vexo::nyx::codec_h265;
  using vexo::nyx::codec_vp8;
  using vexo::nyx::codec_vp9;
  using vexo::nyx::quality_high;
  using vexo::nyx::quality_low;
  using vexo::nyx::quality_normal;
  using vexo::nyx::stream_assist1;
  using vexo::nyx::stream_assist2;
  using vexo::nyx::stream_main;
  // One choice per row: what the other side sends, whether H.264 hardware is there, the wanted
  // quality, and the expected stream number, 0 for main, 1 for assist1, 2 for assist2. For a plain
  // subscribe the level is 4 in each row; the wanted quality moves only the stream, so with main
  // high and assist1 low in VP8, 2 picks main and 1 picks assist1.
  struct Case {
    const char* name;
    PublishVideoOptions options;
    bool hardware;
    int32_t wanted;  // engine option 4
    std::function<int(VideoImp*, const std::string&)> call;
    const char* subscribed;  // "stream S level L"
  } cases[] = {
      {"main and assist1 in VP8, wanted 2: main",
       Streams({{stream_main, codec_vp8}, {stream_assist1, codec_vp8}},
               {quality_high, quality_low}),
       false, 2,
       [](VideoImp* v, const std::string& id) { return v->subscribe(id); },
       "stream 0 level 4"},
      {"main and assist1 in VP8, wanted 1: assist1",
       Streams({{stream_main, codec_vp8}, {stream_assist1, codec_vp8}},
               {quality_high, quality_low}),
       false, 1,
       [](VideoImp* v, const std::string& id) { return v->subscribe(id); },
       "stream 1 level 4"},
      {"H.264 main with hardware, wanted 4: main",
       Streams({{stream_main, codec_h264}, {stream_assist1, codec_vp8}},
               {quality_high, quality_low}),
       true, 4,
       [](VideoImp* v, const std::string& id) { return v->subscribe(id); },
       "stream 0 level 4"},
      {"H.264 main with hardware, wanted 1: assist1 in software",
       Streams({{stream_main, codec_h264}, {stream_assist1, codec_vp8}},
               {quality_high, quality_low}),
       true, 1,
       [](VideoImp* v, const std::string& id) { return v->subscribe(id); },
       "stream 1 level 4"},
      {"H.264 assist1 without hardware, wanted 4: main in software",
       Streams({{stream_main, codec_vp8}, {stream_assist1, codec_h264}},
               {quality_high, quality_low}),
       false, 4,
       [](VideoImp* v, const std::string& id) { return v->subscribe(id); },
       "stream 0 level 4"},
      {"H.264 assist1 with hardware, wanted 4: software main first",
       Streams({{stream_main, codec_vp8}, {stream_assist1, codec_h264}},
               {quality_high, quality_low}),
       true, 4,
       [](VideoImp* v, const std::string& id) { return v->subscribe(id); },
       "stream 0 level 4"},
      {"software main too low, wanted 4: the hardware one",
       Streams({{stream_main, codec_vp8}, {stream_assist1, codec_h264}},
               {quality_normal, quality_low}),
       true, 4,
       [](VideoImp* v, const std::string& id) { return v->subscribe(id); },
       "stream 1 level 4"},
      {"VP9 and H.265 only: main",
       Streams({{stream_main, codec_vp9}, {stream_assist1, codec_h265}},
               {quality_high, quality_low}),
       true, 1,
       [](VideoImp* v, const std::string& id) { return v->subscribe(id); },
       "stream 0 level 4"},
      {"a stream not sent is chosen again, still at quality 4",
       Streams({{stream_main, codec_vp8}, {stream_assist1, codec_vp8}},
               {quality_high, quality_low}),
       false, 1,
       [](VideoImp* v, const std::string& id) {
         // The camera sends no assist2, so the call falls back to the choice a plain subscribe
         // makes. With 1 wanted that is assist1, as in the second row.
         return v->subscribe(id, stream_assist2);
       },
       "stream 1 level 4"},
      {"the stream asked for when sent",
       Streams({{stream_main, codec_vp8}, {stream_assist2, codec_vp8}},
               {quality_high, quality_low}),
       false, 4,
       [](VideoImp* v, const std::string& id) {
         // assist2 is sent this time, so the explicit choice holds although main has the higher
         // quality and 4 is wanted.
         return v->subscribe(id, stream_assist2);
       },
       "stream 2 level 4"},
      {"a quality on main",
       Streams({{stream_main, codec_vp8}}, {quality_high}), false, 4,
       [](VideoImp* v, const std::string& id) {
         // The camera has a main stream, so the quality becomes the level on it: normal is 3, and
         // the stream stays 0.
         return v->subscribe(id, quality_normal);
       },
       "stream 0 level 3"},
      {"a quality on assist streams only: the chosen one at it",
       Streams({{stream_assist1, codec_vp8}, {stream_assist2, codec_vp8}},
               {quality_normal, quality_low}),
       false, 1,
       [](VideoImp* v, const std::string& id) {
         // There is no main stream to put the quality on, so one of the assist streams is chosen,
         // here assist2, which is sent at low, and the level is 2.
         return v->subscribe(id, quality_low);
       },
       "stream 2 level 2"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new camera per row, u2_c0, u2_c1 and so on, so the streams of an earlier row cannot take
    // part in the choice.
    const std::string id = "u2_c" + std::to_string(n++);
    AddRemote("u2", id, c.options);
    // The hardware flag and the wanted quality must both be in place before the call, because the
    // stream is chosen inside it.
    SetH264HardwareSupportedForTesting(c.hardware);
    // setOption takes the value through a pointer, so it needs a variable of its own; the row is
    // const.
    int32_t wanted = c.wanted;
    engine_.engine()->setOption(vexo::nyx::eo_video_subscribe_quality,
                                &wanted);
    EXPECT_EQ(0, c.call(video(), id));
    EXPECT_EQ(Lines{"subscribeMedia u2/" + id + "/2 " + c.subscribed},
              session_->Take());
  }
}

// The three qualities turn into levels 4, 3 and 2. The calls reach the session before they return,
// without the one-second wait that the room's quality requests have.
TEST_F(RemoteVideoTest, QualityChangesAndUnsubscriptionsGoToTheSession) {
  JoinWithOthers();
  AddRemote("u2", "u2_cam",
            Streams({{vexo::nyx::stream_main, vexo::nyx::codec_vp8}},
                    {vexo::nyx::quality_high}));
  struct Case {
    vexo::nyx::VideoQuality quality;
    int level;
  } cases[] = {{vexo::nyx::quality_high, 4},
               {vexo::nyx::quality_normal, 3},
               {vexo::nyx::quality_low, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, video()->changeSubscribedVideoQuality("u2_cam", c.quality));
    EXPECT_EQ(Lines{"changeSubscribedVideoQuality u2/u2_cam/2 level " +
                    std::to_string(c.level)},
              session_->Take());
  }
  EXPECT_EQ(0, video()->unsubscribe("u2_cam"));
  EXPECT_EQ(Lines{"unsubscribeMedia u2/u2_cam/2"}, session_->Take());
}

// --- switching, muting and queries

TEST_F(RemoteVideoTest, ASwitchSwapsTheStatusesAndMovesDefaultAndRecord) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("jq"), "jq");
  JoinWithOthers();
  ASSERT_FALSE(back_.empty());
  // The rest of the test moves everything from front_ to back_ and relies on front_ being the
  // default camera to begin with.
  ASSERT_EQ(front_, cameras()->getDefaultCamera().id);
  // The fake session runs no stream, so the published status is written into the camera record by
  // hand. A successful switch has to hand it on to the other camera.
  ASSERT_EQ(0, cameras()->UpdateLocalCameraStatus(front_,
                                                  vexo::nyx::ds_published));
  // Gives front_ a publish record with a number that is easy to recognise. After the switch 600000
  // must be found under back_.
  ASSERT_EQ(0, video()->setVideoBitrate(front_, 100000, 600000));
  session_->Take();

  // Switches that must fail before the session is asked. In the last row the type is the reason:
  // the fake cameras report no type, so ct_unknow is what the default camera already has, and the
  // answer is 1008 as for switching a camera to itself.
  struct Case {
    const char* name;
    std::function<int()> call;
    int result;
    Lines calls;
  } refused[] = {
      {"the same camera",
       [&] { return video()->switchLocalCamera(front_, front_); }, 1008, {}},
      {"empty from", [&] { return video()->switchLocalCamera("", back_); },
       1008, {}},
      {"unknown to",
       [&] { return video()->switchLocalCamera(front_, "u1_none"); }, 1011,
       {}},
      {"the type of the default camera",
       [&] { return video()->switchToLocalCamera(vexo::nyx::ct_unknow); },
       1008, {}},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(c.result, c.call()) << c.name;
    EXPECT_EQ(c.calls, session_->Take()) << c.name;
  }

  // The session refuses: nothing moves, the default camera included.
  session_->SetSwitchAnswer(1011);
  EXPECT_EQ(1011, video()->switchLocalCamera(front_, back_));
  EXPECT_EQ(Lines{"switchLocalMedia " + OwnKey(front_) + " " + OwnKey(back_)},
            session_->Take());
  // The default camera must not move ahead of the session's answer, or a refused switch would
  // leave the module pointing at a camera that sends nothing. The room must not be told either.
  EXPECT_EQ(front_, cameras()->getDefaultCamera().id);
  EXPECT_EQ(vexo::nyx::ds_published, cameras()->getCamera(front_).status);
  EXPECT_TRUE(Packets(-1).empty());

  session_->SetSwitchAnswer(0);
  EXPECT_EQ(0, video()->switchLocalCamera(front_, back_));
  session_->Take();
  // After the session agrees four things move together: front_ goes back to ready, back_ becomes
  // published, the default camera changes, and the publish record changes its key. front_ keeps no
  // record of its own.
  EXPECT_EQ(vexo::nyx::ds_ready, cameras()->getCamera(front_).status);
  EXPECT_EQ(vexo::nyx::ds_published, cameras()->getCamera(back_).status);
  EXPECT_EQ(back_, cameras()->getDefaultCamera().id);
  VideoImp::PublishInfo info;
  EXPECT_FALSE(video()->GetPublishInfo(front_, info));
  ASSERT_TRUE(video()->GetPublishInfo(back_, info));
  EXPECT_EQ(600000, info.maxBitrateBps);

  std::vector<room_pdu::Packet> sent = Packets(-1);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(room_pdu::USER_ACTION_EVENTS_REQ, sent[0].type());
  EXPECT_EQ(kSelfNode, sent[0].src());
  // Destination 0 is the server; the other participants are not addressed.
  EXPECT_EQ(0, sent[0].dst());
  room_pdu::UserActionEventsReq first;
  // Kept for the later comparison. The first id is not fixed by the test, only that the following
  // reports count on from it.
  ASSERT_TRUE(first.ParseFromString(sent[0].body()));
  // Without protoc this block alone is left out. The same fields are checked through the generated
  // class below, so the test still says something.
  if (nyx_os::test_tools::ToolForStep(
          nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc")) {
    const std::string text = Decode("UserActionEventsReq", sent[0].body());
    for (const std::string& field :
         {"id: " + std::to_string(first.id()), std::string("room_id: \"r1\""),
          std::string("user_id: \"u1\""), std::string("events: \"\"")})
      EXPECT_NE(std::string::npos, text.find(field)) << field << "\n" << text;
  }
  EXPECT_EQ("r1", first.room_id());
  EXPECT_EQ("u1", first.user_id());
  // The fake cameras have no type: an empty events text.
  EXPECT_EQ("", first.events());

  // Back again, then by type to a camera that tells its type: the reports
  // count on, and the text names the new camera's side.
  EXPECT_EQ(0, video()->switchLocalCamera(back_, front_));
  // Takes a copy of the record, gives it a type and stores it again under the same id, which
  // replaces the untyped one. Only then can a switch by type find back_.
  Camera typed = cameras()->GetCameraInternal(back_);
  typed.type = vexo::nyx::ct_back;
  ASSERT_EQ(0, cameras()->AddUserCamera("u1", typed));
  EXPECT_EQ(0, video()->switchToLocalCamera(vexo::nyx::ct_back));
  EXPECT_EQ(vexo::nyx::ct_back, video()->getCurrentCameraType());
  sent = Packets(room_pdu::USER_ACTION_EVENTS_REQ);
  ASSERT_EQ(2u, sent.size());
  room_pdu::UserActionEventsReq second, third;
  ASSERT_TRUE(second.ParseFromString(sent[0].body()));
  ASSERT_TRUE(third.ParseFromString(sent[1].body()));
  EXPECT_EQ(first.id() + 1, second.id());
  EXPECT_EQ(first.id() + 2, third.id());
  // The events text is JSON. jq -r prints the string without quotes and adds a newline, so
  // "back\n" means that camera_switch holds exactly "back".
  EXPECT_EQ("back\n", RunOver("jq -r .camera_switch", third.events()))
      << third.events();
  // Two switches were made since the record was last emptied, back_ to front_ and then by type to
  // back_. The last entry is the one made by type.
  EXPECT_EQ("switchLocalMedia " + OwnKey(front_) + " " + OwnKey(back_),
            session_->Take().back());
}

// Before the join the queries must give harmless answers, not fail: unknown type, false, width 0.
// The two list calls return 1015 instead, as an empty list alone could be mistaken for a room
// without cameras.
TEST_F(RemoteVideoTest, MutingAndTheQueriesAskTheSession) {
  EXPECT_EQ(vexo::nyx::ct_unknow, video()->getCurrentCameraType());
  EXPECT_FALSE(video()->isCameraPublished("u1_x"));
  EXPECT_EQ(0, video()->getRealCaptureCapability("u1_x").width);
  std::vector<Camera> list;
  EXPECT_EQ(1015, video()->getPublishedCameras(list));
  EXPECT_EQ(1015, video()->getSubscribedCameras(list));
  // Muting does not wait for the room.
  EXPECT_EQ(1008, video()->muteLocalCamera(""));
  EXPECT_EQ(1015, video()->muteLocalCamera("u1_x"));
  EXPECT_EQ(1015, video()->unmuteLocalCamera("u1_x"));
  JoinWithOthers();

  EXPECT_EQ(0, video()->muteLocalCamera(front_));
  EXPECT_EQ(0, video()->unmuteLocalCamera(front_));
  EXPECT_EQ((Lines{"muteMedia " + OwnKey(front_) + " 1",
                   "muteMedia " + OwnKey(front_) + " 0"}),
            session_->Take());
  // Muting goes to the session and leaves the camera record alone, so the status is still ready
  // after both calls.
  EXPECT_EQ(vexo::nyx::ds_ready, cameras()->getCamera(front_).status);

  session_->SetCaptured(CameraCapability(1280, 720, 25));
  EXPECT_EQ(1280, video()->getRealCaptureCapability(front_).width);
  // The fake session has a captured size to give, yet an unknown camera must still get the empty
  // one.
  EXPECT_EQ(0, video()->getRealCaptureCapability("u1_none").width);

  // Remote cameras by the owner and the id the owner announced.
  Deliver(room_pdu::ADD_WEBCAM_MSG, AddWebcam(22, "cam"), 22);
  Deliver(room_pdu::ADD_WEBCAM_MSG, AddWebcam(23, "u3_full"), 23);
  listener_.Await(2);
  // The module knows the camera as "u2_cam", but the session knows it by owner "u2" and the
  // announced id "cam". u3 announced the full "u3_full", so there both names are the same. The
  // queries below must find either form.
  const MediaId shortForm("u2", "cam", MediaId::kVideo);
  session_->SetPublished(shortForm, true, false);
  session_->SetPublished(Own(front_), true, false);
  // The third entry is a stream the session claims to have while the room has no such camera. The
  // list of subscribed cameras must leave it out.
  session_->SetSubscribed(
      {shortForm, MediaId("u3", "u3_full", MediaId::kVideo),
       MediaId("u3", "gone", MediaId::kVideo)});
  // The two tasks are alike but for state and kind, so a query that mixed up ongoing with waiting,
  // or sub with unsub, would give a wrong answer below.
  session_->SetTask("ongoing u2/cam/2 sub");
  session_->SetTask("wait u2/cam/2 unsub");
  EXPECT_TRUE(video()->isCameraPublished("u2_cam"));
  EXPECT_TRUE(video()->isCameraPublished(front_));
  EXPECT_FALSE(video()->isCameraPublished("u3_full"));
  EXPECT_FALSE(video()->isCameraPublished(""));
  EXPECT_TRUE(video()->isCameraSubscribed("u2_cam"));
  EXPECT_TRUE(video()->isCameraSubscribed("u3_full"));
  EXPECT_FALSE(video()->isCameraSubscribed(front_));
  EXPECT_TRUE(video()->isCameraOngoing("u2_cam", "sub"));
  EXPECT_FALSE(video()->isCameraOngoing("u2_cam", "unsub"));
  EXPECT_FALSE(video()->isCameraOngoing("u2_cam", "publish"));
  EXPECT_TRUE(video()->isCameraWait("u2_cam", "unsub"));
  EXPECT_FALSE(video()->isCameraWait("u2_cam", "sub"));

  // Appended to, published and muted records of everyone.
  ASSERT_EQ(0, cameras()->UpdateLocalCameraStatus(front_,
                                                  vexo::nyx::ds_published));
  ASSERT_EQ(0, cameras()->UpdateRemoteCameraStatus(
                   "u2", "u2_cam", vexo::nyx::ds_muted, false));
  // One empty entry is put in first to show that the call appends and does not clear. The expected
  // size is therefore 3: this entry, front_ as published and u2_cam as muted. u3_full is only
  // ready and is not counted.
  list.assign(1, Camera());
  EXPECT_EQ(0, video()->getPublishedCameras(list));
  ASSERT_EQ(3u, list.size());
  // Sorted before the comparison, since the order of this list is no part of the rule. The
  // subscribed cameras further down are compared in place.
  std::vector<std::string> ids{list[1].id, list[2].id};
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ((std::vector<std::string>{front_, "u2_cam"}), ids);
  list.assign(1, Camera());
  EXPECT_EQ(0, video()->getSubscribedCameras(list));
  ASSERT_EQ(3u, list.size());
  EXPECT_EQ("u2_cam", list[1].id);
  EXPECT_EQ("u3_full", list[2].id);

  // Without a session the yes-or-no queries turn false, the subscribed list is empty but the call
  // still succeeds, and muting gives 1015, the same as before the join.
  video()->SetStreamSession(nullptr);
  EXPECT_FALSE(video()->isCameraPublished("u2_cam"));
  EXPECT_FALSE(video()->isCameraOngoing("u2_cam", "sub"));
  list.clear();
  EXPECT_EQ(0, video()->getSubscribedCameras(list));
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(1015, video()->muteLocalCamera(front_));
}

TEST_F(RemoteVideoTest, CameraDataIsAnnouncedOnlyWhenItChanges) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  JoinWithOthers();
  EXPECT_EQ(1008, video()->updateCameraData("", 1, "x"));
  EXPECT_EQ(1011, video()->updateCameraData("u1_none", 1, "x"));
  // Level 0 and an empty description are what the camera already has, so the call succeeds without
  // sending a message.
  EXPECT_EQ(0, video()->updateCameraData(front_, 0, ""));
  EXPECT_TRUE(Packets(-1).empty());
  EXPECT_EQ(0, video()->updateCameraData(front_, 3, "window"));
  std::vector<room_pdu::Packet> sent = Packets(-1);
  ASSERT_EQ(1u, sent.size());
  EXPECT_EQ(room_pdu::UPDATE_WEBCAM_MSG, sent[0].type());
  const std::string text = Decode("UpdateWebcamMsg", sent[0].body());
  for (const std::string& field :
       {std::string("node_id: 11"), "resource_id: \"" + front_ + "\"",
        std::string("level: 3"), std::string("description: \"window\""),
        std::string("status: init"), std::string("type: Video")})
    EXPECT_NE(std::string::npos, text.find(field)) << field << "\n" << text;
  // The own record is updated by the call itself, without waiting for the room. The repeated call
  // below is compared with it and stays silent.
  EXPECT_EQ(3, cameras()->getCamera(front_).level);
  EXPECT_EQ(0, video()->updateCameraData(front_, 3, "window"));
  EXPECT_TRUE(Packets(-1).empty());
}

TEST_F(RemoteVideoTest, RemoteCommandsGoToTheOwnersNode) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  Camera remote;
  remote.id = "u2_cam";
  // Before the join both commands give 1015. After it an empty id gives 1008 and a camera the room
  // does not know gives 1011, and in none of these cases may a message go out.
  EXPECT_EQ(1015, video()->remotecmdPublishCamera(remote));
  EXPECT_EQ(1015, video()->remotecmdUnpublishCamera("u2_cam"));
  JoinWithOthers();
  EXPECT_EQ(1008, video()->remotecmdPublishCamera(Camera()));
  EXPECT_EQ(1008, video()->remotecmdUnpublishCamera(""));
  EXPECT_EQ(1011, video()->remotecmdPublishCamera(remote));
  EXPECT_EQ(1011, video()->remotecmdUnpublishCamera("u2_cam"));
  EXPECT_TRUE(Packets(-1).empty());

  Deliver(room_pdu::ADD_WEBCAM_MSG, AddWebcam(22, "cam"), 22);
  struct Case {
    const char* name;
    std::function<int()> call;
    const char* opt;
  } cases[] = {
      {"publish", [&] { return video()->remotecmdPublishCamera(remote); },
       "opt: pub"},
      {"unpublish",
       [&] { return video()->remotecmdUnpublishCamera("u2_cam"); },
       "opt: unpub"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(0, c.call());
    const std::vector<room_pdu::Packet> sent = Packets(-1);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(room_pdu::VIDEO_INDICTION, sent[0].type());
    EXPECT_EQ(kSelfNode, sent[0].src());
    // The command is addressed to the node of the camera's owner, 22 for u2, unlike the switch
    // reports, which go to 0.
    EXPECT_EQ(22, sent[0].dst());
    const std::string text = Decode("ResourceIndiction", sent[0].body());
    // The id as its owner announced it.
    for (const std::string& field :
         {std::string("resource_id: \"cam\""), std::string(c.opt),
          std::string("owner_id: 22"), std::string("operator_id: 11")})
      EXPECT_NE(std::string::npos, text.find(field)) << field << "\n" << text;
    // The text form lists only fields that are set, so a missing name means the command carries no
    // such field.
    EXPECT_EQ(std::string::npos, text.find("host_tocken")) << text;
  }

  // Without a session only the publish command goes out.
  video()->SetStreamSession(nullptr);
  EXPECT_EQ(1015, video()->remotecmdUnpublishCamera("u2_cam"));
  EXPECT_TRUE(Packets(-1).empty());
  EXPECT_EQ(0, video()->remotecmdPublishCamera(remote));
  EXPECT_EQ(1u, Packets(room_pdu::VIDEO_INDICTION).size());
}

// --- the room's quality requests

class QualityRequestTest : public RemoteVideoTest {
 protected:
  // Publishes the front camera at 1280x720x30 with 300 to 1500 kbit/s, as
  // the session's result records it.
  void Published() {
    JoinWithOthers();
    // The format goes into the record through a copy. The steps tested below are fractions of
    // these numbers, 1280x720x30 and 300000 to 1500000 bit/s, so changing them here changes the
    // expected values of the tests.
    Camera camera = cameras()->GetCameraInternal(front_);
    camera.publishOptions.setStreamOptions(
        vexo::nyx::stream_main, CameraCapability(1280, 720, 30),
        vexo::nyx::codec_vp8);
    ASSERT_EQ(0, cameras()->UpdateLocalCameraPublishQuality(
                     front_, camera.publishOptions));
    ASSERT_EQ(0, video()->setVideoBitrate(front_, 300000, 1500000));
    session_->SetPublished(Own(front_), true, false);
    // Called by hand because the fake session does not report results itself. From here on the
    // module treats front_ as published and takes quality requests for it.
    video()->onPublishVideoResult(0, "u1", front_);
    listener_.Await(3);
    session_->Take();
    Packets(-1);
  }
  void Request(const std::string& id, int level, const std::string& device) {
    Deliver(room_pdu::MODIFY_RESOURCE_REQ, QualityRequest(id, device, level),
            0);
  }
  // The first marker wakes the work thread, which queues the tasks then
  // due behind it; the second comes after them.
  void Advance(uint32_t ms) {
    clock_.AdvanceMs(ms);
    SyncWorker();
    SyncWorker();
  }
  // The replies sent since the last call, as "id result".
  Lines Replies() {
    // Goes through Packets, so it also passes over other messages sent since the last call. The
    // source and destination are checked on each reply: from this user's node to the server.
    Lines replies;
    for (const room_pdu::Packet& packet :
         Packets(room_pdu::MODIFY_RESOURCE_REP)) {
      room_pdu::ModifyResourceRep reply;
      EXPECT_TRUE(reply.ParseFromString(packet.body()));
      EXPECT_EQ(kSelfNode, packet.src());
      EXPECT_EQ(0, packet.dst());
      replies.push_back(reply.id() + " " + std::to_string(reply.result()));
    }
    return replies;
  }
  // The expected session call for front_, with the rates in bit/s.
  std::string Bitrate(int min, int max) {
    return "setVideoBitrate " + OwnKey(front_) + " " + std::to_string(min) +
           " " + std::to_string(max) + " 0";
  }
  // The expected session call for front_, with the size as width x height x frames a second, such
  // as 640x360x24.
  std::string Quality(const std::string& size) {
    return "changeVideoQuality " + OwnKey(front_) + " 0 " + size + " 0";
  }
};

// The second runs from the first request and is not restarted by later ones. "a" comes at 0 ms,
// "b" at 100 and "c" at 300; after 699 ms more it is 999 and nothing has happened, and at 1000 "c"
// is applied. "a" and "b" get no reply at all.
TEST_F(QualityRequestTest, OnlyTheLastRequestOfASecondIsAppliedAfterIt) {
  Published();
  Request("a", 3, front_);
  Advance(100);
  Request("b", 0, front_);
  Advance(200);
  Request("c", 3, front_);
  Advance(699);
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_TRUE(Replies().empty());
  Advance(1);
  EXPECT_EQ((Lines{Bitrate(100000, 500000), Quality("640x360x24")}),
            session_->Take());
  EXPECT_EQ(Lines{"c 0"}, Replies());

  // The next request waits its own second.
  Request("d", 5, front_);
  Advance(999);
  EXPECT_TRUE(Replies().empty());
  Advance(1);
  EXPECT_EQ((Lines{Bitrate(300000, 1500000), Quality("1280x720x30")}),
            session_->Take());
  EXPECT_EQ(Lines{"d 0"}, Replies());
}

TEST_F(QualityRequestTest, StepsScaleFromThePublishedFormat) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  Published();
  // The rows run in order, each starting from the step the one before left. The sizes are
  // fractions of the published format and not of the current step: level 3 gives 1280 / 2 = 640
  // and 300000 / 3 = 100000, level 0 gives 1280 / 4 = 320 and 300000 / 8 = 37500. A level within
  // the current step is answered with 0 but makes no session call.
  struct Case {
    const char* name;
    int level;
    Lines calls;
    const char* reply;
  } cases[] = {
      {"level 3: half size, a third of the rates",
       3,
       {Bitrate(100000, 500000), Quality("640x360x24")},
       "r 0"},
      {"the step it is at: nothing to do", 3, {}, "r 0"},
      {"level 0: quarter size, an eighth of the rates",
       0,
       {Bitrate(37500, 187500), Quality("320x180x24")},
       "r 0"},
      {"negative level: the same step", -2, {}, "r 0"},
      {"level 5: the published format again",
       5,
       {Bitrate(300000, 1500000), Quality("1280x720x30")},
       "r 0"},
      {"level 4: the same step", 4, {}, "r 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request("r", c.level, front_);
    Advance(1000);
    EXPECT_EQ(c.calls, session_->Take());
    // A reply is due even when nothing had to change, so the room is not left waiting.
    EXPECT_EQ(Lines{c.reply}, Replies());
  }
  // The reply as the schema reads it.
  Request("named", 0, front_);
  Advance(1000);
  const std::vector<room_pdu::Packet> sent = Packets(-1);
  ASSERT_EQ(1u, sent.size());
  const std::string text = Decode("ModifyResourceRep", sent[0].body());
  EXPECT_NE(std::string::npos, text.find("id: \"named\"")) << text;
  EXPECT_NE(std::string::npos, text.find("result: 0")) << text;
}

TEST_F(QualityRequestTest, ARefusedChangeKeepsTheStepAndItsBitRates) {
  Published();
  Request("a", 3, front_);
  Advance(1000);
  session_->Take();
  Replies();
  // Set after the first request went through, so the module stands at the half-size step when the
  // next change is refused.
  session_->SetQualityAnswer(1011);
  Request("b", 0, front_);
  Advance(1000);
  // The bit rates go out before the format. When the session refuses the format, the rates of the
  // step still in force, 100000 to 500000, are sent again, so that rates and picture size keep
  // matching. The reply passes on the session's code.
  EXPECT_EQ((Lines{Bitrate(37500, 187500), Quality("320x180x24"),
                   Bitrate(100000, 500000)}),
            session_->Take());
  EXPECT_EQ(Lines{"b 1011"}, Replies());
  VideoImp::PublishInfo info;
  ASSERT_TRUE(video()->GetPublishInfo(front_, info));
  EXPECT_EQ(vexo::nyx::quality_normal, info.quality);
  // The record keeps the rates set at publication, not those of the step. They are the base that
  // each later step is worked out from.
  EXPECT_EQ(1500000, info.maxBitrateBps);
}

TEST_F(QualityRequestTest, RequestsThatCannotBeAppliedAreAnswered) {
  Published();
  // The rows share one published camera and run from mild to drastic: the third one leaves it at
  // level 3, the fourth unpublishes it, the fifth takes the session away. Each request must still
  // be answered, with 1008 for an id that names no own camera and 1015 when nothing can be
  // changed.
  struct Case {
    const char* name;
    std::function<void()> before;
    std::string device;
    Lines calls;
    const char* reply;
  } cases[] = {
      {"unknown camera", [] {}, "u1_none", {}, "q 1008"},
      {"empty id", [] {}, "", {}, "q 1008"},
      {"a camera not published: the published one instead",
       [] {},
       back_,
       {Bitrate(100000, 500000), Quality("640x360x24")},
       "q 0"},
      {"a camera never published and nothing else published",
       [&] {
         // The module's record and the fake session's answer are both changed, since the row is
         // about a state in which neither of them knows a published camera.
         video()->onUnpublishVideoResult(0, "u1", front_);
         session_->SetPublished(Own(front_), false, false);
       },
       back_,
       {},
       "q 1015"},
      {"no session",
       [&] { video()->SetStreamSession(nullptr); },
       front_,
       {},
       "q 1015"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    Request("q", 3, c.device);
    Advance(1000);
    EXPECT_EQ(c.calls, session_->Take());
    EXPECT_EQ(Lines{c.reply}, Replies());
  }
}

// "a" arrives at 0 ms and would be due at 1000. Setting a listener at 500, even the same one,
// drops it without a reply. "b" arrives at 600, so nothing may happen at 1000 or at 1599, and at
// 1600 it is answered after a full second of its own.
TEST_F(QualityRequestTest, ANewListenerDropsTheWaitingRequest) {
  Published();
  Request("a", 3, front_);
  Advance(500);
  video()->setListener(&listener_);
  Advance(100);
  // Not taken by the dropped request's schedule, due at 1000 ms.
  Request("b", 3, front_);
  Advance(400);
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_TRUE(Replies().empty());
  Advance(599);
  EXPECT_TRUE(Replies().empty());
  Advance(1);
  EXPECT_EQ(Lines{"b 0"}, Replies());
}

// With front and back cameras: the default camera is the published one.
class FrontBackQualityRequestTest : public QualityRequestTest {
 protected:
  // The option is turned on before FreshRoom, so the room this test joins has it from the start.
  // setOption takes a pointer, hence the named bool.
  FrontBackQualityRequestTest() {
    bool on = true;
    engine_.engine()->setOption(vexo::nyx::eo_camera_front_back, &on);
    FreshRoom("r2");
  }
  // Turns the option off while the engine is still there; the base fixtures are destroyed after
  // this body.
  ~FrontBackQualityRequestTest() override {
    bool off = false;
    engine_.engine()->setOption(vexo::nyx::eo_camera_front_back, &off);
  }
};

TEST_F(FrontBackQualityRequestTest, TheDefaultCameraTakesRequestsAndFailedSwitchesKeepIt) {
  Published();
  ASSERT_TRUE(video()->isFrontBack());
  ASSERT_EQ(front_, cameras()->getDefaultCamera().id);
  // Named by the other camera, applied to the default one.
  Request("fb", 3, back_);
  Advance(1000);
  EXPECT_EQ((Lines{Bitrate(100000, 500000), Quality("640x360x24")}),
            session_->Take());
  EXPECT_EQ(Lines{"fb 0"}, Replies());

  // back_ needs a type before switchToLocalCamera can find it, since the fake cameras come without
  // one.
  Camera typed = cameras()->GetCameraInternal(back_);
  typed.type = vexo::nyx::ct_back;
  ASSERT_EQ(0, cameras()->AddUserCamera("u1", typed));
  // The same switch is tried twice, refused and then accepted. The refusal must leave the default
  // camera where it is and send no report, because in this mode the default camera is the one that
  // takes the requests.
  session_->SetSwitchAnswer(1011);
  EXPECT_EQ(1011, video()->switchToLocalCamera(vexo::nyx::ct_back));
  EXPECT_EQ(front_, cameras()->getDefaultCamera().id);
  EXPECT_TRUE(Packets(room_pdu::USER_ACTION_EVENTS_REQ).empty());
  session_->SetSwitchAnswer(0);
  EXPECT_EQ(0, video()->switchToLocalCamera(vexo::nyx::ct_back));
  EXPECT_EQ(back_, cameras()->getDefaultCamera().id);
  EXPECT_EQ(vexo::nyx::ct_back, video()->getCurrentCameraType());
}

// Adds nothing to the fixture; it gives the test a suite name of its own. The test calls Joined
// and not JoinWithOthers, so no other user is ever announced.
class AloneQualityRequestTest : public QualityRequestTest {};

TEST_F(AloneQualityRequestTest, AloneInTheRoomNoRequestIsAnswered) {
  Joined();
  // Asks for the id directly, as front_ is filled in by JoinWithOthers, which does not run here.
  Camera camera = cameras()->GetCameraInternal(IdOf("Front"));
  ASSERT_EQ(0u, room_->getUserManagerImp()->getParticipantsCount());
  Deliver(room_pdu::MODIFY_RESOURCE_REQ, QualityRequest("a", camera.id, 3), 0);
  // A full second passes, so a request that was merely waiting would have shown itself by now.
  // Being alone is the one case here without a reply; a request that cannot be applied among
  // others is answered with 1008 or 1015.
  Advance(1000);
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_TRUE(Packets(room_pdu::MODIFY_RESOURCE_REP).empty());
}

}  // namespace
}  // namespace rtcimp
