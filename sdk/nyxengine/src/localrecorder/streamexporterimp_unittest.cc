// The stream exporter module in a joined room: its argument checks, the
// routing of each id to its exporter, the requests the server exporters
// send over the room's connection (checked with protoc against the schema),
// the 100 ms merging on the fake clock, and the replies arriving from the
// room server.

#include "src/localrecorder/streamexporterimp.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "mediacrate/testing/recording_kvf.h"
#include "nyx_os/testing/outside_tool.h"
#include "room_cmd_2.1.0.pb.h"
#include "src/pdu/room_pdu_envelope.h"
#include "src/room/testing/joined_room.h"

namespace rtcimp {
namespace {

using vexo::nyx::ExporterInfo;
using ViewInfo = vexo::nyx::IMStreamExporter::ViewInfo;

// The livecast test expects this text to come back unchanged as the info's playUrls, so it is
// compared as one whole string.
const char kUrls[] =
    "{\"publish_url\":\"rtmp://s/app/live\",\"play_url\":\"http://s/p.flv\"}";

TEST(ExporterChecksTest, RtmpUrls) {
  struct Case {
    const char* url;
    int expected;
  } cases[] = {{"rtmp://s/app/live", 0},   {" \t rtmp://s/app\r\n", 0},
               {"RTMP://s/app", 1008},     {"http://s/app", 1008},
               {"", 1008},                 {" \t\r\n", 1008},
               {"rtmp:/s", 1008}};
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, IsValidRtmpUrl(c.url)) << "'" << c.url << "'";
}

// The folder rule asks the file system, so the test works in a real temporary folder. Only the
// folder has to exist: a.mp4 is not created, and its path is still accepted.
TEST(ExporterChecksTest, FilePaths) {
  char folder[] = "/tmp/exporter_paths_XXXXXX";
  // mkdtemp writes the final name over the X's in place, which is why the buffer is a writable
  // array and is copied into a string only afterwards.
  ASSERT_NE(nullptr, mkdtemp(folder));
  const std::string dir = folder;
  struct Case {
    std::string path;
    bool directory;
    int expected;
  } cases[] = {
      {dir + "/a.mp4", true, 0},
      {"  " + dir + "/a.mp4 ", true, 0},
      {dir + "\\a.mp4", true, 0},
      {dir + "/missing/a.mp4", true, 1008},
      {"/a.mp4", true, 0},
      // A bare name goes into the current folder.
      {"a.mp4", true, 0},
      {"", true, 1008},
      {" ", false, 1008},
      {dir + "/missing/a.mp4", false, 0},
      {"anything", false, 0},
  };
  // A backslash counts as a separator too: for dir + "\\a.mp4" the folder looked up is dir itself.
  // With directory false the missing folder no longer matters, and only a blank path is refused.
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, IsValidFilePath(c.path, c.directory))
        << "'" << c.path << "' " << c.directory;
  }
  // rmdir removes a folder only when it is empty, so this cleanup relies on the checks creating
  // nothing inside it.
  rmdir(folder);
}

// Init has not been called here, so there is neither a room nor a session. The creates and
// updateExporterInfo answer 1008 even for well-formed arguments, while the other calls that return
// a code answer 1005, except stopExporterAll.
TEST(StreamExporterUnboundTest, WithoutARoomEveryCallFailsEarly) {
  StreamExporterImp module;
  std::string eId;
  const ViewInfo view(640, 360, 500);
  EXPECT_EQ(1008, module.createLocalRecorder(eId, "/tmp/a.kvf", view));
  EXPECT_EQ(1008, module.createServerRecorder(eId, "a", view, nullptr));
  EXPECT_EQ(1008, module.createServerLivecast(eId, "http://x", "n", view,
                                              nullptr));
  // A create refused this early leaves the caller's id untouched, unlike one whose request fails
  // while being sent.
  EXPECT_TRUE(eId.empty());
  EXPECT_EQ(1008, module.updateExporterInfo("e1", "x"));
  EXPECT_EQ(1005, module.selectAudio4Exporter("e1", "u1"));
  EXPECT_EQ(1005, module.pauseResume("e1", true));
  EXPECT_EQ(1005, module.stopExporter("e1"));
  EXPECT_EQ(1005, module.getExporterInfo("e1"));
  EXPECT_EQ(1005, module.deleteExporter("e1"));
  uint32_t callId = 7;
  EXPECT_EQ(1005, module.findExporterInfos(callId, 0, 10, ""));
  EXPECT_EQ(nullptr, module.getVideoMixer("e1"));
  EXPECT_EQ(nullptr, module.getLocalVideoMixer("e1"));
  // Stopping everything is a success when nothing is held, even with no room behind the module.
  EXPECT_EQ(0, module.stopExporterAll());
}

