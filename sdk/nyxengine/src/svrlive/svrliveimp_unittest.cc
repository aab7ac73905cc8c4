/*
 * Tests the server live module through a joined room, reading what it sends and feeding it made-up
 * server answers. A call on live() goes out as a frame on the main channel, which Requests()
 * unwraps into outer packet, 7003 wrapper and inner packet. Answer() goes the other way, putting a
 * reply inside a 7004 and sending it into the room. Callbacks are queued for the main thread, so a
 * test must pump that thread before it looks at the recorded events. Setting the listener restarts
 * request numbers at 1, which is why tests can expect exact ids after JoinWithListener().
 */
#include "src/svrlive/svrliveimp.h"

#include <stdlib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_svrlive.h"
#include "nyx_os/testing/outside_tool.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/testing/joined_room.h"
#include "src/svrlive/testing/svrlive_reply_fuzz.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using vexo::nyx::IMStreamExporter;
using vexo::nyx::IMSvrLive;
using vexo::nyx::LiveInfo;

// Turns each callback into one line of text, so a test can compare a whole sequence of callbacks,
// order included, with a single list.
class RecordingLiveListener : public IMSvrLive::IListener {
 public:
  void onCreateLive(int result, const LiveInfo& info) override {
    Add("create " + std::to_string(result) + " " + Record(info));
  }
  void onSelectMedia(int result, const std::string& liveId) override {
    Add("select " + std::to_string(result) + " " + liveId);
  }
  void onMixMedia(int result, const std::string& liveId) override {
    Add("mix " + std::to_string(result) + " " + liveId);
  }
  void onPauseResumeLive(int result, const std::string& liveId) override {
    Add("pause " + std::to_string(result) + " " + liveId);
  }
  void onLiveInfo(int result, const LiveInfo& info) override {
    Add("info " + std::to_string(result) + " " + Record(info));
  }
  void onDeleteLive(int result, const std::string& liveId) override {
    Add("delete " + std::to_string(result) + " " + liveId);
  }
  // Joins the fields with bars in a fixed order, so a field that was left out or swapped shows up
  // in the comparison. A blank record reads [||||||||0|0], which is how tests recognise a callback
  // that had no known live to describe.
  static std::string Record(const LiveInfo& info) {
    return "[" + info.id + "|" + info.name + "|" + info.creatorId + "|" +
           info.roomId + "|" + info.publishurl + "|" + info.rtmpurl + "|" +
           info.hlsurl + "|" + info.appData + "|" +
           std::to_string(info.duration) + "|" + std::to_string(info.status) +
           "]";
  }
  // Hands back a copy made under the lock, so the caller can compare it while further callbacks
  // are being added.
  Lines events() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  std::vector<rtcbase::RtThread*> threads() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

 private:
  // Both lists grow under the same lock, so entry i of threads_ is the thread that delivered entry
  // i of events_.
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
    threads_.push_back(rtcbase::RtThread::current());
  }
  std::mutex mutex_;
  Lines events_;
  std::vector<rtcbase::RtThread*> threads_;
};

// One request as the main channel carried it: the 7003 wrapper and the
// packet inside it.
struct Tunnelled {
  // Filled from the outside in: the frame gives outer, its body gives wrapper, and the wrapper's
  // sdp field holds the serialized inner packet.
  room_pdu::Packet outer;
  room_pdu::InviteRoomReq wrapper;
  room_pdu::Packet inner;
};

// Finds the .proto files by climbing two levels from the fixtures directory. Without
// NYX_FIXTURES_DIR the path is relative, so the tests must then run from the directory that
// contains tests/fixtures.
std::string SchemaDir() {
  const char* fixtures = getenv("NYX_FIXTURES_DIR");
  return std::string(fixtures ? fixtures : "tests/fixtures") +
         "/../../sdk/nyxbase/src/pdu";
}

