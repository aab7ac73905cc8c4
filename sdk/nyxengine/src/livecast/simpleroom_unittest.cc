// The simple room over a real room and its modules with scripted stream
// sessions: joining (once, with "opus", leaving again on failure), what
// the join result opens by the flags, the camera record of an application
// capturer and the main stream's size, switching cameras in the device's
// order, and renders attached to the own and to a remote camera.

#include "src/livecast/simpleroom.h"

#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_engine_option.h"
#include "src/livecast/testing/simple_room_fixture.h"
#include "src/nyxbase/testing/sdk_log_capture.h"

namespace rtcimp {
namespace {

using testing::Lines;
using vexo::nyx::Camera;
using vexo::nyx::CameraCapability;

// Gives the four frame callbacks empty bodies and lets the tests see into SimpleRoom. The
// accessors take the base's own m_lock, so a test may look while another thread changes the room.
class LocalRoom : public SimpleRoom {
 public:
  LocalRoom(const std::string& roomId, bool openAudio, bool openVideo)
      : SimpleRoom(roomId, openAudio, openVideo) {}

  void preview_SetSize(int, int) override {}
  void preview_RenderFrame(const vexo::nyx::IVideoFrame*) override {}
  void mixer_SetSize(int, int) override {}
  void mixer_RenderFrame(const vexo::nyx::IVideoFrame*) override {}
  // The base handles the result first and the count goes up afterwards, so a test that sees the
  // new count knows that the base's handler has returned. results_lock_ is not held during the
  // base call, which keeps the two locks from nesting.
  void onJoinResult(vexo::nyx::Result result) override {
    SimpleRoom::onJoinResult(result);
    std::lock_guard<std::mutex> lock(results_lock_);
    ++results_;
  }

  size_t joinResults() {
    std::lock_guard<std::mutex> lock(results_lock_);
    return results_;
  }
  // Puts a device straight into the base's list of published videos. attachRender for a remote
  // user answers 1008 until its device is in there.
  void addPublished(const std::string& deviceId) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_publishedVideos.push_back(deviceId);
  }
  std::string publishedVid() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_publishedVid;
  }
  // True as soon as one of the four is set. A false therefore proves that all of them were let go,
  // while a true proves only that at least one is held.
  bool holdsModules() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_userManager || m_audio || m_video || m_screen;
  }
  // The pointer is handed out after the lock is released and carries no reference for the caller,
  // so the tests only compare it.
  vexo::nyx::IRoom* room() {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_room;
  }

 private:
  std::mutex results_lock_;
  size_t results_ = 0;
};

// A capturer whose frames nobody looks at.
class IdleCapturer : public testing::FormatOnlyCapturer {
 public:
  IdleCapturer() : FormatOnlyCapturer(vexo::nyx::FOURCC_I420) {}
};

class SimpleRoomJoinTest : public testing::SimpleRoomTest<LocalRoom> {
 protected:
  // Each test calls this before it touches simple_. The flags are constructor arguments, so they
  // cannot be left to the fixture's set-up.
  void Make(bool openAudio = false, bool openVideo = false) {
    simple_ = new rtcbase::RefCountedObject<LocalRoom>("r1", openAudio,
                                                      openVideo);
  }
  // Only the start of a line has to match, so "publishMedia u1" also finds "publishMedia u1/"
  // followed by any device. A line shorter than the prefix simply compares unequal.
  bool HasLine(const Lines& lines, const std::string& prefix) {
    for (const std::string& line : lines) {
      if (line.compare(0, prefix.size(), prefix) == 0)
        return true;
    }
    return false;
  }
};

TEST_F(SimpleRoomJoinTest, JoinsWithOpusAndOnceTheRoomWorksDoesNothingMore) {
  Make();
  EXPECT_FALSE(simple_->isWorking());
  EXPECT_EQ(1015, simple_->publishCamera());
  EXPECT_EQ(1015, simple_->setOption(6, "isac"));  // no room yet
  JoinSimple();
  EXPECT_EQ("opus", room_->getOption(6));
  EXPECT_TRUE(simple_->holdsModules());

  // Moves the option away from the "opus" that the join has set. Were the second join to set the
  // codec again, getOption(6) below would read "opus" instead of "isac".
  ASSERT_EQ(0, simple_->setOption(6, "isac"));
  const size_t invites = Invites().size();
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  EXPECT_EQ(0, simple_->join(U1(), "pw"));
  EXPECT_TRUE(log.Contains("room is joinned. userId=u1,name=Una"));
  EXPECT_EQ("isac", simple_->getOption(6));
  // The worker is synced before counting, so that an invite still queued there would not be
  // missed.
  SyncWorker();
  EXPECT_EQ(invites, Invites().size());
}

