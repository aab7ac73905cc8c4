// The importer over a room of a working engine with fake sessions: one
// importer per room id for all its holders, what is opened and published
// before and after the join, the codes it reports, a re-join after the room
// let it go, and the engine listener that hears the first init result only.

#include "src/livecast/avimporterimp.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "src/audio/audioimp.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/audio/testing/recording_audio_session.h"
#include "src/livecast/testing/held_call.h"
#include "src/livecast/testing/other_thread_calls.h"
#include "src/room/testing/room_fixture.h"
#include "src/video/testing/video_test_fixture.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using vexo::nyx::IAVImporter;

class RecordingImporterListener : public IAVImporter::IListener {
 public:
  void onStatusNotify(int status) override {
    log.Add("status " + std::to_string(status));
  }
  void onErrorNotify(int code) override {
    log.Add("error " + std::to_string(code));
  }
  void onJoinResult(int result) override {
    log.Add("join " + std::to_string(result));
  }
  testing::DeviceEventLog log;
};

// From inside every notice, a feeding thread of the application hands the
// importer a frame (which takes the importer's lock) while the notice
// waits for it.
class FeedingImporterListener : public RecordingImporterListener {
 public:
  explicit FeedingImporterListener(IAVImporter* importer)
      : importer_(importer) {}
  void onErrorNotify(int code) override {
    Feed();
    RecordingImporterListener::onErrorNotify(code);
  }
  void onJoinResult(int result) override {
    Feed();
    RecordingImporterListener::onJoinResult(result);
  }
  // Frames that were not taken while the notice waited.
  std::atomic<int> late{0};
  testing::OtherThreadCalls calls;

 private:
  void Feed() {
    if (!calls.Returns([this] {
          const uint8_t pcm[4] = {};
          importer_->audio_inputPCMFrame(0, 48000, 1, pcm, 4);
        }))
      ++late;
  }
  IAVImporter* const importer_;
};

// Holds the first error notice inside its call.
class HeldImporterListener : public RecordingImporterListener {
 public:
  explicit HeldImporterListener(testing::HeldCall* held) : held_(held) {}
  void onErrorNotify(int code) override {
    held_->Hold();
    RecordingImporterListener::onErrorNotify(code);
  }

 private:
  testing::HeldCall* const held_;
};

// Releases the importer from inside its first notice of one kind ("join"
// or "error"), as an application does that tears down on an error.
class ReleasingImporterListener : public RecordingImporterListener {
 public:
  ReleasingImporterListener(IAVImporter** importer, const std::string& kind)
      : importer_(importer), kind_(kind) {}
  void onErrorNotify(int code) override {
    RecordingImporterListener::onErrorNotify(code);
    ReleaseOn("error");
  }
  void onJoinResult(int result) override {
    RecordingImporterListener::onJoinResult(result);
    ReleaseOn("join");
  }

 private:
  void ReleaseOn(const std::string& kind) {
    if (kind != kind_ || !*importer_)
      return;
    (*importer_)->release();
    *importer_ = nullptr;
  }
  IAVImporter** const importer_;
  const std::string kind_;
};

class RecordingEngineListener : public IAVImporter::EngineListener {
 public:
  void onInitResult(int result) override { results.push_back(result); }
  std::vector<int> results;
};

// Lines of |lines| that start with |prefix|.
Lines Starting(const Lines& lines, const std::string& prefix) {
  Lines kept;
  for (const std::string& line : lines) {
    if (line.compare(0, prefix.size(), prefix) == 0)
      kept.push_back(line);
  }
  return kept;
}