// In this fixture the local user is u1 on node 11 in room r1, and node 0 stands for the server.
// The expected values in the tests rest on these.
class SvrLiveTest : public testing::JoinedRoom {
 protected:
  SvrLiveImp* live() { return room_->getSvrLiveImp(); }
  void JoinWithListener() {
    JoinRoom();
    // Puts a second participant, u2 on node 22, into the room so that a test can send a reply that
    // comes from a participant instead of the server.
    Announce({{"u2", 22}});
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(0, live()->setListener(&live_));
  }
  // Parses every frame sent so far again on each call, skipping those that are not 7003. The
  // checks inside are EXPECT because gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  std::vector<Tunnelled> Requests() {
    std::vector<Tunnelled> requests;
    for (const std::string& frame : main()->Sent()) {
      Tunnelled t;
      room_pdu::ParseEnvelope(frame.data(), frame.size(), &t.outer);
      if (t.outer.type() != room_pdu::INVITE_ROOM_REQ)
        continue;
      EXPECT_TRUE(t.wrapper.ParseFromString(t.outer.body()));
      EXPECT_TRUE(t.inner.ParseFromString(t.wrapper.sdp()));
      requests.push_back(t);
    }
    return requests;
  }
  Tunnelled Last() {
    const std::vector<Tunnelled> all = Requests();
    EXPECT_FALSE(all.empty());
    // Calling back() on an empty vector is undefined, so a test that sent nothing gets an empty
    // request here and fails on its own checks.
    return all.empty() ? Tunnelled() : all.back();
  }
  // The server's answer |type| inside a 7004; handled on return.
  void Answer(room_pdu::RoomPduType type,
              const google::protobuf::MessageLite& body,
              int outerSrc = 0,
              int innerSrc = 0) {
    Answer(type, room_pdu::SerializeBody(body), outerSrc, innerSrc);
  }
  void Answer(room_pdu::RoomPduType type,
              const std::string& body,
              int outerSrc = 0,
              int innerSrc = 0) {
    // The two source nodes are set apart: outerSrc goes on the room's frame and innerSrc on the
    // packet inside the wrapper. A test can therefore make just one of them wrong.
    Send(room_pdu::INVITE_ROOM_REP, Wrapped(type, body, innerSrc), outerSrc);
  }
  static std::string Wrapped(room_pdu::RoomPduType type,
                             const std::string& body,
                             int innerSrc = 0) {
    room_pdu::InviteRoomRep wrapper;
    // The wrapper's id is a fixed number, not the one the request's wrapper used, so answers have
    // to be recognised by what is inside.
    wrapper.set_id(77);
    wrapper.set_result(0);
    wrapper.set_sdp(room_pdu::SerializeEnvelope(type, 0, innerSrc, 0, body));
    return room_pdu::SerializeBody(wrapper);
  }
  // Each creation answer has id 1 whichever request it belongs to, so the module has to find the
  // pending record by live id. The addresses are filled in even when result is an error, which
  // lets a test show that a failed creation does not pass them on.
  static std::string CreateReply(int result, const std::string& liveId) {
    room_pdu::OutgoingCreateLiverRep reply;
    reply.set_id(1);
    reply.set_result(result);
    reply.set_liver_id(liveId);
    reply.set_publish_url("rtmp://push.example/live/" + liveId + "?key=k1");
    reply.set_rtmp_url("rtmp://play.example/live/" + liveId);
    reply.set_hls_url("http://play.example/live/" + liveId + ".m3u8");
    return room_pdu::SerializeBody(reply);
  }
  // The select, mix, pause and destroy answers are separate message types that share the id,
  // result and liver_id setters, so one template builds them.
  template <class Reply>
  static std::string ResultReply(int result, const std::string& liveId) {
    Reply reply;
    reply.set_id(1);
    reply.set_result(result);
    reply.set_liver_id(liveId);
    return room_pdu::SerializeBody(reply);
  }
  bool PumpUntilLive(size_t count) {
    // Stops at count or more, so a surplus callback does not hang the wait but appears when the
    // test compares the whole list.
    return rtcbase::testing::PumpMainThreadUntil(
        [&] { return live_.events().size() >= count; });
  }
  Lines LiveAfterQuiet() {
    // The condition is never true, so this pumps until the limit of 50 runs out. That gives an
    // unwanted callback the chance to arrive before the test claims there was none.
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 50);
    return live_.events();
  }
  // Creates a live under a chosen id and returns the record after createLive has filled in its
  // room and creator.
  LiveInfo Created(const std::string& id) {
    LiveInfo info;
    info.id = id;
    info.name = "show";
    info.appData = "app";
    EXPECT_EQ(0, live()->createLive(info));
    return info;
  }
  RecordingLiveListener live_;
};