TEST_F(SimpleRoomJoinTest, AFailedJoinLeavesAndTheNextJoinTakesTheModules) {
  Make();
  vexo::nyx::User nobody;  // no user id: the room refuses at once
  // The refusal comes back as the return value of join itself, so what the room still holds can be
  // checked right away.
  const int refused = simple_->join(nobody, "pw");
  EXPECT_NE(0, refused);
  EXPECT_FALSE(simple_->holdsModules());
  EXPECT_NE(nullptr, simple_->room());  // kept for the next join
  EXPECT_FALSE(simple_->isWorking());

  JoinSimple();
  EXPECT_TRUE(simple_->holdsModules());
  EXPECT_EQ(0, simple_->leave(0));
  EXPECT_FALSE(simple_->holdsModules());
  // Leaving gives up the modules but keeps the room. The fixture's pointer is cast because room()
  // returns the interface type.
  EXPECT_EQ(simple_->room(), static_cast<vexo::nyx::IRoom*>(room_.get()));
}

// The join result opens what the flags ask: the microphone, the default
// camera, both or nothing.
class SimpleRoomFlagsTest
    : public SimpleRoomJoinTest,
      public ::testing::WithParamInterface<std::pair<bool, bool>> {};

// Both sessions are checked for every pair, so a device opened without being asked for fails the
// test just like one that stayed closed. With (true, false) the microphone's line must be there
// and the camera's must not. The worker is synced first, as a line that is merely late would look
// like a missing one.
TEST_P(SimpleRoomFlagsTest, TheJoinResultOpensWhatTheFlagsAsk) {
  const bool openAudio = GetParam().first;
  const bool openVideo = GetParam().second;
  Make(openAudio, openVideo);
  JoinSimple();
  SyncWorker();
  const std::string front = IdOf("Front");
  EXPECT_EQ(openVideo, HasLine(session_->Take(), "publishMedia u1/" + front))
      << "camera";
  EXPECT_EQ(openAudio, HasLine(audio_session_->Take(), "publishMedia u1"))
      << "microphone";
}

// The first of each pair is openAudio, the second openVideo.
INSTANTIATE_TEST_SUITE_P(Flags,
                         SimpleRoomFlagsTest,
                         ::testing::Values(std::make_pair(false, false),
                                           std::make_pair(true, false),
                                           std::make_pair(false, true),
                                           std::make_pair(true, true)));

TEST_F(SimpleRoomJoinTest, AnApplicationCapturerPreviewsAsTheFakeCamera) {
  Make();
  IdleCapturer capturer;
  // Set before the join on purpose: the source has to be known without a room and still be in use
  // for the preview after joining.
  EXPECT_EQ(0, simple_->setVideoSource(&capturer));
  EXPECT_TRUE(simple_->usedFakeVideo());
  const Camera fake = simple_->getPublishCamera();
  EXPECT_EQ("fakeCameraId", fake.id);
  EXPECT_EQ("fake Camera", fake.name);
  EXPECT_FALSE(fake.publishOptions.hasMainStream());

  JoinSimple();
  // Drops what the join itself has called, so that the preview's single call can be counted.
  session_->Take();
  ASSERT_EQ(0, simple_->previewCamera(testing::kRender));
  const Lines calls = session_->Take();
  ASSERT_EQ(1u, calls.size());
  EXPECT_NE(std::string::npos, calls[0].find("fakeCameraId")) << calls[0];
  EXPECT_NE(std::string::npos, calls[0].find(" render capturer")) << calls[0];
  // A preview alone already sets the published id; nothing has been published in this test.
  EXPECT_FALSE(simple_->publishedVid().empty());

  // Takes the capturer away while it still exists: it is a local of this test, and simple_ belongs
  // to the fixture and outlives it. The publish camera falls back to the device's default.
  EXPECT_EQ(0, simple_->setVideoSource(nullptr));
  EXPECT_FALSE(simple_->usedFakeVideo());
  EXPECT_EQ(IdOf("Front"), simple_->getPublishCamera().id);
}

// Tells which way it was switched, in order.
class SwitchedMicrophone : public vexo::nyx::FakeAudioCapturer {
 public:
  bool isRunning() override { return false; }
  int inputCapturedFrame(uint64_t, int32_t, int32_t, const void*,
                         uint32_t) override {
    return 0;
  }
  int inputAACFrame(uint64_t, int32_t, int32_t, const void*, uint32_t,
                    int32_t) override {
    return 0;
  }
  // Keeps the whole sequence and not just the last state, so that a repeated switch-on can be told
  // from a single one.
  int enable(bool on) override {
    switched.push_back(on);
    return 0;
  }
  std::vector<bool> switched;
};