class AVImporterTest : public testing::DeviceProxyScope,
                       public testing::RoomFixture {
 protected:
  AVImporterTest()
      : audioSession_(testing::RecordingAudioSession::Create()),
        videoSession_(
            new rtcbase::RefCountedObject<testing::ScriptedVideoSession>()) {
    proxy_.PlugInMicrophone("Headset", "{headset}");
    proxy_.Flush();
    importer_ = IAVImporter::obtain("r1");
    importer_->setListener(&sink_);
  }
  ~AVImporterTest() override {
    if (importer_)
      importer_->release();
  }
  AVImporterImp* imp() { return static_cast<AVImporterImp*>(importer_); }

  // The importer joins as u1; the modules get the recording sessions
  // before the join result reaches the importer on the main thread.
  void JoinAsU1(int result = 0) { JoinAsU1(result, &sink_); }
  void JoinAsU1(int result, RecordingImporterListener* sink) {
    vexo::nyx::User user;
    user.userId = "u1";
    user.userName = "Una";
    const size_t before = sink->log.lines().size();
    ASSERT_EQ(0, importer_->join(user));
    OpenMainChannel();
    Reply(ReplyBody(result, room_pdu::p2pfree));
    SyncWorker();
    if (result == 0) {
      room_->getAudioImp()->SetStreamSession(audioSession_);
      room_->getVideoImp()->SetStreamSession(videoSession_.get());
    }
    ASSERT_TRUE(sink->log.PumpUntil(before + 1));
    SyncWorker();
  }
  Lines MicrophoneCalls() {
    return Starting(audioSession_->Take(), "publishMedia");
  }
  Lines CameraCalls() {
    Lines calls;
    for (const std::string& line : videoSession_->Take()) {
      if (line.rfind("publishMedia", 0) == 0 ||
          line.rfind("unpublishMedia", 0) == 0)
        calls.push_back(line);
    }
    return calls;
  }
  // The inputs answer 1008 without capturers.
  void ExpectNoCapturers() {
    const uint8_t frame[16] = {0, 0, 0, 1, 0x65};
    EXPECT_EQ(1008, importer_->audio_inputPCMFrame(0, 48000, 1, frame, 4));
    EXPECT_EQ(1008,
              importer_->audio_inputAACFrame(0, 48000, 1, frame, 4, 1024));
    EXPECT_EQ(1008, importer_->video_inputRAWFrame(0, vexo::nyx::FOURCC_I420, 4,
                                                   2, frame, 12, 0, false));
    EXPECT_EQ(1008, importer_->video_input264Frame(0, 4, 2, frame, 5));
  }

  RecordingImporterListener sink_;
  rtcbase::scoped_refptr<testing::RecordingAudioSession> audioSession_;
  rtcbase::scoped_refptr<testing::ScriptedVideoSession> videoSession_;
  IAVImporter* importer_ = nullptr;
};

TEST_F(AVImporterTest, OneImporterPerRoomForEveryHolderUntilTheLastRelease) {
  EXPECT_EQ(nullptr, IAVImporter::obtain(""));
  IAVImporter* second = IAVImporter::obtain("r1");
  ASSERT_EQ(importer_, second);
  IAVImporter* other = IAVImporter::obtain("r2");
  ASSERT_NE(nullptr, other);
  EXPECT_NE(importer_, other);
  EXPECT_EQ("r2", other->getRoomId());
  other->release();

  // The first holder's release leaves the importer open for the other.
  second->release();
  EXPECT_EQ("r1", importer_->getRoomId());
  EXPECT_EQ(importer_, IAVImporter::obtain("r1"));
  importer_->release();
  JoinAsU1();
  EXPECT_EQ((Lines{"join 0"}), sink_.log.lines());
  EXPECT_TRUE(importer_->isWorking());
}

TEST_F(AVImporterTest, DisablingWhatWasNeverEnabledSetsNothingUp) {
  EXPECT_EQ(0, importer_->enableAudio(false));
  EXPECT_EQ(0, importer_->enableVideo(false));
  ExpectNoCapturers();
  JoinAsU1();
  EXPECT_EQ(Lines(), MicrophoneCalls());
  EXPECT_EQ(Lines(), CameraCalls());
}

