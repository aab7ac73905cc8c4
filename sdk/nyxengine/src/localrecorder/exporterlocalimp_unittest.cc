/*
 * Runs an Exporter4Local between a fake owner with a recorder session on one side and a recording
 * KVF layer on the other, and compares the calls that arrive at both ends as lines of text. Frames
 * enter through the session's Push calls, pass the exporter to the items or bare sinks subscribed
 * to that medium, and for items end as writer.writeMedia calls in kvf_. An item has to be created
 * before a medium is selected for it, and the session's call list is cleared between steps so that
 * a comparison covers one step only. The later tests add threads, to check what a subscriber may
 * do during a call and what an unsubscribe waits for.
 */
#include "src/localrecorder/exporterlocalimp.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "mediacrate/testing/recording_kvf.h"
#include "src/livecast/testing/other_thread_calls.h"
#include "src/localrecorder/exporterlocalitem.h"
#include "src/localrecorder/testing/fake_exporter_owner.h"
#include "src/localrecorder/testing/recorder_session.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace rtcimp {
namespace {

// Gives a video frame a readable payload: Bytes("key") shows up again as "key" at the end of the
// line that Media returns.
std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

using mediacrate_testing::KvfCall;
using mediacrate_testing::RecordingKvf;
typedef std::vector<std::string> Lines;
typedef ExporterItem::VideoInfo VideoInfo;

// Puts one space before each argument, an empty one included, which is why an expected line such
// as "writer.addStream u2_cam 0 " ends in a blank. The object number, the result and the media
// data are left out; callers that need them read them from the call.
std::string Describe(const KvfCall& call) {
  std::string text = call.call;
  for (const std::string& arg : call.args)
    text += " " + arg;
  return text;
}

// The lines from the |first|-th on.
Lines From(const Lines& lines, size_t first) {
  // A list shorter than |first| gives an empty result instead of an iterator past the end, so a
  // missing call shows up as a failed comparison and not as a crash.
  return first < lines.size() ? Lines(lines.begin() + first, lines.end())
                              : Lines();
}

class ExporterLocalTest : public ::testing::Test {
 protected:
  ExporterLocalTest() {
    // exporter_ has already been constructed with &owner_ when this body runs. Tests likewise
    // change owner_ later, before the item or selection that depends on it.
    owner_.session = session_.get();
    owner_.selfUserId = "me";
  }

  // A registered item of |type|, or null with the result in |rv|.
  ExporterItemLocal* Create(int type,
                            const std::string& dest,
                            std::string eId = "",
                            int* rv = nullptr) {
    // |eId| is a copy of the caller's string, and the factory writes a generated id into it when
    // it is empty. The lookup below therefore has to use this local and not what the caller
    // passed.
    ExporterItem* item = ExporterItem::createExporter(type, eId, dest);
    EXPECT_NE(nullptr, item);
    const int result =
        exporter_->createExporter(item, ExporterItem::ViewInfo(640, 360, 500));
    if (rv)
      *rv = result;
    if (result != 0)
      return nullptr;
    // The cast is unchecked: it holds only for types whose items derive from ExporterItemLocal. A
    // test that adds another kind of item needs its own way to fetch it.
    return static_cast<ExporterItemLocal*>(exporter_->findById(eId));
  }
  // The calls of writer (or player) |object|, |withMedia| or without.
  Lines Calls(const std::string& prefix, int object, bool withMedia = false) {
    // Both filters have to match: the prefix tells writer calls from player calls, the number
    // tells one writer from another. The order of the calls is kept, so tests can compare
    // sequences and take the last one with back().
    Lines lines;
    for (const KvfCall& call : kvf_.calls()) {
      if (call.call.compare(0, prefix.size(), prefix) != 0 ||
          call.object != object)
        continue;
      // Frames are skipped by default so that a list of metadata and commands does not depend on
      // how many frames were pushed in between.
      if (!withMedia && call.call == "writer.writeMedia")
        continue;
      lines.push_back(Describe(call));
    }
    return lines;
  }
  // The payload goes last on the line, as raw bytes, so a test can read a sample by counting back
  // from the end.
  Lines Media(int writer) {
    Lines lines;
    for (const KvfCall& call : kvf_.callsOf("writer.writeMedia")) {
      if (call.object == writer)
        lines.push_back(Describe(call) + " " + call.data);
    }
    return lines;
  }