// Shared setup for the tests in a room: it reads back what the module put on the main channel and
// records each livecast completion together with the thread it ran on.
class StreamExporterTest : public testing::JoinedRoom {
 protected:
  StreamExporterImp* module() { return room_->getStreamExporterImp(); }
  // The ASSERT inside this helper ends only the helper, not the test that called it. Node 22
  // belongs to u2, and the listener test later uses it as a sender that is not the server.
  void JoinWithUsers() {
    JoinRoom();
    Announce({{"u2", 22}});
    ASSERT_NE(nullptr, module()->streamSession());
  }
  // The bodies of the room messages of |type| the main channel carried.
  std::vector<std::string> SentOf(int type) {
    // The whole sent history is read on each call, so the counts are cumulative. A second stop
    // therefore shows up as 2 requests, not 1.
    std::vector<std::string> bodies;
    for (const std::string& frame : main()->Sent()) {
      room_pdu::Packet packet;
      if (room_pdu::ParseEnvelope(frame.data(), frame.size(), &packet) &&
          packet.type() == type) {
        // Node 11 is this participant and node 0 the server, so each matching request is also
        // checked for its sender and receiver.
        EXPECT_EQ(11, packet.src());
        EXPECT_EQ(0, packet.dst());
        bodies.push_back(packet.body());
      }
    }
    return bodies;
  }
  // Decoding with protoc against the schema file checks the bytes without relying on the generated
  // classes. When NYX_FIXTURES_DIR is not set the path is relative, so the result depends on the
  // folder the test is started from.
  std::string Decode(const std::string& message, const std::string& body) {
    const char* fixtures = getenv("NYX_FIXTURES_DIR");
    const std::string schemas = std::string(fixtures ? fixtures
                                                     : "tests/fixtures") +
                                "/../../sdk/nyxbase/src/pdu";
    bool ok = false;
    const std::string text = testing::ProtocDecode(
        schemas, "room_cmd_2.1.0.proto", "room_pdu." + message, body, &ok);
    EXPECT_TRUE(ok) << text;
    return text;
  }
  // The id works both ways: an empty one is filled with a new id, while a given one such as "a" is
  // kept. The blanks around the address are deliberate, as the completion must report it without
  // them.
  int CreateLivecast(std::string& eId) {
    return module()->createServerLivecast(
        eId, " rtmp://s/app/live ", "show", ViewInfo(1280, 720, 1500),
        [this](int result, const ExporterInfo& info) {
          std::lock_guard<std::mutex> lock(mutex_);
          created_.push_back(result);
          infos_.push_back(info);
          threads_.push_back(rtcbase::RtThread::current());
        });
  }

  // Guards the three vectors below, which the completion callback fills on the receive thread.
  // They grow together, so the same index in each belongs to the same callback.
  std::mutex mutex_;
  std::vector<int> created_;
  std::vector<ExporterInfo> infos_;
  std::vector<rtcbase::RtThread*> threads_;
};