TEST_F(SvrLiveTest, CreateFillsTheRecordAndTunnelsIt) {
  JoinWithListener();
  LiveInfo info;
  info.name = "show";
  info.appData = "app data";
  ASSERT_EQ(0, live()->createLive(info));
  // The caller's record holds what went out.
  EXPECT_EQ(32u, info.id.size());
  // The id was left empty, so the module made one of 32 lower-case hex digits and wrote it back
  // into the caller's record.
  EXPECT_EQ(std::string::npos, info.id.find_first_not_of("0123456789abcdef"));
  EXPECT_EQ("r1", info.roomId);
  EXPECT_EQ("u1", info.creatorId);

  const Tunnelled t = Last();
  EXPECT_EQ(11, t.outer.src());
  EXPECT_EQ(0, t.outer.dst());
  EXPECT_EQ("r1", t.wrapper.room_id());
  // A 7003 meant for the server names the room but no node.
  EXPECT_FALSE(t.wrapper.has_node_id());
  EXPECT_EQ(room_pdu::OUTGOING_CREATE_LIVER, t.inner.type());
  EXPECT_EQ(0, t.inner.priority());
  EXPECT_EQ(11, t.inner.src());
  EXPECT_EQ(0, t.inner.dst());
  room_pdu::OutgoingCreateLiver request;
  ASSERT_TRUE(request.ParseFromString(t.inner.body()));
  // One request takes two numbers: the inner request gets 1 and its wrapper 2. The second creation
  // below therefore gets 3 and 4.
  EXPECT_EQ(1, request.id());
  EXPECT_EQ(2, t.wrapper.id());
  EXPECT_EQ(info.id, request.liver_id());
  EXPECT_EQ("show", request.liver_name());
  EXPECT_EQ("u1", request.creator_id());
  EXPECT_EQ("r1", request.room_id());
  EXPECT_EQ("app data", request.app_data());
  ASSERT_EQ(1u, live()->pendingLives().size());

  // Given values stay.
  LiveInfo own;
  own.id = "L9";
  own.roomId = "other";
  own.creatorId = "boss";
  ASSERT_EQ(0, live()->createLive(own));
  room_pdu::OutgoingCreateLiver second;
  ASSERT_TRUE(second.ParseFromString(Last().inner.body()));
  EXPECT_EQ("L9", second.liver_id());
  EXPECT_EQ("other", second.room_id());
  EXPECT_EQ("boss", second.creator_id());
  EXPECT_EQ(3, second.id());
  EXPECT_EQ(4, Last().wrapper.id());
}