  RecordingKvf kvf_;
  rtcbase::scoped_refptr<testing::RecorderSession> session_ =
      testing::RecorderSession::Create();
  testing::FakeExporterOwner owner_;
  // Declared last, so destroyed first: its destructor stops the items still registered, which
  // calls the session and closes writers, and those members have to be alive at that point.
  std::unique_ptr<Exporter4Local> exporter_{new Exporter4Local(&owner_)};
};

// Opening a plain recorder makes exactly five writer calls: the create, three metadata entries and
// the view, whose 640 and 360 come from Create. The second half, and the layout test further down,
// skip these five with From(..., 5), so a new call at opening changes those offsets too.
TEST_F(ExporterLocalTest, OpensWithItsMetadataThenTheView) {
  owner_.roomId = "r1";
  ExporterItemLocal* item = Create(1, "rec/a.kvf", "e1");
  ASSERT_NE(nullptr, item);
  EXPECT_TRUE(item->running());
  EXPECT_EQ(
      (Lines{"writer.create rec/a.kvf 0", "writer.addMetaData recordid e1",
             "writer.addMetaData roomid r1", "writer.addMetaData creatorid me",
             "writer.addCommand mergeview w=640;h=360;"}),
      Calls("writer.", 0));

  exporter_->updateInfo("e1", "app");
  // Once the file is open each setter writes its own metadata line at once, and setting a value
  // again appends another line instead of replacing the first: 2 is written as "fit", 5 as "corp",
  // and both stay in the list.
  EXPECT_EQ(0, item->setScaleType(2));
  EXPECT_EQ(0, item->setScaleType(5));
  EXPECT_EQ(0, item->setAutoLayout(true));
  EXPECT_EQ(0, item->addMetaData("k", "v"));
  EXPECT_EQ(
      (Lines{"writer.addMetaData appdata app",
             "writer.addMetaData scaletype fit",
             "writer.addMetaData scaletype corp",
             "writer.addMetaData autolayout true", "writer.addMetaData k v"}),
      From(Calls("writer.", 0), 5));
}

TEST_F(ExporterLocalTest, ItemsOnOneMediumShareOneSessionRecorder) {
  ExporterItemLocal* first = Create(1, "a.kvf", "e1");
  ExporterItemLocal* second = Create(1, "b.kvf", "e2");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(0, exporter_->selectAudio("e1", "u2"));
  EXPECT_EQ(0, exporter_->selectAudio("e2", "u2"));
  EXPECT_EQ((Lines{"createRecorder sink u2 1",
                   "selectAudio4Recorder u2 u2/mic-of-u2/1"}),
            session_->RecorderCalls());
  EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"u2", 2}}),
            exporter_->recorders());

  // One frame from the session reaches both files: the sharing happens at the session recorder,
  // while each item still writes to its own writer.
  ASSERT_TRUE(session_->PushAudio("u2", {1, 2}));
  EXPECT_EQ(1u, Media(0).size());
  EXPECT_EQ(1u, Media(1).size());

  // With the setup calls cleared, the empty list after the first stop shows that the session is
  // left alone while the count goes from 2 to 1. Only the second stop, from 1 to 0, ends the
  // recorder.
  session_->ClearRecorderCalls();
  EXPECT_EQ(0, exporter_->stopItem("e1"));
  EXPECT_EQ(Lines{}, session_->RecorderCalls());
  EXPECT_EQ(0, exporter_->stopItem("e2"));
  EXPECT_EQ(Lines{"stopRecorder u2"}, session_->RecorderCalls());
  EXPECT_TRUE(exporter_->recorders().empty());
  EXPECT_EQ(0, kvf_.liveWriters());
}

// The two special ids select everybody's audio, with or without the own user. Any other id, the
// own user's included, is selected by that user's microphone. In all cases the recorder and the
// written stream keep the id that was asked for.
TEST_F(ExporterLocalTest, AudioIdsChooseTheSessionsSelection) {
  struct Case {
    std::string userId;
    std::string selection;
  };
  const Case cases[] = {
      {vexo::NYX_userId_allUser, "selectAllAudio4Recorder userId2allUser"},
      {vexo::NYX_userId_allUserWithoutMe,
       "selectAllAudioWithoutMe4Recorder userId2withoutMe"},
      {"u2", "selectAudio4Recorder u2 u2/mic-u2/1"},
      {"me", "selectAudio4Recorder me me/own-mic/1"},
  };
  // Replaces the fake owner's default answer, which in the test above names the device
  // "mic-of-u2".
  owner_.microphones = {{"u2", "mic-u2"}, {"me", "own-mic"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userId);
    const std::string eId = "e" + std::to_string(n++);
    ASSERT_NE(nullptr, Create(1, eId + ".kvf", eId));
    session_->ClearRecorderCalls();
    EXPECT_EQ(0, exporter_->selectAudio(eId, c.userId));
    EXPECT_EQ((Lines{"createRecorder sink " + c.userId + " 1", c.selection}),
              session_->RecorderCalls());
    // n was already advanced when the id was made, so the writer opened in this round is n - 1: in
    // the first round n is 1 and the writer is 0. This needs each round to open exactly one
    // writer.
    EXPECT_EQ(Lines{"writer.addStream " + c.userId + " 0 "},
              Lines{Calls("writer.", n - 1).back()});
  }
}

