/*
 * Calls a session's methods for mixing video, tapping audio, recording and asking about camera
 * tasks, then checks the result codes and what reached the objects behind them. Those objects are
 * read straight from the session's members, such as m_videoJoiner and m_recorderManager, and the
 * attached sinks are read from the fake peer connection. Order matters: overlays are refused until
 * a mixer call has made the joiner, and a recorder needs its id before media can be selected for
 * it. A recorder may be given a camera that has no track yet, and a later notice then attaches it.
 */
#include <stdlib.h>
#include <stdio.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/testing/fake_peerconnection.h"
#include "src/nyxbase/peerconnection/testing/recording_audio_listener.h"
#include "src/nyxbase/peerconnection/testing/recording_media_file.h"
#include "src/nyxbase/peerconnection/testing/tap_session_test_base.h"
#include "src/nyxbase/videorender/testing/recording_video_render.h"
#include "talk/app/webrtc/audiotrack.h"
#include "talk/app/webrtc/videotrack.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::FakePeerConnection;
using testing::RecordingAudioListener;

// The recorder tests rely on "me" being the session's own user: that is what sends this microphone
// to the local sink and the "u2" media to remote ones.
const MediaId kMyMic("me", "mic", MediaId::kAudio);
const MediaId kHisMic("u2", "mic2", MediaId::kAudio);
const MediaId kHisCam("u2", "cam2", MediaId::kVideo);
// One channel of 16-bit samples at 16000 Hz gives the rate, 16000 * 16 = 256000, and 160 samples
// are 10 ms of sound.
const vexo::nyx::AudioCodecInst kMono16k(0, "L16", 16000, 160, 1, 256000);

// Used here for its address as a listener; no test in this file looks at frames it received.
typedef testing::RecordingVideoRender NullRender;

class StreamSessionRelaysTest : public testing::TapSessionTestBase {};