TEST_F(AVImporterTest, EnabledBeforeTheJoinOpensAndPublishesAtTheJoinResult) {
  ASSERT_EQ(0, importer_->enableAudio(true));
  ASSERT_EQ(0, importer_->enableVideo(true));
  EXPECT_FALSE(importer_->isWorking());
  JoinAsU1();
  EXPECT_EQ((Lines{"join 0"}), sink_.log.AfterQuiet());
  EXPECT_EQ(1u, MicrophoneCalls().size());
  const Lines camera = CameraCalls();
  ASSERT_EQ(1u, camera.size());
  // Published as the user's own camera with the application's frames.
  EXPECT_EQ(0u, camera[0].find("publishMedia u1/"));
  EXPECT_NE(std::string::npos, camera[0].find(" capturer"));
  // The capturer takes frames from now on (or says it is not started).
  const uint8_t frame[] = {0, 0, 0, 1, 0x65, 0x88};
  EXPECT_NE(1008, importer_->video_input264Frame(0, 4, 2, frame, 6));
}

TEST_F(AVImporterTest,
       EnablingWhileJoinedPublishesAtOnceAndDisablingUnpublishes) {
  JoinAsU1();
  ASSERT_EQ(0, importer_->enableVideo(true));
  Lines camera = CameraCalls();
  ASSERT_EQ(1u, camera.size());
  EXPECT_EQ(0u, camera[0].find("publishMedia u1/"));
  ASSERT_EQ(0, importer_->enableVideo(false));
  camera = CameraCalls();
  ASSERT_EQ(1u, camera.size());
  EXPECT_EQ(0u, camera[0].find("unpublishMedia u1/"));
  // The camera stays for a later enable.
  const uint8_t frame[] = {0, 0, 0, 1, 0x65, 0x88};
  EXPECT_NE(1008, importer_->video_input264Frame(0, 4, 2, frame, 6));
  // Enabling what is enabled does nothing.
  ASSERT_EQ(0, importer_->enableAudio(true));
  EXPECT_EQ(1u, MicrophoneCalls().size());
  ASSERT_EQ(0, importer_->enableAudio(true));
  EXPECT_EQ(Lines(), MicrophoneCalls());
  // A join while joined does nothing either.
  vexo::nyx::User user;
  user.userId = "u9";
  EXPECT_EQ(0, importer_->join(user));
}

TEST_F(AVImporterTest, ARefusedJoinIsReportedAndNothingIsOpened) {
  ASSERT_EQ(0, importer_->enableAudio(true));
  ASSERT_EQ(0, importer_->enableVideo(true));
  JoinAsU1(1011);
  const Lines heard = sink_.log.AfterQuiet();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ("join 1011", heard[0]);
  EXPECT_EQ(Lines(), Starting(heard, "error"));
  EXPECT_EQ(Lines(), CameraCalls());
}

TEST_F(AVImporterTest, RoomAndModuleEventsBecomeTheImportersCodes) {
  JoinAsU1();
  sink_.log.Clear();
  struct Case {
    void (*raise)(AVImporterImp*);
    Lines heard;
  };
  const Case cases[] = {
      {[](AVImporterImp* i) {
         i->onConnectionStatus(vexo::nyx::cs_connection_failed);
       },
       {"error 1016"}},
      {[](AVImporterImp* i) {
         i->onConnectionStatus(vexo::nyx::cs_connection_connecting);
       },
       {}},
      {[](AVImporterImp* i) { i->onPublishLocalResult(1011, "u1"); },
       {"error 1080"}},
      {[](AVImporterImp* i) { i->onPublishLocalResult(0, "u1"); }, {}},
      {[](AVImporterImp* i) { i->onOpenMicrophoneResult(1021); },
       {"error 1081"}},
      {[](AVImporterImp* i) { i->onOpenMicrophoneResult(0); }, {}},
  };
  for (const Case& c : cases) {
    c.raise(imp());
    EXPECT_EQ(c.heard, sink_.log.lines());
    sink_.log.Clear();
  }
  // Without a sink nothing is reported.
  importer_->setListener(nullptr);
  imp()->onConnectionStatus(vexo::nyx::cs_connection_failed);
  EXPECT_EQ(Lines(), sink_.log.lines());
}