// The owner of a video is what stands before the last underscore of its id: "u2_cam_1" is selected
// with owner "u2_cam", while the tests below get "u3" from "u3_cam". A user id that contains an
// underscore itself thus stays whole.
TEST_F(ExporterLocalTest, AVideoIsSelectedWithItsOwnerAndCarriesItsCodec) {
  ExporterItemLocal* item = Create(1, "a.kvf", "e1");
  ASSERT_NE(nullptr, item);
  ASSERT_EQ(0, item->addSubVideo("u2_cam_1", 3, 0, 0, 0.5f, 0.5f));
  EXPECT_EQ((Lines{"createRecorder sink u2_cam_1 1",
                   "selectVideo4Recorder u2_cam_1 u2_cam/u2_cam_1/2"}),
            session_->RecorderCalls());
  ASSERT_TRUE(session_->PushVideo("u2_cam_1", 640, 360, true, Bytes("key")));
  ASSERT_TRUE(session_->PushAudio("u2_cam_1", {7}));
  // The sample 7 is written as two bytes, low byte first. The expected string is built with an
  // explicit length of 2 because its second byte is zero, where a plain C string would end.
  EXPECT_EQ((Lines{"writer.writeMedia u2_cam_1 2 3 "
                   "codec=1;w=640;h=360;r=0;key=1; key",
                   "writer.writeMedia u2_cam_1 1 2 codec=0;rate=16000;ch=1; " +
                       std::string("\x07\x00", 2)}),
            Media(0));
}

// A changed layout is written as another video-add with the same id, here with z going from 1 to 2
// and the position to 0.5, and not as a command of its own. The stream is added to the file only
// once.
TEST_F(ExporterLocalTest, LayoutChangesWriteVideoAddWithoutASecondRecorder) {
  ExporterItemLocal* item = Create(1, "a.kvf", "e1");
  ExporterItemLocal* other = Create(1, "b.kvf", "e2");
  ASSERT_TRUE(item && other);
  ASSERT_EQ(0, item->addSubVideo("u2_cam", 1, 0, 0, 0.5f, 0.5f));
  ASSERT_EQ(0, other->addSubVideo("u2_cam", 1, 0, 0, 1, 1));
  ASSERT_EQ(0, item->modSubVideo("u2_cam", 2, 0.5f, 0.5f, 0.5f, 0.5f));
  EXPECT_EQ((Lines{"writer.addStream u2_cam 0 ",
                   "writer.addCommand video-add "
                   "id=u2_cam;z=1;x=0;y=0;w=0.5;h=0.5;",
                   "writer.addCommand video-add "
                   "id=u2_cam;z=2;x=0.5;y=0.5;w=0.5;h=0.5;"}),
            From(Calls("writer.", 0), 5));
  // Starting a session recorder logs two lines, the create and the selection, so the two lines
  // seen for both items and the layout change count as 2 / 2 = 1 recorder. A second recorder would
  // have made it 4 / 2 = 2.
  EXPECT_EQ(1, session_->RecorderCalls().size() / 2);

  // The first removal is written to that item's file at once but does not reach the session, since
  // the other item still records u2_cam. The second removal takes away the last subscriber.
  session_->ClearRecorderCalls();
  EXPECT_TRUE(item->rmvSubVideo("u2_cam"));
  EXPECT_EQ("writer.addCommand video-rmv id=u2_cam;",
            Calls("writer.", 0).back());
  EXPECT_EQ(Lines{}, session_->RecorderCalls());
  EXPECT_TRUE(other->rmvSubVideo("u2_cam"));
  EXPECT_EQ(Lines{"stopRecorder u2_cam"}, session_->RecorderCalls());
}