TEST_F(SimpleRoomJoinTest, AnApplicationMicrophoneIsSwitchedOnAndOffByItsSource) {
  Make();
  SwitchedMicrophone first, second;
  EXPECT_EQ(0, simple_->setAudioSource(nullptr));  // none set: nothing
  EXPECT_FALSE(simple_->usedFakeAudio());
  EXPECT_EQ(0, simple_->setAudioSource(&first));
  EXPECT_EQ(0, simple_->setAudioSource(&second));  // the first stays on
  EXPECT_EQ(std::vector<bool>{true}, first.switched);
  EXPECT_EQ(std::vector<bool>{true}, second.switched);
  EXPECT_TRUE(simple_->usedFakeAudio());
  EXPECT_EQ(1015, simple_->publishMicrophone());

  JoinSimple();
  audio_session_->Take();
  EXPECT_EQ(0, simple_->publishMicrophone());
  // The first true came from setAudioSource, the second was added by the time the microphone is
  // published. A source must therefore bear being enabled while it is already on.
  EXPECT_EQ((std::vector<bool>{true, true}), second.switched);
  EXPECT_TRUE(HasLine(audio_session_->Take(), "publishMedia u1"));
  // Only the current source is switched off. The first one, replaced earlier, hears nothing more
  // and still has its single true.
  EXPECT_EQ(0, simple_->setAudioSource(nullptr));
  EXPECT_EQ((std::vector<bool>{true, true, false}), second.switched);
  EXPECT_FALSE(simple_->usedFakeAudio());
  EXPECT_EQ(std::vector<bool>{true}, first.switched);
}