// Runs each kind of request in turn from one table, checking both its fields and the running
// request number.
TEST_F(SvrLiveTest, EachRequestCarriesItsFieldsWithNumbersNAndNPlusOne) {
  JoinWithListener();
  IMSvrLive::MixVideos placed;
  placed.width = 1280;
  placed.height = 720;
  placed.videos.push_back(IMStreamExporter::VideoInfo("u2_cam", 0, 0, 0, 0, 1));
  // The owner is what stands before the last underscore, so u3_x_cam belongs to u3_x and not to
  // u3.
  placed.videos.push_back(
      IMStreamExporter::VideoInfo("u3_x_cam", 0, 0.5f, 0, 0, 2));
  IMSvrLive::MixVideos automatic = placed;
  // With this y back at 0, no video has a position or size left, and the layout is sent as
  // automatic. In placed, the single 0.5 is enough to make it fixed.
  automatic.videos[1].y = 0;

  struct Case {
    const char* name;
    std::function<int()> call;
    room_pdu::RoomPduType type;
    // The checks return nothing because ASSERT needs a void function, so the request's number
    // comes out through the pointer.
    std::function<void(const std::string& body, int32_t* id)> check;
  } cases[] = {
      {"select", [&] { return live()->selectMedia4Live("L1", "u2_cam", ""); },
       room_pdu::OUTGOING_SELECT_MEDIA_LIVE,
       [](const std::string& body, int32_t* id) {
         room_pdu::OutgoingSelectMediaLive m;
         ASSERT_TRUE(m.ParseFromString(body));
         *id = m.id();
         EXPECT_EQ("L1", m.liver_id());
         EXPECT_EQ("r1", m.room_id());
         EXPECT_EQ("u2", m.video_user_id());
         EXPECT_EQ("u2_cam", m.video_resource_id());
         // An empty audio user is still written to the message, so the server sees a field that is
         // present and empty, not one that is missing.
         EXPECT_TRUE(m.has_audio_user_id());
         EXPECT_EQ("", m.audio_user_id());
       }},
      {"select bare id",
       [&] { return live()->selectMedia4Live("L1", "camera", "u2"); },
       room_pdu::OUTGOING_SELECT_MEDIA_LIVE,
       [](const std::string& body, int32_t* id) {
         room_pdu::OutgoingSelectMediaLive m;
         ASSERT_TRUE(m.ParseFromString(body));
         *id = m.id();
         // The id camera has no underscore, so no owner can be read from it and the user is sent
         // empty.
         EXPECT_EQ("", m.video_user_id());
         EXPECT_EQ("u2", m.audio_user_id());
       }},
      {"mix placed", [&] { return live()->mixMedia4Live("L1", placed, "u2"); },
       room_pdu::OUTGOING_MIX_MEDIA_LIVE,
       [](const std::string& body, int32_t* id) {
         room_pdu::OutgoingMixMediaLive m;
         ASSERT_TRUE(m.ParseFromString(body));
         *id = m.id();
         EXPECT_EQ("L1", m.liver_id());
         EXPECT_EQ("r1", m.room_id());
         EXPECT_EQ(room_pdu::Outgoing_View_Layout_Fixation, m.layoutmode());
         EXPECT_EQ(1280, m.viewwidth());
         EXPECT_EQ(720, m.viewheight());
         EXPECT_EQ("u2", m.audio_user_id());
         ASSERT_EQ(2, m.videos_size());
         EXPECT_EQ("u2", m.videos(0).owner_user_id());
         EXPECT_EQ("u3_x", m.videos(1).owner_user_id());
         EXPECT_EQ("u3_x_cam", m.videos(1).video_resource_id());
         EXPECT_FLOAT_EQ(0.5f, m.videos(1).y());
         EXPECT_EQ(2, m.videos(1).zoder());
         EXPECT_FALSE(m.videos(1).has_video_data());
       }},
      {"mix auto", [&] { return live()->mixMedia4Live("L1", automatic, ""); },
       room_pdu::OUTGOING_MIX_MEDIA_LIVE,
       [](const std::string& body, int32_t* id) {
         room_pdu::OutgoingMixMediaLive m;
         ASSERT_TRUE(m.ParseFromString(body));
         *id = m.id();
         EXPECT_EQ(room_pdu::Outgoing_View_Layout_Auto, m.layoutmode());
       }},
      {"pause", [&] { return live()->pauseResumeLive("L1", false); },
       room_pdu::OUTGOING_PAUSE_RESUME_LIVE,
       [](const std::string& body, int32_t* id) {
         room_pdu::OutgoingPauseResumeLive m;
         ASSERT_TRUE(m.ParseFromString(body));
         *id = m.id();
         EXPECT_EQ("L1", m.liver_id());
         EXPECT_EQ("r1", m.room_id());
         EXPECT_FALSE(m.pause_resume());
       }},
      {"resume", [&] { return live()->pauseResumeLive("L1", true); },
       room_pdu::OUTGOING_PAUSE_RESUME_LIVE,
       [](const std::string& body, int32_t* id) {
         room_pdu::OutgoingPauseResumeLive m;
         ASSERT_TRUE(m.ParseFromString(body));
         *id = m.id();
         EXPECT_TRUE(m.pause_resume());
       }},
      {"get", [&] { return live()->getLiveInfo("L1"); },
       room_pdu::OUTGOING_GET_LIVERS,
       [](const std::string& body, int32_t* id) {
         room_pdu::OutgoingGetLivers m;
         ASSERT_TRUE(m.ParseFromString(body));
         *id = m.id();
         EXPECT_EQ("r1", m.room_id());
         // The request asks for the room's lives without naming one. The module has to remember
         // which live was wanted and pick it from the answer.
         EXPECT_FALSE(m.has_liver_id());
       }},
      {"delete", [&] { return live()->deleteLive("L1"); },
       room_pdu::OUTGOING_DESTROY_LIVER,
       [](const std::string& body, int32_t* id) {
         room_pdu::OutgoingDestroyLiver m;
         ASSERT_TRUE(m.ParseFromString(body));
         *id = m.id();
         EXPECT_EQ("L1", m.liver_id());
         EXPECT_EQ("r1", m.room_id());
       }},
  };
  int32_t expected = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(0, c.call());
    const Tunnelled t = Last();
    EXPECT_EQ(c.type, t.inner.type());
    // If a check fails to parse the body it returns early and leaves -1 here, so the number
    // comparison below fails as well.
    int32_t id = -1;
    c.check(t.inner.body(), &id);
    EXPECT_EQ(expected, id);
    EXPECT_EQ(expected + 1, t.wrapper.id());
    // Each call uses a pair of numbers, so the eight cases run from 1 and 2 up to 15 and 16.
    expected += 2;
  }
  // A new listener starts the numbering anew.
  ASSERT_EQ(0, live()->setListener(&live_));
  ASSERT_EQ(0, live()->deleteLive("L2"));
  // The request took 1 and its wrapper 2; without the restart the wrapper would have had 18.
  EXPECT_EQ(2, Last().wrapper.id());
}