// The module has its room here but the join is not done, which gives 1015 instead of the 1005 of a
// module without a room. Nobody holds "e1", so this check comes before the search for the id,
// which would give 1011.
TEST_F(StreamExporterTest, BeforeTheJoinCompletesCallsAnswer1015) {
  std::string eId;
  EXPECT_EQ(1015, module()->selectAudio4Exporter("e1", "u1"));
  EXPECT_EQ(1015, module()->selectSingleVideo4Exporter("e1", "u1_cam"));
  EXPECT_EQ(1015, module()->selectMixedVideos4Exporter("e1", {}));
  EXPECT_EQ(1015, module()->pauseResume("e1", false));
  EXPECT_EQ(1015, module()->stopExporter("e1"));
  EXPECT_EQ(1015, module()->getExporterInfo("e1"));
  EXPECT_EQ(1015, module()->deleteExporter("e1"));
  EXPECT_EQ(nullptr, module()->getVideoMixer("e1"));
}

// An empty audio user gives 1008 although nobody holds "e1", so arguments are judged before the id
// is looked up.
TEST_F(StreamExporterTest, ArgumentChecksComeFirst) {
  JoinWithUsers();
  std::string eId;
  const ViewInfo view(640, 360, 500);
  EXPECT_EQ(1008, module()->createServerLivecast(eId, "RTMP://s/a", "n", view,
                                                 nullptr));
  EXPECT_EQ(1008, module()->createServerRecorder(eId, " ", view, nullptr));
  // The cast names the StreamOut overload, as the other one takes a path. A null receiver is a bad
  // argument (1008), whereas a real one gets 1004.
  EXPECT_EQ(1008, module()->createLocalRealtimeRecorder(
                      eId, static_cast<vexo::nyx::IMStreamExporter::StreamOut*>(
                               nullptr),
                      view));
  EXPECT_TRUE(eId.empty());
  EXPECT_EQ(1008, module()->updateExporterInfo("", "x"));
  EXPECT_EQ(1008, module()->selectAudio4Exporter("e1", ""));
  EXPECT_EQ(1008, module()->selectSingleVideo4Exporter("", "u2_cam"));
  EXPECT_EQ(1008, module()->stopExporter(""));
  EXPECT_EQ(nullptr, module()->getVideoMixer(""));
  // Refused calls must not reach the server: neither a create (9025) nor a destroy (9031) was
  // sent.
  EXPECT_TRUE(SentOf(9025).empty());
  EXPECT_TRUE(SentOf(9031).empty());
}

// The answer 1004 is given even when the id and the arguments are good, so callers can tell an
// unsupported call from a bad one.
TEST_F(StreamExporterTest, FixedAnswersOfWhatIsNotImplemented) {
  JoinWithUsers();
  std::string eId;
  ASSERT_EQ(0, CreateLivecast(eId));
  EXPECT_EQ(1004, module()->getExporterInfo(eId));
  uint32_t callId = 7;
  EXPECT_EQ(1004, module()->findExporterInfos(callId, 0, 10, "f"));
  // The caller's call id is left as it was, so it must not be taken for a new one after a 1004.
  EXPECT_EQ(7u, callId);
  struct Out : vexo::nyx::IMStreamExporter::StreamOut {
    void onVideoData(const std::string&, int64_t, vexo::nyx::VideoCodec, int,
                     int, bool, const uint8_t*, int) override {}
    void onAudioData(const std::string&, int64_t, vexo::nyx::AudioCodec, int,
                     int, const uint8_t*, int) override {}
  } out;
  std::string other;
  EXPECT_EQ(1004, module()->createLocalRealtimeRecorder(other, &out,
                                                        ViewInfo()));
  // A server exporter's mixer comes only through getVideoMixer.
  EXPECT_NE(nullptr, module()->getVideoMixer(eId));
  EXPECT_EQ(nullptr, module()->getLocalVideoMixer(eId));
  // Application data is the server exporters' alone.
  EXPECT_EQ(0, module()->updateExporterInfo(eId, "app"));
  EXPECT_EQ(1011, module()->updateExporterInfo("nobody", "app"));
}