TEST_F(ExporterLocalTest, ASingleVideoIsRecordedFullPicture) {
  ExporterItemLocal* item = Create(1, "a.kvf", "e1");
  ASSERT_NE(nullptr, item);
  ASSERT_EQ(0, exporter_->selectMixedVideos(
                   "e1", {VideoInfo("u2_cam", 0, 0, 0.5f, 0.5f, 1),
                          VideoInfo("u3_cam", 0.5f, 0, 0.5f, 0.5f, 2)}));
  // Going from a mix to a single video drops the whole mix first: u3_cam is stopped and created
  // anew although it was already being recorded. Its layout changes from a quarter at x=0.5 with
  // z=2 to the full picture with z=0.
  session_->ClearRecorderCalls();
  EXPECT_EQ(0, exporter_->selectSingleVideo("e1", "u3_cam"));
  EXPECT_EQ((Lines{"stopRecorder u2_cam", "stopRecorder u3_cam",
                   "createRecorder sink u3_cam 1",
                   "selectVideo4Recorder u3_cam u3/u3_cam/2"}),
            session_->RecorderCalls());
  EXPECT_EQ("writer.addCommand video-add id=u3_cam;z=0;x=0;y=0;w=1;h=1;",
            Calls("writer.", 0).back());
  EXPECT_EQ(Lines{"u3_cam"}, item->recordedVideos());
  // Choosing the video that is already recorded alone gives 1001 and not 0, so a caller has to
  // expect a non-zero result from a repeated selection.
  EXPECT_EQ(1001, exporter_->selectSingleVideo("e1", "u3_cam"));

  // Back to a mix: the single video's recorder goes unless listed again.
  session_->ClearRecorderCalls();
  EXPECT_EQ(0, exporter_->selectMixedVideos(
                   "e1", {VideoInfo("u2_cam", 0, 0, 0.5f, 0.5f, 1)}));
  EXPECT_EQ((Lines{"stopRecorder u3_cam", "createRecorder sink u2_cam 1",
                   "selectVideo4Recorder u2_cam u2/u2_cam/2"}),
            session_->RecorderCalls());
}

TEST_F(ExporterLocalTest, PauseDropsFramesAndResumeWritesAgain) {
  ExporterItemLocal* item = Create(1, "a.kvf", "e1");
  ASSERT_NE(nullptr, item);
  ASSERT_EQ(0, exporter_->selectAudio("e1", "u2"));
  ASSERT_TRUE(session_->PushAudio("u2", {1}));
  // The flag says whether to run: false pauses, true resumes. A pause keeps the subscription and
  // the session recorder, as the check below shows, and only keeps frames from the writer; the
  // frame with sample 2 is lost, not written later.
  EXPECT_EQ(0, exporter_->pauseResume("e1", false));
  ASSERT_TRUE(session_->PushAudio("u2", {2}));
  EXPECT_TRUE(session_->HasRecorder("u2"));
  EXPECT_EQ(0, exporter_->pauseResume("e1", true));
  ASSERT_TRUE(session_->PushAudio("u2", {3}));
  const Lines media = Media(0);
  ASSERT_EQ(2u, media.size());
  // Each frame here is a single 16-bit sample, low byte first, at the very end of the line, so
  // size() - 2 is the position of its low byte. The values 1 and 3 show that the frame between
  // them was dropped.
  EXPECT_EQ('\x01', media[0][media[0].size() - 2]);
  EXPECT_EQ('\x03', media[1][media[1].size() - 2]);
}

// A type 2 item has a player beside its writer, and the order of closing matters: the last command
// goes to the writer, then the player is stopped and destroyed, and the writer is destroyed last.
TEST_F(ExporterLocalTest, StopRemovesEveryRecorderBeforeTheFileCloses) {
  ExporterItemLocal* item = Create(2, "r/a.kvf", "e1");
  ASSERT_NE(nullptr, item);
  ASSERT_EQ(0, exporter_->selectAudio("e1", vexo::NYX_userId_allUser));
  ASSERT_EQ(0, item->addSubVideo("u2_cam", 0, 0, 0, 1, 1));
  EXPECT_EQ(0, exporter_->stopItem("e1"));
  EXPECT_EQ(0u, session_->RecorderCount());
  EXPECT_EQ(0, kvf_.liveWriters());
  EXPECT_EQ(0, kvf_.livePlayers());
  const Lines names = kvf_.callNames(false);
  // Stepping back four from the end needs at least four recorded calls; the opening of the writer
  // alone makes five.
  const Lines tail(names.end() - 4, names.end());
  EXPECT_EQ((Lines{"writer.addCommand", "player.stop", "player.destroy",
                   "writer.destroy"}),
            tail);
  EXPECT_FALSE(exporter_->hasItem("e1"));
}

// The last part of the path has to end in ".kvf" with something before it, and only that ending is
// replaced: "r.kvf/a.kvf" becomes "r.kvf/a.mp4" with its directory untouched. An empty name as in
// "r/.kvf" or a closing slash is refused with 1008 before any writer or player is created.
TEST_F(ExporterLocalTest, RealTimeRecordersNameTheirMp4) {
  struct Case {
    const char* dest;
    int result;
    const char* mp4;
  };
  const Case cases[] = {
      {"r/a.kvf", 0, "r/a.mp4"},   {"r.kvf/a.kvf", 0, "r.kvf/a.mp4"},
      {"a.kvf", 0, "a.mp4"},       {"r/a.mp4", 1008, nullptr},
      {"r/a", 1008, nullptr},      {"r/.kvf", 1008, nullptr},
      {"r/a.kvf/", 1008, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dest);
    // Items of earlier cases stay open, so the recorded calls are cleared to make index 0 below
    // mean the first call of this case. The path also serves as the exporter id, which keeps the
    // ids distinct.
    kvf_.clear();
    int rv = -1;
    ExporterItemLocal* item = Create(2, c.dest, c.dest, &rv);
    EXPECT_EQ(c.result, rv);
    if (c.mp4) {
      ASSERT_NE(nullptr, item);
      // Only the writer's create is checked for its place, as the very first call. The player's
      // calls are looked up by name, so their order among each other is not checked here.
      EXPECT_EQ((Lines{std::string("writer.create ") + c.dest + " 1",
                       std::string("player.create ") + c.dest + " 1",
                       std::string("player.setDestFile ") + c.mp4,
                       "player.start 0 100"}),
                (Lines{Describe(kvf_.calls()[0]),
                       Describe(kvf_.callsOf("player.create")[0]),
                       Describe(kvf_.callsOf("player.setDestFile")[0]),
                       Describe(kvf_.callsOf("player.start")[0])}));
    } else {
      EXPECT_EQ(nullptr, item);
      EXPECT_EQ(Lines{}, kvf_.callNames());
    }
  }
}