// Covers the refusals in the order a call meets them: 1005 for a module that was never bound to a
// room, 1015 before the room is joined, and 1008 for an empty id.
TEST_F(SvrLiveTest, RefusedCallsSendNothing) {
  SvrLiveImp unbound;
  LiveInfo info;
  EXPECT_EQ(1005, unbound.createLive(info));
  EXPECT_EQ(1005, unbound.deleteLive("L1"));
  // Not joined yet.
  EXPECT_EQ(1015, live()->createLive(info));
  EXPECT_EQ(1015, live()->getLiveInfo("L1"));
  JoinWithListener();
  // Counted after joining, so frames sent by the join itself do not disturb the comparison at the
  // end.
  const size_t before = main()->Sent().size();
  IMSvrLive::MixVideos mix;
  struct Case {
    const char* name;
    std::function<int()> call;
  } cases[] = {
      {"select no live", [&] { return live()->selectMedia4Live("", "v_1", "a"); }},
      {"select no video", [&] { return live()->selectMedia4Live("L", "", "a"); }},
      {"mix", [&] { return live()->mixMedia4Live("", mix, "a"); }},
      {"pause", [&] { return live()->pauseResumeLive("", true); }},
      {"get", [&] { return live()->getLiveInfo(""); }},
      {"delete", [&] { return live()->deleteLive(""); }},
  };
  for (const Case& c : cases)
    EXPECT_EQ(1008, c.call()) << c.name;
  EXPECT_EQ(before, main()->Sent().size());
  EXPECT_EQ(nullptr, IMSvrLive::getSvrLive(nullptr));
  EXPECT_EQ(static_cast<IMSvrLive*>(live()),
            IMSvrLive::getSvrLive(room_.get()));
}

// Follows three creations to different ends: A succeeds, B fails and C gets no answer. A fourth
// answer names a live that was never created.
TEST_F(SvrLiveTest, CreationAnswersKeepOrDropThePendingRecord) {
  JoinWithListener();
  Created("A");
  Created("B");
  Created("C");
  ASSERT_EQ(3u, live()->pendingLives().size());
  Answer(room_pdu::OUTGOING_CREATE_LIVER_REP, CreateReply(0, "A"));
  Answer(room_pdu::OUTGOING_CREATE_LIVER_REP, CreateReply(5, "B"));
  Answer(room_pdu::OUTGOING_CREATE_LIVER_REP, CreateReply(0, "nobody"));
  ASSERT_TRUE(PumpUntilLive(3));
  // A is reported with the addresses from its answer. B keeps its own fields but gets no
  // addresses, although the answer carried some. The unknown live still gives a callback, with the
  // result as sent and a blank record.
  EXPECT_EQ((Lines{"create 0 [A|show|u1|r1|rtmp://push.example/live/A?key=k1|"
                   "rtmp://play.example/live/A|http://play.example/live/A.m3u8|"
                   "app|0|0]",
                   "create 5 [B|show|u1|r1||||app|0|0]",
                   "create 0 [||||||||0|0]"}),
            live_.events());
  for (rtcbase::RtThread* thread : live_.threads())
    EXPECT_EQ(rtcbase::RtThread::mainThread(), thread);
  std::vector<LiveInfo> pending = live()->pendingLives();
  // B's failure removed its record, while A stays with its addresses and C stays because it is
  // still unanswered.
  ASSERT_EQ(2u, pending.size());
  EXPECT_EQ("A", pending[0].id);
  EXPECT_EQ("rtmp://play.example/live/A", pending[0].rtmpurl);
  EXPECT_EQ("C", pending[1].id);
  // Deleting removes the record at once; its answer leaves the list be.
  ASSERT_EQ(0, live()->deleteLive("A"));
  pending = live()->pendingLives();
  ASSERT_EQ(1u, pending.size());
  EXPECT_EQ("C", pending[0].id);
}