// Follows one livecast through its life: create (9025), the reply, merged mix requests (9029), a
// select (9027), a pause (9033) and a destroy (9031). Create, pause and destroy go out at once;
// only the mix and select changes wait for the clock.
TEST_F(StreamExporterTest, AServerLivecastTravelsThroughTheRoom) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("/usr/bin/protoc"), "protoc");
  JoinWithUsers();
  std::string eId;
  ASSERT_EQ(0, CreateLivecast(eId));
  // A new id: 32 lower-case hexadecimal digits.
  ASSERT_EQ(32u, eId.size());
  EXPECT_EQ(std::string::npos, eId.find_first_not_of("0123456789abcdef"));

  const auto creates = SentOf(9025);
  ASSERT_EQ(1u, creates.size());
  const std::string create =
      Decode("OutgoingCreateStreamsExporterReq", creates[0]);
  EXPECT_NE(std::string::npos, create.find("exporter_id: \"" + eId + "\""))
      << create;
  EXPECT_NE(std::string::npos, create.find("room_id: \"r1\"")) << create;
  EXPECT_NE(std::string::npos, create.find("exporter_type: EXPORTER_TYPE_LIVER"))
      << create;
  EXPECT_NE(std::string::npos, create.find("viewWidth: 1280")) << create;
  EXPECT_NE(std::string::npos, create.find("outBitrate: 1500")) << create;
  // The ViewInfo was built from a width, a height and a bitrate only, so the 15 is a default that
  // must still reach the request.
  EXPECT_NE(std::string::npos, create.find("outFps: 15")) << create;

  // The server answers with the addresses.
  room_pdu::OutgoingCreateStreamsExporterRep rep;
  rep.set_id(1);
  rep.set_result(0);
  rep.set_exporter_id(eId);
  rep.set_play_urls(kUrls);
  Send(room_pdu::OUTGOING_CREATE_STREAMS_EXPORTER_REP,
       room_pdu::SerializeBody(rep));
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Exactly one entry means that the reply completed the create once.
    ASSERT_EQ((std::vector<int>{0}), created_);
    EXPECT_EQ("rtmp://s/app/live", infos_[0].destUrl);
    EXPECT_EQ(kUrls, infos_[0].playUrls);
    EXPECT_EQ(room_->worker(), threads_[0]);
  }

  // Three changes within 100 ms: one request in the final state.
  vexo::nyx::IVideoMixer* mixer = module()->getVideoMixer(eId);
  ASSERT_NE(nullptr, mixer);
  // This change opens the 100 ms window, and later ones join it without restarting it. The changes
  // come at 0 and 40 ms, nothing has been sent at 90 ms, and the single request leaves at 100 ms.
  // A window restarted at 40 ms would have ended at 140 ms.
  ASSERT_EQ(0, mixer->addSubVideo("u2_cam", 1, 0, 0, 0.5f, 0.5f));
  Advance(40);
  ASSERT_EQ(0, mixer->addSubVideo("r1_cam", 2, 0.5f, 0, 0.5f, 0.5f));
  ASSERT_EQ(0, module()->selectAudio4Exporter(eId, "userId2allUser"));
  Advance(50);
  EXPECT_TRUE(SentOf(9029).empty());
  Advance(10);
  const auto mixes = SentOf(9029);
  ASSERT_EQ(1u, mixes.size());
  const std::string mix = Decode("OutgoingMixStreamsReq", mixes[0]);
  EXPECT_NE(std::string::npos, mix.find("layoutMode: Outgoing_View_Layout_Fixation"))
      << mix;
  EXPECT_NE(std::string::npos, mix.find("video_resource_id: \"r1_cam\""))
      << mix;
  EXPECT_NE(std::string::npos, mix.find("audio_user_id: \"userId2allUser\""))
      << mix;
  // With no further change the merging stays quiet, so another 200 ms adds no request.
  Advance(200);
  EXPECT_EQ(1u, SentOf(9029).size());

  // One video instead of the picture: a select request.
  ASSERT_EQ(0, module()->selectSingleVideo4Exporter(eId, "u2_cam"));
  Advance(100);
  const auto selects = SentOf(9027);
  ASSERT_EQ(1u, selects.size());
  const std::string select = Decode("OutgoingSelectStreamReq", selects[0]);
  EXPECT_NE(std::string::npos, select.find("video_user_id: \"u2\"")) << select;
  EXPECT_NE(std::string::npos, select.find("video_resource_id: \"u2_cam\""))
      << select;
  EXPECT_NE(std::string::npos, select.find("room_id: \"r1\"")) << select;

  ASSERT_EQ(0, module()->pauseResume(eId, false));
  const auto pauses = SentOf(9033);
  ASSERT_EQ(1u, pauses.size());
  // protoc prints only the fields present in the body, so finding the false proves that it was
  // written explicitly and not left out as a default.
  EXPECT_NE(std::string::npos,
            Decode("OutgoingPauseResumeExporterReq", pauses[0])
                .find("pause_resume: false"));

  ASSERT_EQ(0, module()->stopExporter(eId));
  const auto destroys = SentOf(9031);
  ASSERT_EQ(1u, destroys.size());
  EXPECT_NE(std::string::npos,
            Decode("OutgoingDestroyExporterReq", destroys[0])
                .find("exporter_id: \"" + eId + "\""));
  // The exporter is gone as soon as the stop returns, without waiting for the server's reply.
  EXPECT_EQ(nullptr, module()->getVideoMixer(eId));
  // An id nobody holds still reaches the server.
  ASSERT_EQ(0, module()->stopExporter(eId));
  EXPECT_EQ(2u, SentOf(9031).size());
}