TEST_F(SimpleRoomJoinTest, TheMainStreamIsTheRoomsParametersOr640x360At20) {
  // The values differ from 640x360 at 20 in every field, so each check below shows which of the
  // two sources a number came from.
  CameraCapability engineDefault(320, 240, 10);
  ASSERT_EQ(0, engine_.engine()->setOption(
                   vexo::nyx::eo_camera_capability_default, &engineDefault));
  Make();
  EXPECT_EQ(320, simple_->getVideoParams().width);
  EXPECT_EQ(10, simple_->getVideoParams().maxFPS);
  JoinSimple();
  const std::string front = IdOf("Front");

  // Without parameters of its own the record carries 640x360 at 20.
  const Camera record = simple_->getPublishCamera();
  EXPECT_EQ(front, record.id);
  // The engine's default of 320x240 at 10, which getVideoParams reports above, does not reach the
  // record.
  const CameraCapability fallback =
      record.publishOptions.getStreamCapability(vexo::nyx::stream_main);
  EXPECT_EQ(640, fallback.width);
  EXPECT_EQ(360, fallback.height);
  EXPECT_EQ(20, fallback.maxFPS);
  EXPECT_EQ(vexo::nyx::codec_h264,
            record.publishOptions.getStreamCodec(vexo::nyx::stream_main));

  // Valid parameters replace that main stream in what the module gets;
  // parameters without a height are not valid and leave it.
  struct Case {
    const char* name;
    CameraCapability params;
    bool replaces;
  } cases[] = {
      {"the room's parameters", CameraCapability(1280, 720, 30), true},
      {"no height: not valid", CameraCapability(1280, 0, 30), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Parameters without a height are accepted too: the call returns 0 and getVideoParams gives
    // their width back. That they are not valid shows only in what the module is handed by the
    // preview.
    ASSERT_EQ(0, simple_->setVideoParams(c.params));
    EXPECT_EQ(c.params.width, simple_->getVideoParams().width);
    ASSERT_EQ(0, simple_->previewCamera(testing::kRender));
    const vexo::nyx::PublishVideoOptions given =
        cameras()->getCamera(front).publishOptions;
    const CameraCapability main =
        given.getStreamCapability(vexo::nyx::stream_main);
    // In the second round this also proves that the 1280x720 at 30 of the first round has not
    // stayed behind in the module's record.
    EXPECT_EQ(c.replaces, main.width == 1280 && main.height == 720 &&
                              main.maxFPS == 30)
        << main.width << "x" << main.height << "@" << main.maxFPS;
    EXPECT_EQ(vexo::nyx::codec_h264,
              given.getStreamCodec(vexo::nyx::stream_main));
    EXPECT_EQ(front, simple_->publishedVid());
    // Ends the preview so that the next round starts a new one and hands the record over again.
    ASSERT_EQ(0, simple_->unpreviewCamera());
  }
}

TEST_F(SimpleRoomJoinTest, SwitchingGoesToTheNextCameraAndFromTheLastToTheFirst) {
  Make();
  JoinSimple();
  const std::string front = IdOf("Front");
  const std::string back = IdOf("Back");
  const std::string side = IdOf("Side");
  struct Case {
    std::string current;
    std::string target;
  } cases[] = {{front, back}, {back, side}, {side, front}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    // Puts the module on the row's camera, so that no row depends on where the one before it
    // ended.
    ASSERT_EQ(0, cameras()->setDefaultCamera(c.current));
    session_->Take();
    EXPECT_EQ(0, simple_->switchCamera());
    // One call is expected, with the old device first and the new one second. The last row goes
    // from Side to Front, which is the wrap-around.
    EXPECT_EQ((Lines{"switchLocalMedia u1/" + c.current + "/2 u1/" +
                     c.target + "/2"}),
              session_->Take());
    EXPECT_EQ(c.target, simple_->publishedVid());
  }

  // A refusal of the module is passed on and changes nothing here.
  ASSERT_EQ(0, cameras()->setDefaultCamera(front));
  session_->SetSwitchAnswer(1011);
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  // The published id is Front after the last row above. Had the refused switch stored its target,
  // the id would now be Back's.
  EXPECT_NE(0, simple_->switchCamera());
  EXPECT_TRUE(log.Contains("switchLocalCamera failed. ret="));
  EXPECT_EQ(front, simple_->publishedVid());
}

TEST_F(SimpleRoomJoinTest, TheOwnCameraIsAttachedAtOnceARemoteOneAfterItsSub) {
  Make();
  // Bad arguments are refused with 1008 before the lack of a room is noticed. Only the third call,
  // whose arguments are good, gets as far as 1015.
  EXPECT_EQ(1008, simple_->attachRender("", testing::kRender));
  EXPECT_EQ(1008, simple_->attachRender("u1", nullptr));
  EXPECT_EQ(1015, simple_->attachRender("u1", testing::kRender));
  JoinSimple();
  AnnounceU2({"u2_cam", "u2_other"});

  // Nothing published of our own yet.
  EXPECT_EQ(1008, simple_->attachRender("u1", testing::kRender));
  ASSERT_EQ(0, simple_->publishCamera());
  const std::string front = IdOf("Front");
  session_->Take();
  EXPECT_EQ(0, simple_->attachRender("u1", testing::kRender));
  EXPECT_EQ(Lines{"attachRender u1/" + front + "/2"}, session_->Take());

  // A remote camera the room does not know as published yet.
  EXPECT_EQ(1008, simple_->attachRender("u2", testing::kRender));
  simple_->addPublished("u2_cam");
  EXPECT_EQ(0, simple_->attachRender("u2", testing::kRender));
  Lines calls = session_->Take();
  ASSERT_EQ(1u, calls.size());
  // Attaching to a remote camera only subscribes at first. The render waits in a task until
  // onSubscribeResult reports that device.
  EXPECT_EQ(0u, calls[0].find("subscribeMedia u2/u2_cam/2")) << calls[0];

  // Another device's result finds no task; a failure drops the task.
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  simple_->onSubscribeResult(0, "u2_other");
  EXPECT_TRUE(log.Contains("sub but no render. fromId:u2_other"));
  // Success attaches the waiting render and uses up its task, so the same result given again below
  // finds nothing to attach.
  simple_->onSubscribeResult(0, "u2_cam");
  EXPECT_EQ(Lines{"attachRender u2/u2_cam/2"}, session_->Take());
  log.Clear();
  simple_->onSubscribeResult(0, "u2_cam");
  EXPECT_TRUE(log.Contains("sub but no render. fromId:u2_cam"));
  EXPECT_TRUE(session_->Take().empty());

  // Makes a fresh task for the failure to drop. The success reported after the failure must then
  // attach nothing.
  ASSERT_EQ(0, simple_->attachRender("u2", testing::kRender));
  session_->Take();
  simple_->onSubscribeResult(1001, "u2_cam");
  EXPECT_TRUE(session_->Take().empty());
  simple_->onSubscribeResult(0, "u2_cam");
  EXPECT_TRUE(session_->Take().empty());

  EXPECT_EQ(1008, simple_->detachRender("nobody"));
}

}  // namespace
}  // namespace rtcimp