// No request is sent first. These four answers need no matching record: the result and live id go
// straight to the callback, even for a live the module has never seen.
TEST_F(SvrLiveTest, ResultAnswersReachTheirCallbacks) {
  JoinWithListener();
  Answer(room_pdu::OUTGOING_SELECT_MEDIA_LIVE_REP,
         ResultReply<room_pdu::OutgoingSelectMediaLiveRep>(0, "L1"));
  Answer(room_pdu::OUTGOING_MIX_MEDIA_LIVE_REP,
         ResultReply<room_pdu::OutgoingMixMediaLiveRep>(3, "L2"));
  Answer(room_pdu::OUTGOING_PAUSE_RESUME_LIVE_REP,
         ResultReply<room_pdu::OutgoingPauseResumeLiveRep>(0, "L3"));
  Answer(room_pdu::OUTGOING_DESTROY_LIVER_REP,
         ResultReply<room_pdu::OutgoingDestroyLiverRep>(7, "unknown"));
  ASSERT_TRUE(PumpUntilLive(4));
  EXPECT_EQ((Lines{"select 0 L1", "mix 3 L2", "pause 0 L3", "delete 7 unknown"}),
            live_.events());
}

TEST_F(SvrLiveTest, LiveInfoAnswerPassesTheAskedRecordOn) {
  JoinWithListener();
  ASSERT_EQ(0, live()->getLiveInfo("L2"));
  room_pdu::OutgoingGetLivers asked;
  ASSERT_TRUE(asked.ParseFromString(Last().inner.body()));
  // Leaves two queries open at once, numbered 1 and 3, so each answer has to be matched to its
  // query by number.
  ASSERT_EQ(0, live()->getLiveInfo("gone"));
  room_pdu::OutgoingGetLivers second;
  ASSERT_TRUE(second.ParseFromString(Last().inner.body()));

  room_pdu::OutgoingGetLiversRep reply;
  reply.set_id(asked.id());
  reply.set_count(2);
  // L1 comes first although L2 was asked for, so taking the first entry would fail the test.
  for (const char* id : {"L1", "L2"}) {
    room_pdu::OutGoingLiverInfo* entry = reply.add_liverinfos();
    entry->set_liver_id(id);
    entry->set_name(std::string("name-") + id);
    entry->set_creator_id("u2");
    // The duration travels as text and reaches the listener as the number 42.
    entry->set_duration("42");
    entry->set_room_id("r1");
    entry->set_status(room_pdu::LIVE_STATUS_PAUSED);
    entry->set_publish_url("p");
    entry->set_rtmp_url("r");
    entry->set_hls_url("h");
  }
  Answer(room_pdu::OUTGOING_GET_LIVERS_REP, reply);
  // The same list now answers the second query. It has no live called gone, so the listener gets
  // 1011 with a blank record.
  reply.set_id(second.id());
  Answer(room_pdu::OUTGOING_GET_LIVERS_REP, reply);
  ASSERT_TRUE(PumpUntilLive(2));
  EXPECT_EQ((Lines{"info 0 [L2|name-L2|u2|r1|p|r|h||42|1]",
                   "info 1011 [||||||||0|0]"}),
            live_.events());
}

TEST_F(SvrLiveTest, StrayRepliesAreDroppedWithoutACallback) {
  JoinWithListener();
  // Leaves a pending record for A, so that a stray answer for A would have something to change if
  // it were accepted.
  Created("A");
  rtcbase::testing::SdkLogCapture capture(rtcbase::LS_WARNING);
  // From a participant, outside or inside the tunnel.
  Answer(room_pdu::OUTGOING_CREATE_LIVER_REP, CreateReply(0, "A"), 22);
  Answer(room_pdu::OUTGOING_CREATE_LIVER_REP, CreateReply(0, "A"), 0, 22);
  // Another module's answer, a type the schema does not know (it reads
  // 0), and a reply nested in a reply.
  Answer(room_pdu::OUTGOING_CREATE_STREAMS_EXPORTER_REP, std::string("x"));
  Answer(static_cast<room_pdu::RoomPduType>(9999), std::string("x"));
  Answer(room_pdu::INVITE_ROOM_REP,
         Wrapped(room_pdu::OUTGOING_CREATE_LIVER_REP, CreateReply(0, "A")));
  // Garbage where the wrapper or the inner answer should be, and answers
  // without their number and result.
  Send(room_pdu::INVITE_ROOM_REP, std::string("\xff\xff\xff", 3));
  Answer(room_pdu::OUTGOING_CREATE_LIVER_REP, std::string("\x08", 1));
  room_pdu::OutgoingCreateLiverRep partial;
  partial.set_liver_id("A");
  partial.set_publish_url("rtmp://fake/x/y");
  // The message lacks required fields, so it must be written with the partial call, which skips
  // protobuf's check that they are set.
  Answer(room_pdu::OUTGOING_CREATE_LIVER_REP, partial.SerializePartialAsString());
  Answer(room_pdu::OUTGOING_GET_LIVERS_REP, std::string());
  EXPECT_EQ(Lines(), LiveAfterQuiet());
  // These warnings belong to the three misplaced types above: another module's answer, the unknown
  // type read as 0, and the 7004 nested inside a 7004.
  EXPECT_TRUE(capture.Contains("invalid pdu. type=9026")) << capture.Text();
  EXPECT_TRUE(capture.Contains("invalid pdu. type=0"));
  EXPECT_TRUE(capture.Contains("invalid pdu. type=7004"));
  // A's record is still pending and still has no address, so none of the answers above touched it.
  EXPECT_EQ("", live()->pendingLives()[0].publishurl);
}