TEST_F(StreamSessionRelaysTest, JoinerIsMadeByItsThreeOperations) {
  NullRender render;
  struct Case {
    const char* name;
    std::function<int(StreamSessionBase*)> call;
  } cases[] = {
      {"listener",
       [&](StreamSessionBase* s) { return s->setMixerDataListener(&render); }},
      {"main video",
       [](StreamSessionBase* s) { return s->setMixerMainVideo(kHisCam); }},
      {"view size",
       [](StreamSessionBase* s) { return s->setMixerVideoSize(1280, 720, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case, so a joiner made by one operation cannot satisfy the check of
    // the next.
    auto session = testing::TestStreamSession::Create(&room_);
    session->setSelfIds("me", 1);
    // A null listener succeeds without making a joiner, which the 1015 on the next call proves.
    EXPECT_EQ(0, session->setMixerDataListener(nullptr));
    EXPECT_EQ(1015, session->addOverlayVideo(kHisCam, 1, 0.f, 0.f, .5f, .5f));
    EXPECT_EQ(0, c.call(session.get()));
    // This reference keeps the first joiner alive, so the comparison at the end cannot be fooled
    // by a new joiner at the same address.
    rtcbase::scoped_refptr<VideoJoiner> joiner = session->m_videoJoiner;
    ASSERT_TRUE(joiner);
    EXPECT_EQ("me", joiner->selfId());
    EXPECT_EQ(0, session->addOverlayVideo(kHisCam, 1, 0.f, 0.f, .5f, .5f));
    EXPECT_EQ(1u, joiner->overlays().size());
    session->setMixerMainVideo(kHisCam);
    EXPECT_EQ(joiner, session->m_videoJoiner);  // made once
  }
}

TEST_F(StreamSessionRelaysTest, OverlaysNeedTheJoiner) {
  rtc::LogCapture log(rtc::LS_ERROR);
  // The argument types choose the overload: float literals give fractions of the picture, integers
  // give pixels. Both must refuse in the same way.
  EXPECT_EQ(1015, session_->addOverlayVideo(kHisCam, 1, 0.f, 0.f, .5f, .5f));
  EXPECT_EQ(1015, session_->addOverlayVideo(kHisCam, 1, 0, 0, 320, 180));
  EXPECT_TRUE(log.Contains("Call addOverlayVideo interface before."));
  EXPECT_EQ(1015, session_->updateOverlayVideo(kHisCam, 1, 0.f, 0.f, .5f, .5f));
  EXPECT_EQ(1015, session_->updateOverlayVideo(kHisCam, 1, 0, 0, 320, 180));
  EXPECT_TRUE(log.Contains("Call updateOverlayVideo interface before."));
  // Taking overlays away when there is no joiner counts as done, and must not make one as a side
  // effect.
  EXPECT_EQ(0, session_->removeOverlayVideo(kHisCam));
  EXPECT_EQ(0, session_->clearOverlayVideo());
  EXPECT_FALSE(session_->m_videoJoiner);

  ASSERT_EQ(0, session_->setMixerVideoSize(1280, 720, 0x102030));
  EXPECT_EQ(0x102030u, session_->m_videoJoiner->background());
  // With a joiner present the code changes from 1015 to 1011: the overlay itself is unknown, and
  // an update does not add it.
  EXPECT_EQ(1011, session_->updateOverlayVideo(kHisCam, 1, 0, 0, 320, 180));
  EXPECT_EQ(0, session_->addOverlayVideo(kHisCam, 2, 10, 20, 320, 180));
  // The update replaces the whole placement, units included: z-order 2 becomes 3, the height of
  // 180 pixels becomes the fraction .4, and the pixels flag goes off.
  EXPECT_EQ(0, session_->updateOverlayVideo(kHisCam, 3, .1f, .2f, .3f, .4f));
  VideoJoiner::Overlay placed = session_->m_videoJoiner->overlays()[kHisCam];
  EXPECT_EQ(3, placed.zOrder);
  EXPECT_FALSE(placed.pixels);
  EXPECT_FLOAT_EQ(.4f, placed.h);
  EXPECT_EQ(0, session_->removeOverlayVideo(kHisCam));
  EXPECT_TRUE(session_->m_videoJoiner->overlays().empty());
  // A size refused: the colour with it.
  EXPECT_EQ(1008, session_->setMixerVideoSize(0, 720, 0xFFFFFF));
  EXPECT_EQ(0x102030u, session_->m_videoJoiner->background());
  // Zero is a real colour here, not a request to keep the old one, so 0x102030 gives way to 0.
  EXPECT_EQ(0, session_->setMixerVideoSize(1280, 720, 0));
  EXPECT_EQ(0u, session_->m_videoJoiner->background());
}

TEST_F(StreamSessionRelaysTest, NullListenerDetachesAndKeepsTheJoiner) {
  NullRender render;
  session_->setMixerDataListener(&render);
  EXPECT_EQ(&render, session_->m_videoJoiner->listener());
  // Unlike a null listener on a new session, this one finds a joiner, so it clears the listener
  // and leaves the joiner with its other settings in place.
  EXPECT_EQ(0, session_->setMixerDataListener(nullptr));
  ASSERT_TRUE(session_->m_videoJoiner);
  EXPECT_EQ(nullptr, session_->m_videoJoiner->listener());
}

TEST_F(StreamSessionRelaysTest, JoinerAlwaysKnowsTheRunningMixer) {
  RecordingAudioListener listener;
  // The joiner is made before the mixer here, so starting the mixer has to reach a joiner that
  // already exists. The second half of the test takes the opposite order.
  session_->setMixerVideoSize(640, 360, 0);
  ASSERT_EQ(0,
            session_->startMixerAudioFrameCallback("all", &listener, kMono16k));
  EXPECT_EQ(session_->m_audioMixer.get(),
            session_->m_videoJoiner->audioMixer());
  // This was the mixer's single tap, so stopping it takes the mixer down, and the joiner must let
  // go of it too.
  session_->stopMixerAudioFrameCallback("all");
  EXPECT_EQ(nullptr, session_->m_videoJoiner->audioMixer());

  // Made while the mixer runs, the joiner is told at once.
  auto other = testing::TestStreamSession::Create(&room_);
  // This session is not the fixture's, so it gets its fake connection by hand before the mixer is
  // started.
  other->m_peerConnection = FakePeerConnection::Create(other.get());
  ASSERT_EQ(0, other->startMixerAudioFrameCallback("all", &listener, kMono16k));
  other->setMixerMainVideo(kHisCam);
  EXPECT_EQ(other->m_audioMixer.get(), other->m_videoJoiner->audioMixer());
  // Closing clears the mixer's taps, so none is left on the listener when this test's locals go.
  other->closeConnect();
}

TEST_F(StreamSessionRelaysTest, RecorderCreationResults) {
  std::string id;
  EXPECT_EQ(1008, session_->createRecorder(std::string(), id, false));
  // The cast names the overload that writes to a stream; a null stream is a bad argument just as
  // an empty path is.
  EXPECT_EQ(1008, session_->createRecorder(
                      static_cast<RecorderStreamOut*>(nullptr), id, false));
  // The path is well formed but cannot be opened, so the result is the general failure 1001 and
  // not the argument error 1008.
  EXPECT_EQ(1001,
            session_->createRecorder("/nonexistent-dir/rec.mp4", id, false));
  EXPECT_TRUE(id.empty());

  // An array rather than a pointer to a literal, because mkdtemp writes the final name over the X
  // characters.
  char dir[] = "/tmp/nyx-recorder-XXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string path = std::string(dir) + "/rec.mp4";
  // Only MP4 has a writer.
  EXPECT_EQ(1001, session_->createRecorder(std::string(dir) + "/rec.webm", id,
                                           false));
  // The id goes in empty and comes back filled, so the second call below passes a known id through
  // the same variable.
  EXPECT_EQ(0, session_->createRecorder(path, id, true));
  EXPECT_EQ(32u, id.size());  // a generated id
  EXPECT_TRUE(session_->m_recorderManager->hasRecorder(id));
  auto made = session_->m_recorderManager->getRecorder(id);
  // A known id changes nothing.
  EXPECT_EQ(0, session_->createRecorder(path, id, false));
  EXPECT_EQ(made, session_->m_recorderManager->getRecorder(id));

  EXPECT_EQ(1011, session_->selectVideo4Recorder("nobody", kHisCam));
  EXPECT_EQ(1011, session_->selectAudio4Recorder("nobody", kHisMic));
  EXPECT_EQ(1011, session_->selectAllAudio4Recorder("nobody"));
  EXPECT_EQ(1011, session_->selectAllAudioWithoutMe4Recorder("nobody"));
  EXPECT_EQ(1011, session_->stopRecorder("nobody"));
  EXPECT_EQ(0, session_->stopRecorder(id));
  EXPECT_FALSE(session_->m_recorderManager->hasRecorder(id));
  // With no recorder left, stopping all is still a success, unlike stopping one unknown id.
  EXPECT_EQ(0, session_->stopRecorderAll());
  EXPECT_EQ(0, system((std::string("rm -rf ") + dir).c_str()));
}

TEST_F(StreamSessionRelaysTest, RecorderAudioIsLocalForTheOwnUser) {
  testing::RecordingMediaFiles files;
  AddRemote(kHisMic, "u2mic");
  // An id given by the caller is kept, and the same id later names the recorder's proxy among the
  // session's audio listeners.
  std::string id = "rec";
  ASSERT_EQ(0, session_->createRecorder("rec.mp4", id, false));

  // The own user's medium goes through the local relay, another user's
  // through the remote relay on its track.
  ASSERT_EQ(0, session_->selectAudio4Recorder(id, kMyMic));
  EXPECT_TRUE(pc_->local_audio_sink());
  EXPECT_FALSE(pc_->remote_audio_sink("u2mic"));
  ASSERT_EQ(0, session_->selectAudio4Recorder(id, kHisMic));
  // The second selection adds to the first: both microphones now feed the recorder.
  EXPECT_TRUE(pc_->local_audio_sink());
  EXPECT_TRUE(pc_->remote_audio_sink("u2mic"));

  // All but mine: the session's tap on all remote audio.
  ASSERT_EQ(0, session_->selectAllAudioWithoutMe4Recorder(id));
  // The single taps must go when the session-wide one comes, or u2's sound would reach the
  // recorder by two ways.
  EXPECT_FALSE(pc_->local_audio_sink());
  EXPECT_FALSE(pc_->remote_audio_sink("u2mic"));
  EXPECT_TRUE(session_->m_audioDataListeners->hasProxy(id));
  // Single notices leave an all-audio recorder alone.
  session_->m_recorderManager->NodifyAudioOn(kHisMic, false);
  EXPECT_FALSE(pc_->remote_audio_sink("u2mic"));
  EXPECT_EQ(0, session_->stopRecorder(id));
  EXPECT_FALSE(session_->m_audioDataListeners->hasProxy(id));
}

TEST_F(StreamSessionRelaysTest, EncodedVideoRelayNeedsAVideoTrack) {
  testing::RecordingMediaFiles files;
  std::string id = "rec";
  ASSERT_EQ(0, session_->createRecorder("rec.mp4", id, true));
  auto recorder = session_->m_recorderManager->getRecorder(id);
  {
    rtc::LogCapture log(rtc::LS_ERROR);
    EXPECT_EQ(1011, session_->RegisterVideoEncodedCallback(
                        kHisCam, recorder.get(), true));
    EXPECT_TRUE(
        log.Contains("Not found a valid stream for Encoded data "
                     "callback."));
  }
  AddRemote(kHisMic, "u2mic");
  // The track is now known but carries audio, so finding a track is not enough: its kind is
  // checked as well.
  EXPECT_EQ(1011, session_->RegisterVideoEncodedCallback(kHisMic,
                                                         recorder.get(), true));
  // Selected before the camera comes, the recorder takes it when it does.
  ASSERT_EQ(0, session_->selectVideo4Recorder(id, kHisCam));
  EXPECT_FALSE(pc_->video_sink("u2cam"));
  AddRemote(kHisCam, "u2cam");
  // The track is added before the notice, because the recorder looks for it when the notice
  // arrives.
  session_->m_recorderManager->NodifyVideoOn(kHisCam, false);
  EXPECT_EQ(recorder.get(), pc_->video_sink("u2cam"));
  ASSERT_FALSE(pc_->video_sink_calls().empty());
  // Taking encoded frames must not stop decoding, or a view of the same camera would have no
  // picture.
  EXPECT_TRUE(pc_->video_sink_calls().back().continue_decoding);
  session_->m_recorderManager->NodifyVideoOff(kHisCam, false);
  EXPECT_FALSE(pc_->video_sink("u2cam"));
  EXPECT_EQ(0, session_->stopRecorder(id));
}

// A peer connection without a stream of the track takes no observer: the
// session says so, and a recorder waits for the camera's notice.
TEST_F(StreamSessionRelaysTest, AnEncodedVideoRegistrationRefusedIsAFailure) {
  testing::RecordingMediaFiles files;
  std::string id = "rec";
  ASSERT_EQ(0, session_->createRecorder("rec.mp4", id, true));
  auto recorder = session_->m_recorderManager->getRecorder(id);
  // The track exists this time, so the failure comes from the peer connection and not from the
  // lookup, and the log text differs accordingly.
  AddRemote(kHisCam, "u2cam");
  pc_->set_accept_video_sinks(false);
  {
    rtc::LogCapture log(rtc::LS_ERROR);
    EXPECT_EQ(1011, session_->RegisterVideoEncodedCallback(
                        kHisCam, recorder.get(), true));
    EXPECT_TRUE(log.Contains("No stream of trackId=u2cam"));
    EXPECT_EQ(1011,
              session_->RegisterVideoEncodedCallback(kHisCam, nullptr, true));
  }
  ASSERT_EQ(0, session_->selectVideo4Recorder(id, kHisCam));
  // Selecting succeeded although registering did not; the camera must not be listed as attached
  // while no frames can come.
  EXPECT_TRUE(recorder->attachedVideos().empty());
  pc_->set_accept_video_sinks(true);
  session_->m_recorderManager->NodifyVideoOn(kHisCam, false);
  EXPECT_EQ(1u, recorder->attachedVideos().count(kHisCam));
  EXPECT_EQ(recorder.get(), pc_->video_sink("u2cam"));
  EXPECT_EQ(0, session_->stopRecorder(id));
}

TEST_F(StreamSessionRelaysTest, CameraTaskQueries) {
  const MediaId cam("me", "cam", MediaId::kVideo);
  session_->m_taskManager->AsyncDoTask(
      CreateMediaTask(cam, MediaOptType_Pub, 7000), false, false);
  // The query matches both the medium and the operation, so the same camera is not ongoing for
  // "sub", and an unknown operation name matches nothing.
  EXPECT_TRUE(session_->isCameraOngoing(cam, "pub"));
  EXPECT_FALSE(session_->isCameraOngoing(cam, "sub"));
  EXPECT_FALSE(session_->isCameraOngoing(cam, "bogus"));
  // A task that is already running does not count as waiting.
  EXPECT_FALSE(session_->isCameraWait(cam, "pub"));
}

}  // namespace
}  // namespace rtcimp