TEST_F(StreamExporterTest, RepliesReachTheListenerOnTheReceiveThread) {
  JoinWithUsers();
  std::vector<std::string> results;
  std::vector<rtcbase::RtThread*> threads;
  std::mutex lock;
  // The listener captures locals of this test by reference, so it has to be removed before they go
  // out of scope; the setListener(nullptr) below does that.
  module()->setListener(
      [&](const std::string& eId, int result, const std::string& msg) {
        std::lock_guard<std::mutex> hold(lock);
        results.push_back(eId + " " + std::to_string(result) + " " + msg);
        threads.push_back(rtcbase::RtThread::current());
      });
  room_pdu::OutgoingExporterErrorNotify notice;
  notice.set_id(1);
  notice.set_error_no(42);
  notice.set_msg("push lost");
  notice.set_exporter_id("e9");
  // No exporter holds "e9", yet the notice is expected at the listener: error notices are passed
  // on without the id having to be known.
  Send(room_pdu::OUTGOING_EXPORTER_ERROR_NOTIFY, room_pdu::SerializeBody(notice));
  // Another participant cannot speak for the server.
  Send(room_pdu::OUTGOING_EXPORTER_ERROR_NOTIFY, room_pdu::SerializeBody(notice),
       22);
  {
    // The listener takes this same lock on the receive thread, so the block releases it before the
    // next notice is sent.
    std::lock_guard<std::mutex> hold(lock);
    // Two notices were sent and one arrived: the one from node 22 was dropped.
    EXPECT_EQ((std::vector<std::string>{"e9 42 push lost"}), results);
    ASSERT_EQ(1u, threads.size());
    EXPECT_EQ(room_->worker(), threads[0]);
  }
  module()->setListener(nullptr);
  Send(room_pdu::OUTGOING_EXPORTER_ERROR_NOTIFY, room_pdu::SerializeBody(notice));
  std::lock_guard<std::mutex> hold(lock);
  EXPECT_EQ(1u, results.size());
}