// The fuzz entry reads good answers, cut ones and noise without a fault.
TEST(SvrLiveReplyFuzzTest, ReadsAnyBytes) {
  room_pdu::OutgoingGetLiversRep lives;
  lives.set_id(1);
  lives.set_count(1);
  lives.add_liverinfos()->set_liver_id("L");
  const std::string good = lives.SerializeAsString();
  const std::string inputs[] = {
      std::string(),
      std::string("\x05") + good,
      std::string("\x00") + good.substr(0, good.size() / 2),
      std::string("\x06\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11),
      std::string("\x07\x2a\x80", 3),
      std::string(300, '\x2a'),
  };
  for (const std::string& input : inputs)
    testing::FuzzSvrLiveReply(reinterpret_cast<const uint8_t*>(input.data()),
                              input.size());
}

TEST_F(SvrLiveTest, LogsHideStreamNamesAndKeys) {
  JoinWithListener();
  // Capture begins before the live is created, so it covers the request's log lines as well as the
  // answer's.
  rtcbase::testing::SdkLogCapture capture(rtcbase::LS_INFO);
  Created("secretstream");
  Answer(room_pdu::OUTGOING_CREATE_LIVER_REP, CreateReply(0, "secretstream"));
  ASSERT_TRUE(PumpUntilLive(1));
  // The live id is the last part of the push address, with the key after it. Both are replaced by
  // the stars, so secretstream?key=k1 is logged as ***.
  EXPECT_TRUE(capture.Contains("pushUrl=rtmp://push.example/live/***"));
  EXPECT_FALSE(capture.Contains("key=k1"));
  EXPECT_FALSE(capture.Contains("live/secretstream"));
}

TEST_F(SvrLiveTest, MixTextShowsEveryField) {
  IMSvrLive::MixVideos mix;
  mix.width = 640;
  mix.height = 360;
  mix.fps = 15;
  mix.bitrate = 800000;
  EXPECT_EQ("mix:[640 x 360 15 fps  800000 bps videos:0]",
            vexo::nyx::toString(mix));
  // Numbers are printed with two decimals, so 0.125 appears as 0.12. The video's id is not part of
  // the text.
  IMStreamExporter::VideoInfo video("u_1", 0.25f, 0.5f, 0.125f, 1, 3);
  // In the text, reserved follows a- and scaleType follows r-, so the two values differ here to
  // show a swap.
  video.reserved = 9;
  video.scaleType = 1;
  mix.videos.push_back(video);
  EXPECT_EQ(
      "mix:[640 x 360 15 fps  800000 bps videos:1]"
      "vid: (0.25 0.50 0.12 1.00 z-3) r-1 a-9 ",
      vexo::nyx::toString(mix));
  // The widest pieces still fit their buffer whole.
  IMSvrLive::MixVideos wide;
  // INT32_MIN has the longest decimal form of a 32-bit integer, 11 characters with its sign. Each
  // -3.4e38f below takes 43 characters with two decimals.
  wide.width = wide.height = wide.fps = wide.bitrate = INT32_MIN;
  IMStreamExporter::VideoInfo huge("v", -3.4e38f, -3.4e38f, -3.4e38f,
                                   -3.4e38f, 65535);
  huge.reserved = 65535;
  huge.scaleType = INT32_MIN;
  wide.videos.push_back(huge);
  const std::string text = vexo::nyx::toString(wide);
  // A first piece cut short would lose its end, videos:1], and a second piece cut short would lose
  // its closing space.
  EXPECT_NE(std::string::npos, text.find("videos:1]vid: (")) << text;
  EXPECT_EQ(' ', text.back());
  // The doubled hyphen is the r- label followed by the minus sign of the value.
  EXPECT_NE(std::string::npos, text.find("r--2147483648 a-65535 "));
}

// Decodes the request with protoc and the schema file instead of the linked protobuf classes, one
// layer at a time: wrapper, then the packet in its sdp, then the request in the packet's body.
TEST_F(SvrLiveTest, TunnelledRequestDecodesWithTheSchema) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  JoinWithListener();
  LiveInfo info;
  info.id = "L1";
  info.name = "show";
  info.appData = "app";
  ASSERT_EQ(0, live()->createLive(info));
  const Tunnelled t = Last();
  bool ok = false;
  const std::string wrapper =
      testing::ProtocDecode(SchemaDir(), "room_cmd_2.1.0.proto",
                            "room_pdu.InviteRoomReq", t.outer.body(), &ok);
  ASSERT_TRUE(ok) << wrapper;
  // The wrapper is only searched for parts, because its sdp holds a serialized packet that would
  // be awkward to spell out. The innermost request is compared whole.
  for (const char* field : {"id: 2", "room_id: \"r1\"", "sdp: "})
    EXPECT_NE(std::string::npos, wrapper.find(field)) << field << wrapper;
  EXPECT_EQ(std::string::npos, wrapper.find("node_id"));
  const std::string packet = testing::ProtocDecode(
      SchemaDir(), "room_cmd_2.1.0.proto", "room_pdu.Packet",
      t.wrapper.sdp(), &ok);
  ASSERT_TRUE(ok) << packet;
  for (const char* field :
       {"type: OUTGOING_CREATE_LIVER", "priority: 0", "src: 11", "dst: 0"})
    EXPECT_NE(std::string::npos, packet.find(field)) << field << packet;
  const std::string request = testing::ProtocDecode(
      SchemaDir(), "room_cmd_2.1.0.proto", "room_pdu.OutgoingCreateLiver",
      t.inner.body(), &ok);
  ASSERT_TRUE(ok) << request;
  EXPECT_EQ(
      "id: 1\nliver_id: \"L1\"\nroom_id: \"r1\"\ncreator_id: \"u1\"\n"
      "liver_name: \"show\"\napp_data: \"app\"\n",
      request);
}