// Unlike type 2, the player is given the destination itself through setDestUrl and no mp4 name is
// derived. The list is compared in full, so a setDestFile call would fail it.
TEST_F(ExporterLocalTest, ALivecastPushesToItsUrl) {
  ASSERT_NE(nullptr, Create(3, "rtmp://127.0.0.1/live/s", "e1"));
  EXPECT_EQ((Lines{"player.create rtmp://127.0.0.1/live/s 1",
                   "player.setDestUrl rtmp://127.0.0.1/live/s",
                   "player.start 0 100"}),
            Calls("player.", 0));
}

// Lets the opening fail at one step after another. The later the step, the more is already open:
// when setDestFile is refused, both a writer and a player exist and have to be closed again, and
// the item must not stay registered.
TEST_F(ExporterLocalTest, FailuresLeaveNothingOpen) {
  struct Case {
    const char* name;
    int type;
    const char* call;
    int result;
  };
  const Case cases[] = {
      {"no writer", 1, "writer.create", 1008},
      {"recordid refused", 1, "writer.addMetaData", 5},
      {"view refused", 1, "writer.addCommand", 5},
      {"no transfer", 2, "player.create", 1001},
      {"mp4 refused", 2, "player.setDestFile", 1001},
      {"push refused", 3, "player.start", 1001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kvf_.clear();
    // A failure set for one case would otherwise still apply in the next and stop the opening at
    // an earlier step than the one meant.
    kvf_.clearFailures();
    // Where 1008 or 1001 is expected the layer fails with 1, so the result has to be the
    // exporter's own translation. In the cases with 5 the layer's code itself has to come through
    // unchanged.
    kvf_.failCall(c.call, c.result == 1008 || c.result == 1001 ? 1 : c.result);
    int rv = 0;
    const std::string dest =
        c.type == 3 ? "rtmp://127.0.0.1/live/s" : "r/a.kvf";
    EXPECT_EQ(nullptr, Create(c.type, dest, c.name, &rv));
    EXPECT_EQ(c.result, rv);
    EXPECT_EQ(0, kvf_.liveWriters());
    EXPECT_EQ(0, kvf_.livePlayers());
    EXPECT_FALSE(exporter_->hasItem(c.name));
  }
}

TEST_F(ExporterLocalTest, FailedSessionCallsKeepNoRecorder) {
  ExporterItemLocal* item = Create(1, "a.kvf", "e1");
  ASSERT_NE(nullptr, item);
  // When the session recorder cannot be created, the selection has to be undone on both levels:
  // the item still reports no audio user, and the exporter keeps no entry that a later subscriber
  // would join.
  session_->SetResult("createRecorder", 1001);
  EXPECT_EQ(1001, exporter_->selectAudio("e1", "u2"));
  EXPECT_EQ(vexo::NYX_userId_noneUser, item->audioUserId());
  EXPECT_TRUE(exporter_->recorders().empty());

  session_->SetResult("createRecorder", 0);
  // Now the create succeeds and the selection after it fails. The recorder exists by then, so it
  // has to be stopped again, which is the third line expected below.
  session_->SetResult("selectVideo4Recorder", 1011);
  session_->ClearRecorderCalls();
  EXPECT_EQ(1011, item->addSubVideo("u2_cam", 0, 0, 0, 1, 1));
  EXPECT_EQ(
      (Lines{"createRecorder sink u2_cam 1",
             "selectVideo4Recorder u2_cam u2/u2_cam/2", "stopRecorder u2_cam"}),
      session_->RecorderCalls());
  EXPECT_EQ(0u, session_->RecorderCount());
  EXPECT_TRUE(exporter_->recorders().empty());
  EXPECT_TRUE(item->recordedVideos().empty());
  // A mix whose videos the session refuses is no success.
  EXPECT_EQ(1001, exporter_->selectMixedVideos(
                      "e1", {VideoInfo("u3_cam", 0, 0, 0.5f, 0.5f, 1)}));
  // The refusal is still 1011 at this point, but the mix reports 1001, whereas addSubVideo above
  // passed 1011 on. Either way no recorder is left.
  EXPECT_EQ(0u, session_->RecorderCount());

  // Has to exist before the call whose log line it is to catch.
  rtcbase::testing::SdkLogCapture capture;
  EXPECT_EQ(1011, exporter_->local_stopRecorder(item, "nobody"));
  EXPECT_TRUE(capture.Contains("can't find. rId=nobody"));
  EXPECT_EQ(1008, exporter_->local_createRecorder(item, "", true));
}

// findItem and deleteItem answer 1004 even for an id that is registered, and deleteItem leaves the
// item in place. A local item is ended through stopItem.
TEST_F(ExporterLocalTest, LocalExportersAreNeitherFoundNorDeleted) {
  ASSERT_NE(nullptr, Create(1, "a.kvf", "e1"));
  EXPECT_EQ(1004, exporter_->findItem("e1"));
  EXPECT_EQ(1004, exporter_->deleteItem("e1"));
  EXPECT_TRUE(exporter_->hasItem("e1"));
  // An item that never opened stops without touching anything.
  ExporterItemLocalRecorder loose;
  loose.stop();
  EXPECT_FALSE(loose.hasWriter());
  // Without an open writer these calls are refused with 1008 and do not fall back to storing the
  // value for a later opening.
  EXPECT_EQ(1008, loose.addMetaData("k", "v"));
  EXPECT_EQ(1008, loose.addSubVideo("u2_cam", 0, 0, 0, 1, 1));
}

TEST_F(ExporterLocalTest, TheExporterStopsItsItemsWhenDestroyed) {
  ExporterItemLocal* item = Create(1, "a.kvf", "e1");
  ASSERT_NE(nullptr, item);
  ASSERT_EQ(0, exporter_->selectAudio("e1", "u2"));
  // Nobody calls stopItem here: destroying the exporter alone has to end the session recorder and
  // close the file. The fakes outlive it and can still be asked.
  exporter_.reset();
  EXPECT_EQ(0u, session_->RecorderCount());
  EXPECT_EQ(0, kvf_.liveWriters());
}

TEST_F(ExporterLocalTest, TheFactoryMakesTheLocalKinds) {
  struct Case {
    int type;
    bool made;
  };
  const Case cases[] = {{0, false}, {1, true},  {2, true},
                        {3, true},  {7, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    std::string eId;
    rtcbase::testing::SdkLogCapture capture;
    // The factory returns a raw pointer that the caller owns; since these items are never handed
    // to an exporter, the test has to free them itself.
    std::unique_ptr<ExporterItem> item(
        ExporterItem::createExporter(c.type, eId, "r/a.kvf"));
    EXPECT_EQ(c.made, item != nullptr);
    if (!c.made) {
      EXPECT_EQ("", eId);
      EXPECT_TRUE(
          capture.Contains("invalid params. type=" + std::to_string(c.type) +
                           ", eId=, destUrl=r/a.kvf"));
      continue;
    }
    EXPECT_EQ(c.type, item->type());
    // The id passed in was empty, so the factory made one of 32 lowercase hex digits and wrote it
    // back through the argument. A refused type leaves the argument empty, and a given id such as
    // "mine" below is kept.
    EXPECT_EQ(32u, eId.size());
    EXPECT_EQ(std::string::npos, eId.find_first_not_of("0123456789abcdef"));
    EXPECT_EQ(eId, item->info().exporterId);
    EXPECT_EQ("r/a.kvf", item->info().destUrl);
    // Making an item opens nothing; it becomes valid only later, so creation by the factory and
    // opening by the exporter can fail separately.
    EXPECT_FALSE(item->isValid());
  }
  std::string eId = "mine";
  std::unique_ptr<ExporterItem> item(
      ExporterItem::createExporter(1, eId, "x.kvf"));
  EXPECT_EQ("mine", eId);
  EXPECT_NE(nullptr, dynamic_cast<ExporterItemLocalRecorder*>(item.get()));
}

// Threads that deliver, as the session's media threads do, a frame to each
// recorder in turn (audio to ids without "_", video to the others) until
// they are stopped.
class MediaThreads {
 public:
  MediaThreads(testing::RecorderSession* session,
               const std::vector<std::string>& recorderIds,
               int count) {
    for (int n = 0; n < count; ++n) {
      // Each thread gets its own copy of the ids but shares the session pointer, so the session
      // has to live until Stop has joined the threads. The results of the pushes are ignored
      // because an id may have no recorder at that moment.
      threads_.emplace_back([this, session, recorderIds] {
        const std::vector<int16_t> block(160, 100);
        const std::vector<uint8_t> frame(64, 7);
        while (running_) {
          for (const std::string& id : recorderIds) {
            if (id.find('_') == std::string::npos)
              session->PushAudio(id, block);
            else
              session->PushVideo(id, 320, 180, false, frame);
          }
          std::this_thread::yield();
        }
      });
    }
  }
  ~MediaThreads() { Stop(); }
  void Stop() {
    // The flag has to be cleared before the joins, or the loops would never end. Clearing the list
    // afterwards lets the destructor call Stop again after an explicit one: there is nothing left
    // to join twice.
    running_ = false;
    for (std::thread& thread : threads_)
      thread.join();
    threads_.clear();
  }

 private:
  std::atomic<bool> running_{true};
  std::vector<std::thread> threads_;
};

// Three media threads deliver while items on the same media are selected,
// stopped and removed: no frame reaches a closed writer, nothing races.
TEST_F(ExporterLocalTest, MediaThreadsPushWhileItemsStopAndGo) {
  // A local of the test, so that even when an ASSERT leaves early its destructor joins the threads
  // before the fixture's exporter and session go away.
  MediaThreads media(session_.get(), {"u2", "u2_cam", "u3_cam"}, 3);
  for (int round = 0; round < 30; ++round) {
    const std::string a = "a" + std::to_string(round);
    const std::string b = "b" + std::to_string(round);
    ASSERT_NE(nullptr, Create(1, a + ".kvf", a));
    ASSERT_NE(nullptr, Create(2, b + ".kvf", b));
    EXPECT_EQ(0, exporter_->selectAudio(a, "u2"));
    EXPECT_EQ(0, exporter_->selectAudio(b, "u2"));
    EXPECT_EQ(0, exporter_->selectMixedVideos(
                     a, {VideoInfo("u2_cam", 0, 0, 0.5f, 0.5f, 0),
                         VideoInfo("u3_cam", 0.5f, 0, 0.5f, 0.5f, 1)}));
    EXPECT_EQ(0, exporter_->selectSingleVideo(b, "u3_cam"));
    // Resumes in even rounds and pauses in odd ones, so items are stopped in both states while
    // frames arrive.
    EXPECT_EQ(0, exporter_->pauseResume(b, round % 2 == 0));
    if (round == 0) {
      // On a loaded machine the media threads may not have run yet: let
      // some media reach the open writers once, so the check below means
      // something.
      const auto give_up =
          std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (kvf_.count("writer.writeMedia") == 0 &&
             std::chrono::steady_clock::now() < give_up)
        std::this_thread::yield();
    }
    EXPECT_EQ(0, exporter_->stopItem(a));
    // In rounds 0, 3, 6 and so on b is the only item left and goes by stopAll, which gives that
    // path the same load as stopItem.
    if (round % 3 == 0)
      EXPECT_EQ(0, exporter_->stopAll());
    else
      EXPECT_EQ(0, exporter_->stopItem(b));
  }
  // Joined before the totals are read, so that no push is under way while they are checked.
  media.Stop();
  EXPECT_EQ(0u, exporter_->itemCount());
  EXPECT_TRUE(exporter_->recorders().empty());
  EXPECT_EQ(0u, session_->RecorderCount());
  EXPECT_EQ(0, kvf_.liveWriters());
  EXPECT_EQ(0, kvf_.livePlayers());
  // Without at least one written frame the loop below would have nothing to check and would pass.
  EXPECT_GT(kvf_.count("writer.writeMedia"), 0);
  // Every frame written went to a writer that was still open.
  for (const KvfCall& call : kvf_.callsOf("writer.writeMedia"))
    EXPECT_EQ(0, call.result);
}

// A subscriber as an application's stream-out is: it counts its frames
// and runs |during| inside each call.
class CallingBackSink : public Exporter4Local::ItemSink {
 public:
  void onVideoData(const std::string&,
                   int64_t,
                   vexo::nyx::VideoCodec,
                   int,
                   int,
                   bool,
                   const uint8_t*,
                   int) override {
    Called();
  }
  void onAudioData(const std::string&,
                   int64_t,
                   vexo::nyx::AudioCodec,
                   int,
                   int,
                   const uint8_t*,
                   int) override {
    Called();
  }
  // Not guarded by a lock, so set it only while no frame is being delivered. frames is atomic
  // because a media thread counts while the test's thread reads.
  std::function<void()> during;
  std::atomic<int> frames{0};

 private:
  void Called() {
    // Counted before |during| runs, so a call counts even when the sink is unsubscribed while
    // still inside it.
    ++frames;
    if (during)
      during();
  }
};

// Lets the tests below run once for audio and once for video, since the two reach a subscriber
// through different callbacks.
struct Medium {
  const char* id;
  bool audio;
  // One frame of the medium from the session; false once it is stopped.
  bool (*push)(testing::RecorderSession* session);
};
const Medium kMedia[] = {
    {"u2", true,
     [](testing::RecorderSession* s) { return s->PushAudio("u2", {1, 2}); }},
    {"u2_cam", false,
     [](testing::RecorderSession* s) {
       return s->PushVideo("u2_cam", 4, 2, true, Bytes("frame"));
     }},
};

// The subscribers are called with no lock of the exporter held: from
// inside its call a subscriber may wait for another thread that
// unsubscribes someone, and unsubscribe someone itself; whoever left
// before its turn gets nothing of that frame.
TEST_F(ExporterLocalTest, SubscribersMayUnsubscribeOthersFromInsideACall) {
  for (const Medium& m : kMedia) {
    SCOPED_TRACE(m.id);
    CallingBackSink first, second, third;
    // The order of subscribing matters: the test needs |first| to be called before the other two,
    // so that it can remove them before their turn in the same frame.
    for (CallingBackSink* sink : {&first, &second, &third})
      ASSERT_EQ(0, exporter_->local_createRecorder(sink, m.id, m.audio));
    testing::OtherThreadCalls calls;
    std::atomic<int> late{0};
    // Removes |second| from another thread and waits for that to return, then removes |third| on
    // its own thread. If a lock were held around the call, the other thread could not finish while
    // this one waits, and |late| would become 1.
    first.during = [&] {
      if (!calls.Returns([&] { exporter_->local_stopRecorder(&second, m.id); }))
        ++late;
      exporter_->local_stopRecorder(&third, m.id);
    };
    ASSERT_TRUE(m.push(session_.get()));
    // The other thread's call refers to |second| and |m|, so it has to be over before this round's
    // locals are destroyed.
    calls.Join();
    // The next frame is to be counted only; left in place, the callback would try to unsubscribe
    // the two sinks that are already gone.
    first.during = nullptr;
    EXPECT_EQ(0, late.load());
    EXPECT_EQ(1, first.frames.load());
    EXPECT_EQ(0, second.frames.load());
    EXPECT_EQ(0, third.frames.load());
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{m.id, 1}}),
              exporter_->recorders());
    ASSERT_TRUE(m.push(session_.get()));
    EXPECT_EQ(2, first.frames.load());
    EXPECT_EQ(0, exporter_->local_stopRecorder(&first, m.id));
    // The last subscriber has left, so the session recorder is stopped and the push finds nobody
    // to deliver to.
    EXPECT_FALSE(m.push(session_.get()));
  }
}