// A local recorder records under its path as the recording library
// normalises it: separators turned, "." and ".." resolved.
TEST_F(StreamExporterTest, ALocalRecordersPathIsTheLibrarysNormalisedOne) {
  mediacrate_testing::RecordingKvf kvf;
  JoinWithUsers();
  // In the first case the separators turn to give /tmp/old/../meeting.kvf, and ".." then removes
  // "old". In the second, "." and the doubled separator vanish.
  const struct {
    const char* given;
    const char* recorded;
  } cases[] = {
      {"/tmp\\old\\..\\meeting.kvf", "/tmp/meeting.kvf"},
      {"/tmp/./rec//a.kvf", "/tmp/rec/a.kvf"},
  };
  for (const auto& c : cases) {
    // A fresh empty id in each round makes the module generate one; a filled id would be used
    // again as it stands.
    std::string eId;
    ASSERT_EQ(0, module()->createLocalRecorder(eId, c.given,
                                               ViewInfo(640, 360, 500)))
        << c.given;
    EXPECT_EQ(c.recorded,
              module()->localExporter().findById(eId)->info().destUrl)
        << c.given;
    EXPECT_EQ(0, module()->stopExporter(eId));
  }
}

TEST_F(StreamExporterTest, LocalIdsGoToTheLocalExporterOthersToTheServer) {
  mediacrate_testing::RecordingKvf kvf;
  JoinWithUsers();
  std::string eId;
  ASSERT_EQ(0, module()->createLocalRecorder(eId, "/tmp\\meeting.kvf",
                                             ViewInfo(640, 360, 500)));
  ASSERT_EQ(32u, eId.size());
  vexo::nyx::IVideoMixer* local = module()->getLocalVideoMixer(eId);
  ASSERT_NE(nullptr, local);
  // Both getters return the same mixer because getVideoMixer goes to whichever exporter holds the
  // id, and the local one is asked first.
  EXPECT_EQ(local, module()->getVideoMixer(eId));
  EXPECT_EQ("/tmp/meeting.kvf",
            module()->localExporter().findById(eId)->info().destUrl);
  // Application data is looked up among the server exporters only, so a local id is unknown there
  // and gives 1011.
  EXPECT_EQ(1011, module()->updateExporterInfo(eId, "app"));
  EXPECT_EQ(0, module()->selectAudio4Exporter(eId, "userId2allUser"));
  // Repeating a selection that is already in force answers 1001 instead of 0, so a non-zero code
  // here does not mean the exporter was lost.
  EXPECT_EQ(1001, module()->selectAudio4Exporter(eId, "userId2allUser"));
  // Deleting is not supported for a local exporter and leaves it in place, which is why the stop
  // that follows still succeeds.
  EXPECT_EQ(1004, module()->deleteExporter(eId));
  EXPECT_EQ(0, module()->stopExporter(eId));
  EXPECT_TRUE(SentOf(9031).empty());
  EXPECT_EQ(nullptr, module()->getLocalVideoMixer(eId));
  // Gone locally: the id now goes to the server exporter.
  EXPECT_EQ(1011, module()->selectAudio4Exporter(eId, "u2"));
  // Unlike a selection, a stop for an id nobody holds is sent on to the server and answers 0,
  // hence the single destroy request counted next.
  EXPECT_EQ(0, module()->stopExporter(eId));
  EXPECT_EQ(1u, SentOf(9031).size());
}

// The id is written before the request is sent, so after a failure the caller holds an id that no
// exporter has: the item is dropped again and its mixer is null.
TEST_F(StreamExporterTest, AFailedCreateSendStillFillsTheId) {
  JoinWithUsers();
  main()->FailSends(1016);
  std::string eId;
  EXPECT_NE(0, CreateLivecast(eId));
  EXPECT_EQ(32u, eId.size());
  main()->FailSends(0);
  EXPECT_EQ(nullptr, module()->getVideoMixer(eId));
}