TEST_F(AVImporterTest, FailuresToOpenOrPublishAfterTheJoinAreReported) {
  audioSession_->Script("publishMedia", 1021);
  ASSERT_EQ(0, importer_->enableAudio(true));
  JoinAsU1();
  EXPECT_EQ((Lines{"join 0", "error 1081"}), sink_.log.AfterQuiet());
}

// The join result and the errors, those found while the join result is
// handled among them, reach the listener with no lock of the importer
// held: it may wait for a thread that feeds the importer.
TEST_F(AVImporterTest, ListenersMayWaitForAFeedingThread) {
  FeedingImporterListener listener(importer_);
  importer_->setListener(&listener);
  audioSession_->Script("publishMedia", 1021);
  ASSERT_EQ(0, importer_->enableAudio(true));
  JoinAsU1(0, &listener);
  EXPECT_EQ((Lines{"join 0", "error 1081"}), listener.log.AfterQuiet());
  listener.log.Clear();
  imp()->onConnectionStatus(vexo::nyx::cs_connection_failed);
  EXPECT_EQ((Lines{"error 1016"}), listener.log.lines());
  listener.calls.Join();
  EXPECT_EQ(0, listener.late.load());
  importer_->setListener(&sink_);
}

// The listener forgotten while a notice is under way on another thread:
// the forgetting call returns once the notice has ended, so that the
// application may destroy the listener then.
TEST_F(AVImporterTest, ForgettingTheListenerWaitsForANoticeUnderWay) {
  const struct {
    const char* name;
    std::function<void()> forget;
  } cases[] = {
      {"setListener", [this] { importer_->setListener(nullptr); }},
      // What the engine's uninit through the importer does first.
      {"closing all", [] { AVImporterManager::Existing()->clearAll(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::HeldCall held;
    auto* listener = new HeldImporterListener(&held);
    importer_->setListener(listener);
    std::thread engine(
        [this] { imp()->onConnectionStatus(vexo::nyx::cs_connection_failed); });
    held.WaitEntered();
    held.LetGoFromAnotherThread();
    c.forget();
    held.MarkCleared();
    delete listener;
    held.Join();
    engine.join();
    EXPECT_EQ(0, held.late());
  }
}

TEST_F(AVImporterTest, AfterTheRoomLetsGoAReJoinOpensAndPublishesAgain) {
  ASSERT_EQ(0, importer_->enableAudio(true));
  ASSERT_EQ(0, importer_->enableVideo(true));
  JoinAsU1();
  MicrophoneCalls();
  CameraCalls();
  sink_.log.Clear();
  imp()->onLeaveIndication(1022, "server");
  EXPECT_EQ((Lines{"error 1082"}), sink_.log.lines());
  ExpectNoCapturers();
  // The flags stayed set: enabling again alone changes nothing.
  ASSERT_EQ(0, importer_->enableVideo(true));
  ExpectNoCapturers();

  sink_.log.Clear();
  JoinAsU1();
  EXPECT_EQ((Lines{"join 0"}), sink_.log.AfterQuiet());
  EXPECT_EQ(1u, MicrophoneCalls().size());
  const Lines camera = CameraCalls();
  ASSERT_EQ(1u, camera.size());
  EXPECT_EQ(0u, camera[0].find("publishMedia u1/"));
}

TEST_F(AVImporterTest, ClosingAllLeavesTheHoldersAValidClosedImporter) {
  ASSERT_EQ(0, importer_->enableVideo(true));
  JoinAsU1();
  CameraCalls();
  IAVImporter* second = IAVImporter::obtain("r1");
  ASSERT_EQ(importer_, second);
  // What the engine's uninit through the importer does first.
  AVImporterManager::Existing()->clearAll();
  EXPECT_EQ("", importer_->getRoomId());
  EXPECT_FALSE(importer_->isWorking());
  ExpectNoCapturers();
  vexo::nyx::User user;
  user.userId = "u1";
  EXPECT_NE(0, importer_->join(user));
  EXPECT_EQ(0, importer_->enableAudio(true));
  // A new obtain makes a new importer; the old one lives on for its
  // holders until both released it.
  IAVImporter* fresh = IAVImporter::obtain("r1");
  ASSERT_NE(nullptr, fresh);
  EXPECT_EQ("r1", fresh->getRoomId());
  EXPECT_EQ(1, second->release());
  importer_->release();
  importer_ = fresh;
}

// The listener releases the importer, its last holder's release, from
// inside a notice: what the importer does after the notice finds it alive,
// and a released importer opens and publishes nothing more.
struct ReleaseCase {
  const char* name;
  const char* releaseOn;
  // The microphone is enabled and its opening after the join fails.
  bool microphoneFails;
  // Raised on the importer after the join; none for the join's own
  // notices.
  void (*raise)(AVImporterImp*);
  Lines heard;
};

class AVImporterReleaseTest
    : public AVImporterTest,
      public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(AVImporterReleaseTest, TheListenerMayReleaseTheImporterInsideANotice) {
  const ReleaseCase& c = GetParam();
  ReleasingImporterListener listener(&importer_, c.releaseOn);
  AVImporterImp* importer = imp();
  importer_->setListener(&listener);
  if (c.microphoneFails)
    audioSession_->Script("publishMedia", 1021);
  ASSERT_EQ(0, importer_->enableAudio(true));
  ASSERT_EQ(0, importer_->enableVideo(true));
  JoinAsU1(0, &listener);
  if (c.raise) {
    ASSERT_NE(nullptr, importer_);
    c.raise(importer);
  }
  EXPECT_EQ(c.heard, listener.log.AfterQuiet());
  EXPECT_EQ(nullptr, importer_);
  if (std::string(c.releaseOn) == "join") {
    EXPECT_EQ(Lines(), MicrophoneCalls());
    EXPECT_EQ(Lines(), CameraCalls());
  }
  // The registry hands out a new importer for the room.
  importer_ = IAVImporter::obtain("r1");
  ASSERT_NE(nullptr, importer_);
  EXPECT_EQ("r1", importer_->getRoomId());
}

INSTANTIATE_TEST_SUITE_P(
    Notices,
    AVImporterReleaseTest,
    ::testing::Values(
        ReleaseCase{"JoinResult", "join", false, nullptr, {"join 0"}},
        ReleaseCase{"FailureAfterTheJoin",
                    "error",
                    true,
                    nullptr,
                    {"join 0", "error 1081"}},
        ReleaseCase{"ConnectionFailed",
                    "error",
                    false,
                    [](AVImporterImp* i) {
                      i->onConnectionStatus(vexo::nyx::cs_connection_failed);
                    },
                    {"join 0", "error 1016"}},
        ReleaseCase{
            "LeftByTheRoom",
            "error",
            false,
            [](AVImporterImp* i) { i->onLeaveIndication(1022, "server"); },
            {"join 0", "error 1082"}}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(AVImporterTest, TheEngineListenerHearsOnlyTheFirstInitResult) {
  AVImporterManager* manager = AVImporterManager::Instance();
  RecordingEngineListener first, second;
  manager->setEngineListener(&first);
  // A later listener replaces the earlier one.
  manager->setEngineListener(&second);
  manager->onInitResult(0);
  manager->onInitResult(1001);
  EXPECT_EQ(std::vector<int>(), first.results);
  EXPECT_EQ(std::vector<int>{0}, second.results);
}

}  // namespace
}  // namespace rtcimp