// An unsubscribe on one thread while a media thread is inside a call of
// that subscriber returns only once the call has: the application may
// destroy its stream-out as soon as the unsubscribe returns.
TEST_F(ExporterLocalTest, AnUnsubscribeWaitsForTheCallUnderWay) {
  for (const Medium& m : kMedia) {
    SCOPED_TRACE(m.id);
    CallingBackSink stays, leaving;
    ASSERT_EQ(0, exporter_->local_createRecorder(&stays, m.id, m.audio));
    ASSERT_EQ(0, exporter_->local_createRecorder(&leaving, m.id, m.audio));
    std::promise<void> stopped;
    std::future<void> stoppedDone = stopped.get_future();
    std::thread stopper;
    bool returnedDuringTheCall = false;
    // Runs on the media thread, inside the call that the stop has to wait for. The stop can
    // therefore return only after this function has, and the wait below needs its time limit:
    // without one, the two threads would wait for each other forever.
    leaving.during = [&] {
      stopper = std::thread([&] {
        exporter_->local_stopRecorder(&leaving, m.id);
        stopped.set_value();
      });
      // A stop that does not wait returns as soon as its thread has
      // started: at most 10 ms measured on the loaded shared machine
      // (see OtherThreadCalls); 200 ms is what it is given to show it.
      returnedDuringTheCall =
          stoppedDone.wait_for(std::chrono::milliseconds(200)) ==
          std::future_status::ready;
    };
    std::thread media([&] { m.push(session_.get()); });
    // This join comes first because |stopper| is assigned on the media thread; only afterwards is
    // it certain to hold the thread that the next line joins.
    media.join();
    stopper.join();
    EXPECT_FALSE(returnedDuringTheCall);
    EXPECT_EQ(1, leaving.frames.load());
    // A second frame shows that the unsubscribe took effect: |leaving| stays at 1 while |stays|,
    // still subscribed, goes to 2.
    ASSERT_TRUE(m.push(session_.get()));
    EXPECT_EQ(1, leaving.frames.load());
    EXPECT_EQ(2, stays.frames.load());
    EXPECT_EQ(0, exporter_->local_stopRecorder(&stays, m.id));
  }
}

}  // namespace
}  // namespace rtcimp
