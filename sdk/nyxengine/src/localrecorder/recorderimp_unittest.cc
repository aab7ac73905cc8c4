// The meeting's mix recorder over the local record module, a recording
// stream session and the recording library's stand-in: the order of the
// file's opening, the layout commands and recorders of the videos, which
// frames are written, the stops, and the stop that media threads race.

#include "src/localrecorder/recorderimp.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "mediacrate/testing/recording_kvf.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/localrecorder/localrecordimp.h"
#include "src/localrecorder/testing/recorder_session.h"
#include "src/room/testing/room_fixture.h"
#include "src/video/cameradeviceimp.h"
#include "src/video/videoimp.h"
#include "src/nyxbase/testing/sdk_fake_clock.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using mediacrate_testing::KvfCall;
using testing::RecorderSession;

// Names both the recorder of the mixed sound in the session and its stream in the file, so one
// constant serves the checks on RecorderCalls, those on Writes and the audio the tests push.
const char kAll[] = "userId2allUser";

class MixRecorderTest : public ::testing::Test {
 protected:
  MixRecorderTest() : session_(RecorderSession::Create()) {
    module_.Init(nullptr, session_, nullptr, nullptr);
    mix_ = module_.getMixRecorder();
  }
  // The recorders end and the file closes here at the latest, even when a test returned early from
  // a failed ASSERT.
  ~MixRecorderTest() override { module_.UnInit(); }

  // The writer's calls as "name arg,arg,...", writeMedia's without its
  // parameter text unless |parm|.
  Lines Writes(bool withMedia = true) {
    // Seven is the length of "writer.", which both picks the writer's calls and is cut off the
    // line. An addStream with the arguments u2_cam, 0 and an empty text becomes "addStream
    // u2_cam,0,": the last comma stands before the empty argument.
    Lines lines;
    for (const KvfCall& c : kvf_.calls()) {
      if (c.call.compare(0, 7, "writer.") != 0)
        continue;
      if (!withMedia && c.call == "writer.writeMedia")
        continue;
      std::string line = c.call.substr(7);
      for (size_t i = 0; i < c.args.size(); ++i)
        line += (i ? "," : " ") + c.args[i];
      lines.push_back(line);
    }
    return lines;
  }
  // Opens the file and then forgets the calls this took, so a test's expected lists begin with its
  // own first call. A failing ASSERT here returns from Open only; the test body goes on.
  void Open() {
    ASSERT_EQ(0, mix_->initKvfFile("meeting.kvf"));
    kvf_.clear();
    session_->ClearRecorderCalls();
  }

  rtcbase::testing::SdkFakeClock clock_;
  mediacrate_testing::RecordingKvf kvf_;
  rtcbase::scoped_refptr<RecorderSession> session_;
  LocalRecordImp module_;
  vexo::nyx::IMixRecorder* mix_ = nullptr;
  std::vector<uint8_t> frame_{0, 0, 0, 1, 0x65};
};

TEST_F(MixRecorderTest, OpeningMakesTheWriterThenRecordsAllSoundIntoItsStream) {
  // An empty name is refused before a writer is made, which the count of zero creations shows.
  EXPECT_EQ(1008, mix_->initKvfFile(""));
  EXPECT_EQ(0, kvf_.count("writer.create"));
  ASSERT_EQ(0, mix_->initKvfFile("meeting.kvf"));
  EXPECT_EQ("meeting.kvf", mix_->getFileName());
  EXPECT_EQ((Lines{"create meeting.kvf,0", std::string("addStream ") + kAll +
                                               ",0,"}),
            Writes());
  // The recorder has to exist before all sound can be selected for it, so the order of these two
  // lines is part of the check.
  EXPECT_EQ((Lines{std::string("createRecorder sink ") + kAll + " 1",
                   std::string("selectAllAudio4Recorder ") + kAll}),
            session_->RecorderCalls());
  // A second file while one is open is refused; the first stays.
  EXPECT_EQ(1015, mix_->initKvfFile("other.kvf"));
  EXPECT_EQ(1, kvf_.liveWriters());
  EXPECT_EQ("meeting.kvf", mix_->getFileName());
  EXPECT_EQ(0, mix_->stop());
  EXPECT_EQ(0, kvf_.liveWriters());
  // After a stop a new file starts.
  EXPECT_EQ(0, mix_->initKvfFile("next.kvf"));
  EXPECT_EQ(1, kvf_.liveWriters());
}