// The ids "a", "b" and "c" are chosen by the caller and kept. The recorder is created without a
// completion callback, which is allowed.
TEST_F(StreamExporterTest, StopAllAndUninitEndEveryExporter) {
  JoinWithUsers();
  std::string a = "a", b = "b";
  ASSERT_EQ(0, CreateLivecast(a));
  ASSERT_EQ(0, module()->createServerRecorder(b, "rec", ViewInfo(), nullptr));
  EXPECT_EQ(0, module()->stopExporterAll());
  EXPECT_EQ(2u, SentOf(9031).size());
  EXPECT_EQ(nullptr, module()->getVideoMixer("a"));

  std::string c = "c";
  ASSERT_EQ(0, CreateLivecast(c));
  module()->UnInit();
  // The count includes the two earlier destroys, so UnInit itself sent the third. It has to do so
  // while it still has the room to send through.
  EXPECT_EQ(3u, SentOf(9031).size());
  EXPECT_EQ(0u, module()->serveExporter().itemCount());
}

// Leaving ends the server's exporters while the room can still tell it:
// the destroy requests go out before the channel closes.
TEST_F(StreamExporterTest, LeavingTellsTheServerToEndEachExporter) {
  JoinWithUsers();
  std::string a = "a", b = "b";
  ASSERT_EQ(0, CreateLivecast(a));
  ASSERT_EQ(0, module()->createServerRecorder(b, "rec", ViewInfo(), nullptr));
  ASSERT_EQ(0, room_->leave(0));
  std::vector<std::string> ended;
  for (const std::string& body : SentOf(9031)) {
    room_pdu::OutgoingDestroyExporterReq req;
    ASSERT_TRUE(req.ParseFromString(body));
    ended.push_back(req.exporter_id());
  }
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), ended);
  // The disconnect is the last call on the channel, so both destroy requests went out before it.
  EXPECT_EQ("DisConnect", main()->Calls().back());
}

// Replies arrive on the receive thread while the application stops and
// deletes the exporters they are about.
TEST_F(StreamExporterTest, RepliesRaceStopsAndDeletes) {
  JoinWithUsers();
  module()->setListener([](const std::string&, int, const std::string&) {});
  std::atomic<bool> done{false};
  std::thread replies([&] {
    for (int i = 0; i < 200 && !done; ++i) {
      room_pdu::OutgoingCreateStreamsExporterRep rep;
      rep.set_id(i);
      // Every third reply is a failure. As 3 and 8 share no factor, a full run gives each id both
      // outcomes: e0 gets 4001 at i = 0 and success at i = 8.
      rep.set_result(i % 3 == 0 ? 4001 : 0);
      rep.set_exporter_id("e" + std::to_string(i % 8));
      rep.set_play_urls(kUrls);
      main()->Deliver(room_pdu::SerializeEnvelope(
          room_pdu::OUTGOING_CREATE_STREAMS_EXPORTER_REP, 0, 0, 0,
          room_pdu::SerializeBody(rep)));
      room_pdu::OutgoingDestroyExporterRep destroyed;
      destroyed.set_id(i);
      destroyed.set_result(0);
      destroyed.set_exporter_id("e" + std::to_string(i % 8));
      main()->Deliver(room_pdu::SerializeEnvelope(
          room_pdu::OUTGOING_DESTROY_EXPORTER_REP, 0, 0, 0,
          room_pdu::SerializeBody(destroyed)));
    }
  });
  // Each round ends all eight ids, the even ones by a stop and the odd ones by a delete, so the
  // next round creates them again under the same names while late replies for the old ones may
  // still arrive.
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 8; ++i) {
      std::string eId = "e" + std::to_string(i);
      CreateLivecast(eId);
      module()->selectAudio4Exporter(eId, "u2");
    }
    for (int i = 0; i < 8; i += 2)
      module()->stopExporter("e" + std::to_string(i));
    for (int i = 1; i < 8; i += 2)
      module()->deleteExporter("e" + std::to_string(i));
  }
  // The order matters: the flag lets the sender finish early, the join guarantees that no more
  // replies are queued, and only then can SyncWorker drain the receive thread. The 200 ms run out
  // any 100 ms merge still pending from the selections.
  done = true;
  replies.join();
  SyncWorker();
  Advance(200);
  EXPECT_EQ(0u, module()->serveExporter().itemCount());
}

}  // namespace
}  // namespace rtcimp