// Replies arrive on the network thread while the application swaps and
// clears its listener and the room goes; nothing races and no callback
// reaches a cleared listener.
TEST_F(SvrLiveTest, RepliesDuringListenerChangesAndTeardown) {
  JoinWithListener();
  // Declared in the test body, so it outlives the loop, the change of room and the reply thread.
  RecordingLiveListener other;
  std::atomic<bool> stop{false};
  // Built once beforehand, so the reply thread only delivers ready bytes.
  const std::string frame = room_pdu::SerializeEnvelope(
      room_pdu::INVITE_ROOM_REP, 0, 0, 0,
      Wrapped(room_pdu::OUTGOING_CREATE_LIVER_REP, CreateReply(0, "A")));
  // Fetched before the thread starts, so replies keep going to this room's session and not to
  // whatever main() returns after FreshRoom.
  auto session = main();
  std::thread replies([&] {
    for (int i = 0; i < 200 && !stop; ++i)
      session->Deliver(frame);
  });
  for (int i = 0; i < 100; ++i) {
    LiveInfo info;
    info.id = "A";
    live()->createLive(info);
    // Odd rounds set the other listener and even rounds clear it, so calls queued in one round can
    // meet a different listener in the next. Round 99 is odd and leaves it set, which is why it is
    // cleared after the loop.
    live()->setListener(i % 2 ? &other : nullptr);
    live()->deleteLive("A");
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 1);
  }
  live()->setListener(nullptr);
  // Counted after the listener is cleared. Callbacks may still be queued at this point, and
  // pumping must not add any of them to the count.
  const size_t seen = other.events().size();
  LiveAfterQuiet();
  EXPECT_EQ(seen, other.events().size());
  // The room goes while replies still come.
  FreshRoom("r2");
  stop = true;
  // Must come before the end of the test, because destroying a std::thread that is still joinable
  // terminates the program.
  replies.join();
}

}  // namespace
}  // namespace rtcimp