// Makes each step of the opening fail in turn and expects initKvfFile to hand back that step's
// code. The exception is the writer's creation, where a failure set as 1 comes out as 1001.
TEST_F(MixRecorderTest, FailuresOfTheOpeningLeaveNothingOpen) {
  struct Case {
    const char* what;
    const char* failing;
    int result;
    int expected;
  } cases[] = {
      {"writer", "", 0, 1001},
      {"recorder", "createRecorder", 1011, 1011},
      {"selection", "selectAllAudio4Recorder", 1011, 1011},
      {"stream", "writer.addStream", 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvf_.clearFailures();
    // The writer row is known by its label, since its failing field is empty. The other rows go to
    // the recording library or to the session, depending on the "writer." prefix.
    if (std::string(c.what) == "writer")
      kvf_.failCall("writer.create", 1);
    else if (std::string(c.failing).compare(0, 7, "writer.") == 0)
      kvf_.failCall(c.failing, c.result);
    else
      session_->SetResult(c.failing, c.result);
    EXPECT_EQ(c.expected, mix_->initKvfFile("meeting.kvf"));
    session_->SetResult(c.failing, 0);
    kvf_.clearFailures();
    // The row expecting 5 fails at the file's stream and is left out of these two counts; the stop
    // below ends its round.
    if (c.expected != 5) {
      EXPECT_EQ(0, kvf_.liveWriters());
      EXPECT_EQ(0u, session_->RecorderCount());
    }
    // Each row has to start with no file open, because an open one makes initKvfFile answer 1015
    // before the failure under test is reached.
    mix_->stop();
  }
}

TEST_F(MixRecorderTest, TheMixerSizeIsAtLeastAHundredAndNeedsTheFile) {
  EXPECT_EQ(1008, mix_->setMixerSize(1280, 720));  // no file yet
  EXPECT_EQ(1008, mix_->addMetaData("roomid", "r1"));
  EXPECT_EQ(1008, mix_->addmodVideo("u2_cam", 1, 0, 0, 1, 1));
  Open();
  // Each side is checked by itself: 99 fails as width and as height, while 100 by 100 passes
  // further down. A refused size writes nothing into the file.
  EXPECT_EQ(1008, mix_->setMixerSize(99, 720));
  EXPECT_EQ(1008, mix_->setMixerSize(1280, 99));
  EXPECT_TRUE(Writes().empty());
  EXPECT_EQ(0, mix_->setMixerSize(100, 100));
  EXPECT_EQ(0, mix_->addMetaData("roomid", "r1"));
  EXPECT_EQ(1008, mix_->setBackgroud(""));
  EXPECT_EQ(0, mix_->setBackgroud("#000000"));
  // Two lines for three accepted calls: the background is taken with 0 but causes no call to the
  // writer.
  EXPECT_EQ((Lines{"addCommand mergeview,w=100;h=100;",
                   "addMetaData roomid,r1"}),
            Writes());
  // A failure of the writer comes back to the caller unchanged.
  kvf_.failCall("writer.addCommand", 3);
  EXPECT_EQ(3, mix_->setMixerSize(1280, 720));
}

TEST_F(MixRecorderTest, EachVideoPlacementWritesItsStreamTheFirstMakesTheRecorder) {
  Open();
  rtcbase::testing::SdkLogCapture capture(rtcbase::LS_ERROR);
  // A value out of range is logged as an error but does not stop the placement: the call returns
  // 0, and the expected command below carries the same five numbers.
  EXPECT_EQ(0, mix_->addmodVideo("u2_cam", 1, 0.5f, 0.5f, 0.05f, 0.5f));
  EXPECT_TRUE(capture.Contains("Input value out of range.val = "));
  EXPECT_EQ(0, mix_->addmodVideo("u2_cam", 2, 0, 0, 1, 1));
  EXPECT_EQ(
      (Lines{"addStream u2_cam,0,",
             std::string("addCommand video-add,") +
                 IKvfFile::videoadd2string("u2_cam", 1, 0.5f, 0.5f, 0.05f,
                                           0.5f),
             "addStream u2_cam,0,",
             std::string("addCommand video-add,") +
                 IKvfFile::videoadd2string("u2_cam", 2, 0, 0, 1, 1)}),
      Writes());
  // Two placements of u2_cam, yet one recorder and one selection: the second placement only adds
  // to the file.
  EXPECT_EQ((Lines{"createRecorder sink u2_cam 1",
                   "selectVideo4Recorder u2_cam u2/u2_cam/2"}),
            session_->RecorderCalls());

  // The selection's answer is returned; the video is kept all the same.
  session_->SetResult("selectVideo4Recorder", 1011);
  EXPECT_EQ(1011, mix_->addmodVideo("u3_cam", 1, 0, 0, 1, 1));
  // Unlike a failed selection, a failed creation does not keep the video. The stop at the end
  // names u3_cam but not u4_cam.
  session_->SetResult("createRecorder", 1001);
  EXPECT_EQ(1001, mix_->addmodVideo("u4_cam", 1, 0, 0, 1, 1));
  session_->ClearRecorderCalls();
  mix_->removeVideo("u2_cam");
  EXPECT_EQ("addCommand video-rmv," + IKvfFile::videormv2string("u2_cam"),
            Writes().back());
  EXPECT_EQ(Lines{"stopRecorder u2_cam"}, session_->RecorderCalls());
  session_->ClearRecorderCalls();
  EXPECT_EQ(0, mix_->stop());
  // u2_cam is absent because removeVideo has already stopped its recorder; a second stop of it
  // would show up here.
  EXPECT_EQ((Lines{std::string("stopRecorder ") + kAll,
                   "stopRecorder u3_cam"}),
            session_->RecorderCalls());
}

TEST_F(MixRecorderTest, AVideosFirstFrameIsWrittenEvenBeforeItsSelectionAnswers) {
  Open();
  mix_->start();
  bool delivered = false;
  // The frame is pushed from inside the selection call, on the thread that is still in
  // addmodVideo. The sink takes the recorder's lock, so holding that lock across the selection
  // would hang the test. Entering the video in the list only after the selection would lose the
  // frame.
  session_->OnCall([&](const std::string& line) {
    if (line.compare(0, 20, "selectVideo4Recorder") == 0)
      delivered = session_->PushVideo("u2_cam", 640, 360, true, frame_);
  });
  ASSERT_EQ(0, mix_->addmodVideo("u2_cam", 1, 0, 0, 1, 1));
  // The hook refers to the local |delivered|, which is gone by the time the fixture is torn down,
  // so it is taken out here.
  session_->OnCall(nullptr);
  ASSERT_TRUE(delivered);
  EXPECT_EQ(1, kvf_.count("writer.writeMedia"));
}

TEST_F(MixRecorderTest, FramesAreWrittenOnlyBetweenStartAndPauseOrStop) {
  Open();
  ASSERT_EQ(0, mix_->addmodVideo("u2_cam", 1, 0, 0, 1, 1));
  const std::vector<int16_t> block(160, 3);
  // Pushes one video and one audio frame, so each push in a started phase adds two writeMedia
  // calls.
  auto push = [&] {
    session_->PushVideo("u2_cam", 640, 360, true, frame_);
    session_->PushAudio(kAll, block);
  };
  push();  // before start
  EXPECT_EQ(0, mix_->start());
  push();
  EXPECT_EQ(0, mix_->pause());
  push();
  EXPECT_EQ(0, mix_->start());
  push();
  const std::vector<KvfCall> media = kvf_.callsOf("writer.writeMedia");
  // Four pushes so far, of which the second and the fourth fall between a start and a pause or
  // stop: two times two frames.
  ASSERT_EQ(4u, media.size());
  // The third argument is the length in bytes: 5 for the five bytes of frame_, and 320 for the
  // sound below, which is 160 samples of two bytes.
  EXPECT_EQ((Lines{"u2_cam", "2", "5",
                   IKvfFile::videoparm2string(1, 640, 360, 0, true)}),
            media[0].args);
  EXPECT_EQ(std::string(frame_.begin(), frame_.end()), media[0].data);
  EXPECT_EQ((Lines{kAll, "1", "320", IKvfFile::audioparm2string(0)}),
            media[1].args);
  EXPECT_EQ(0, mix_->stop());
  push();
  EXPECT_EQ(4, kvf_.count("writer.writeMedia"));
  // A repeated stop answers 0 and leaves the writer alone; the count of one destroy proves the
  // second part.
  EXPECT_EQ(0, mix_->stop());  // nothing open: nothing done
  EXPECT_EQ(1, kvf_.count("writer.destroy"));
}

TEST_F(MixRecorderTest, ClearingTheVideosStopsTheSoundTooAndLogsLateVideos) {
  Open();
  ASSERT_EQ(0, mix_->addmodVideo("u2_cam", 1, 0, 0, 1, 1));
  ASSERT_EQ(0, mix_->addmodVideo("u3_cam", 1, 0, 0, 1, 1));
  ASSERT_EQ(0, mix_->addmodVideo("u4_cam", 1, 0, 0, 1, 1));
  mix_->start();
  // Gives the three videos three histories: u2_cam gets its key frame at once, u3_cam only after
  // 10001 ms on the fake clock, and u4_cam gets none.
  session_->PushVideo("u2_cam", 640, 360, true, frame_);
  clock_.AdvanceMs(10001);
  session_->PushVideo("u3_cam", 640, 360, true, frame_);
  session_->ClearRecorderCalls();
  // The capture starts after the frames were pushed, so the lines found below come from
  // clearVideos and not from the delivery of the late frame.
  rtcbase::testing::SdkLogCapture capture(rtcbase::LS_INFO);
  mix_->clearVideos();
  // The sound's recorder is stopped first, then the videos in the order they were added.
  EXPECT_EQ((Lines{std::string("stopRecorder ") + kAll, "stopRecorder u2_cam",
                   "stopRecorder u3_cam", "stopRecorder u4_cam"}),
            session_->RecorderCalls());
  EXPECT_FALSE(capture.Contains("video=u2_cam"));
  EXPECT_TRUE(capture.Contains("mix recorder, video=u3_cam delay=10001"));
  EXPECT_TRUE(capture.Contains("mix recorder, video=u4_cam no key frame."));
  EXPECT_EQ(0u, session_->RecorderCount());
  // The file stays open; the stop only closes it.
  session_->ClearRecorderCalls();
  EXPECT_EQ(0, mix_->stop());
  EXPECT_TRUE(session_->RecorderCalls().empty());
  EXPECT_EQ(0, kvf_.liveWriters());
}

TEST_F(MixRecorderTest, TheRoomsTearDownStopsTheRecordersAndClosesTheFile) {
  // Takes both ways a room can end: UnInit followed by destruction, and destruction alone. The
  // caller never calls stop on the mix recorder in either.
  for (bool uninit : {true, false}) {
    SCOPED_TRACE(uninit ? "uninit" : "destroyed");
    auto session = RecorderSession::Create();
    {
      LocalRecordImp module;
      module.Init(nullptr, session, nullptr, nullptr);
      vexo::nyx::IMixRecorder* mix = module.getMixRecorder();
      ASSERT_EQ(0, mix->initKvfFile("left.kvf"));
      ASSERT_EQ(0, mix->addmodVideo("u2_cam", 1, 0, 0, 1, 1));
      // One recorder for the mixed sound and one for u2_cam.
      EXPECT_EQ(2u, session->RecorderCount());
      if (uninit) {
        module.UnInit();
        EXPECT_EQ(0u, session->RecorderCount());
        EXPECT_EQ(0, kvf_.liveWriters());
      }
    }
    // Checked in both rounds, so destroying the module after an UnInit must also leave the counts
    // at zero.
    EXPECT_EQ(0u, session->RecorderCount());
    EXPECT_EQ(0, kvf_.liveWriters());
  }
}

// Uses a whole room, because the codec comes from the room's camera list, which the plain fixture
// lacks. The proxy scope is the first base, so it is set up before the room and taken down after
// it.
class MixRecorderRoomTest : public testing::DeviceProxyScope,
                            public testing::RoomFixture {};

TEST_F(MixRecorderRoomTest, VideoIsLabelledWithTheCamerasMainStreamCodec) {
  mediacrate_testing::RecordingKvf kvf;
  auto session = RecorderSession::Create();
  vexo::nyx::PublishVideoOptions options;
  options.setStreamOptions(vexo::nyx::stream_main,
                           vexo::nyx::CameraCapability(1280, 720, 15),
                           vexo::nyx::codec_h265);
  ASSERT_EQ(0, room_->getVideoImp()->cameraDeviceImp()
                   ->UpdateRemoteCameraPublishQuality("u2", "u2_cam", options,
                                                      true));
  LocalRecordImp* module = room_->getLocalRecordImp();
  // Puts the recording session in place of the room's own before the file is opened, so the
  // recorders are made in the session the test pushes through.
  module->SetStreamSession(session);
  vexo::nyx::IMixRecorder* mix = module->getMixRecorder();
  ASSERT_EQ(0, mix->initKvfFile("codec.kvf"));
  ASSERT_EQ(0, mix->addmodVideo("u2_cam", 1, 0, 0, 1, 1));
  ASSERT_EQ(0, mix->addmodVideo("u3_cam", 1, 0, 0, 1, 1));  // not known
  mix->start();
  ASSERT_TRUE(session->PushVideo("u2_cam", 1280, 720, true, {1}));
  ASSERT_TRUE(session->PushVideo("u3_cam", 320, 180, false, {2}));
  const std::vector<KvfCall> media = kvf.callsOf("writer.writeMedia");
  ASSERT_EQ(2u, media.size());
  EXPECT_EQ(IKvfFile::videoparm2string(vexo::nyx::codec_h265, 1280, 720, 0, true),
            media[0].args.back());
  // A camera the room does not know is labelled H.264, and its frame is written although it is no
  // key frame.
  EXPECT_EQ(IKvfFile::videoparm2string(vexo::nyx::codec_h264, 320, 180, 0, false),
            media[1].args.back());
  mix->stop();
}

// Three media threads deliver while the recorder stops: no frame reaches
// the released writer, and the stop does not wait on a delivery waiting
// for the recorder's lock.
TEST_F(MixRecorderTest, StoppingWhileMediaThreadsPushIsClean) {
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(0, mix_->initKvfFile("race.kvf"));
    ASSERT_EQ(0, mix_->addmodVideo("u2_cam", 1, 0, 0, 1, 1));
    ASSERT_EQ(0, mix_->addmodVideo("u3_cam", 1, 0, 0, 1, 1));
    mix_->start();
    // Keeps the three threads pushing across the removal and the stop; it is cleared only after
    // stop has returned, so deliveries also arrive once the writer is released.
    std::atomic<bool> go{true};
    std::vector<std::thread> threads;
    const std::vector<int16_t> block(160, 1);
    threads.emplace_back([&] {
      while (go) session_->PushVideo("u2_cam", 320, 180, false, frame_);
    });
    threads.emplace_back([&] {
      while (go) session_->PushVideo("u3_cam", 320, 180, false, frame_);
    });
    threads.emplace_back([&] {
      while (go) session_->PushAudio(kAll, block);
    });
    // Every second round, ten of the twenty, also removes a video under load, so the removal of a
    // single recorder meets deliveries in progress too.
    if (round % 2)
      mix_->removeVideo("u2_cam");
    EXPECT_EQ(0, mix_->stop());
    go = false;
    for (std::thread& t : threads)
      t.join();
    EXPECT_EQ(0u, session_->RecorderCount());
    // Nothing was written after the writer went.
    const Lines names = kvf_.callNames();
    // Guards the back() below, which is undefined on an empty list.
    ASSERT_FALSE(names.empty());
    // The threads are joined by now, so the list is final: a frame written too late would stand
    // after the destroy and become the last name.
    EXPECT_EQ("writer.destroy", names.back());
    kvf_.clear();
  }
}

}  // namespace
}  // namespace rtcimp
