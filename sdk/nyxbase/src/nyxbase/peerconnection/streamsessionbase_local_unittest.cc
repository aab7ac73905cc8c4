#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/annotation/annotationcapture.h"
#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/peerconnection/streamsessionbase.h"
#include "src/nyxbase/peerconnection/testing/media_session_test_base.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/session/media/audiomonitor.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;

const MediaId kCam("me", "cam", MediaId::kVideo);
const MediaId kOtherCam("me", "cam2", MediaId::kVideo);
const MediaId kMic("me", "mic", MediaId::kAudio);
const MediaId kScreen("me", "desk", MediaId::kScreen);
const MediaId kRemoteCam("u2", "cam", MediaId::kVideo);
const MediaId kRemoteMic("u2", "mic", MediaId::kAudio);
const MediaId kUnsubscribedMic("u3", "mic", MediaId::kAudio);

// Records what the session asks of the mixer.
class RecordingMixer : public AudioMixer {
 public:
  void muteStream(const std::string& name, bool mute) override {
    calls.push_back(name + (mute ? " muted" : " unmuted"));
  }
  Lines calls;
};

class StreamSessionLocalTest : public testing::MediaSessionTestBase {};

TEST_F(StreamSessionLocalTest, PreviewNeedsAResourceAndEndsOnlyAPreview) {
  rtc::LogCapture log(rtc::LS_ERROR);
  // No camera of that id exists, so no preview resource can be made.
  EXPECT_EQ(1011, Sdk([&] {
              return session_->previewMedia(kCam, {}, nullptr, nullptr);
            }));
  EXPECT_TRUE(log.Contains("Not found a valide camera."));
  EXPECT_FALSE(resources_->GetStreamResource(kCam));

  // An existing resource is put in preview, whatever its state was.
  PutLocal(kCam, StreamStatus_none, {"cam_main"});
  EXPECT_EQ(0, Sdk([&] {
              return session_->previewMedia(kCam, {}, nullptr, nullptr);
            }));
  EXPECT_TRUE(session_->isMediaInPreview(kCam));

  PutLocal(kOtherCam, StreamStatus_pubed, {"cam2_main"});
  EXPECT_EQ(1011, Sdk([&] { return session_->unpreviewMedia(kOtherCam); }));
  EXPECT_TRUE(log.Contains("Not found a preview stream resource by mediaId, "));
  EXPECT_TRUE(resources_->GetStreamResource(kOtherCam));

  EXPECT_EQ(0, Sdk([&] { return session_->unpreviewMedia(kCam); }));
  EXPECT_FALSE(resources_->GetStreamResource(kCam));
  EXPECT_EQ(1011, Sdk([&] { return session_->unpreviewMedia(kCam); }));
}

TEST_F(StreamSessionLocalTest, PublishQueuesATaskWithACopyOfTheOptions) {
  vexo::nyx::PublishVideoOptions options;
  options.setStreamOptions(vexo::nyx::stream_main,
                           vexo::nyx::CameraCapability(1280, 720, 30),
                           vexo::nyx::codec_h264);
  EXPECT_EQ(0, Sdk([&] { return session_->publishMedia(kCam, options); }));
  // The caller's options may change; the task keeps what it was given.
  options.setStreamOptions(vexo::nyx::stream_main,
                           vexo::nyx::CameraCapability(320, 240, 15),
                           vexo::nyx::codec_vp8);
  EXPECT_EQ(0, Sdk([&] { return session_->publishMedia(kMic); }));

  MediaTaskList tasks;
  EXPECT_EQ((Lines{"mecam:Pub", "memic:Pub"}), TakeTasks(&tasks));
  PublishVideoTask* camera = AsPublishVideoTask(tasks.front().get());
  ASSERT_TRUE(camera);
  EXPECT_EQ(1280u, camera->camera.publishOptions
                       .getStreamCapability(vexo::nyx::stream_main)
                       .width);
  EXPECT_EQ(vexo::nyx::codec_h264, camera->camera.publishOptions.getStreamCodec(
                                       vexo::nyx::stream_main));
  EXPECT_EQ(7000u, tasks.front()->expireTime - rtc::TickMs());
  EXPECT_FALSE(AsPublishVideoTask(tasks.back().get()));

  // The queue refuses what is published already.
  PutLocal(kMic, StreamStatus_pubed, {"mic"});
  EXPECT_EQ(1021, Sdk([&] { return session_->publishMedia(kMic); }));
  EXPECT_TRUE(TakeTasks().empty());

  // Handed out, the task runs the concrete session's step with its options.
  session_->m_taskManager->start();
  EXPECT_EQ(0, Sdk([&] { return session_->publishMedia(kCam, options); }));
  Tick(0);
  ASSERT_EQ(1u, session_->steps().size());
  EXPECT_EQ(0u, session_->steps()[0].find("PublishMedia_S me cam 2"));
}

TEST_F(StreamSessionLocalTest, ACameraKeepsTheFirstCapturerItWasPublishedWith) {
  vexo::nyx::FakeVideoCapturer* first = vexo::nyx::FakeVideoCapturer::Create(
      nullptr, false);
  vexo::nyx::FakeVideoCapturer* second =
      vexo::nyx::FakeVideoCapturer::Create(nullptr, false);
  ASSERT_TRUE(first && second);

  EXPECT_EQ(0, Sdk([&] { return session_->publishMedia(kCam, {}, first); }));
  // The same capturer again merges with the waiting task.
  EXPECT_EQ(0, Sdk([&] { return session_->publishMedia(kCam, {}, first); }));
  EXPECT_EQ(1008, Sdk([&] { return session_->publishMedia(kCam, {}, second); }));
  EXPECT_TRUE(room_.Contains(",current=", 3));
  EXPECT_EQ((Lines{"mecam:Pub"}), TakeTasks());
  EXPECT_EQ(first, session_->m_capturers[kCam]);

  // A call from another thread is carried to the SDK worker thread, where
  // the table lives.
  EXPECT_EQ(1008, session_->publishMedia(kCam, {}, second));
  EXPECT_EQ(0, session_->publishMedia(kOtherCam, {}, second));
  EXPECT_EQ(1, Sdk([&] {
              return session_->m_capturers[kOtherCam] == second ? 1 : 0;
            }));

  vexo::nyx::FakeVideoCapturer::Destroy(first);
  vexo::nyx::FakeVideoCapturer::Destroy(second);
}

TEST_F(StreamSessionLocalTest, UnpublishIsQueuedEvenWithoutAResource) {
  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_EQ(0, Sdk([&] { return session_->unpublishMedia(kCam); }));
  EXPECT_TRUE(room_.Contains("Not found stream resource by mediaId, ", 3));
  EXPECT_TRUE(room_.Contains("unpublishMedia", 2));
  EXPECT_EQ((Lines{"mecam:UnPub"}), TakeTasks());

  PutLocal(kMic, StreamStatus_pubed, {"mic"});
  EXPECT_FALSE(session_->isMediaUnpublishing(kMic));
  EXPECT_EQ(0, Sdk([&] { return session_->unpublishMedia(kMic); }));
  EXPECT_TRUE(session_->isMediaUnpublishing(kMic));
  EXPECT_EQ((Lines{"memic:UnPub"}), TakeTasks());

  // A local medium that is not published is refused by the queue.
  PutLocal(kOtherCam, StreamStatus_preview, {"cam2_main"});
  EXPECT_EQ(1021, Sdk([&] { return session_->unpublishMedia(kOtherCam); }));
  EXPECT_TRUE(TakeTasks().empty());
}

TEST_F(StreamSessionLocalTest, TheVideoChannelSwitchIsOptionThirteen) {
  const bool on = true;
  EXPECT_EQ(0, Sdk([&] { return session_->setOption(13, &on); }));
  int32_t value = -1;
  EXPECT_EQ(0, session_->getOption(13, value));
  EXPECT_EQ(1, value);
  EXPECT_EQ((std::vector<std::pair<bool, bool>>{{true, true}}),
            pc_->channel_flags());

  // Unpublishing a screen switches the channel off first; the option stays.
  PutLocal(kScreen, StreamStatus_pubed, {"desk_main"});
  PutLocal(kCam, StreamStatus_pubed, {"cam_main"});
  EXPECT_EQ(0, Sdk([&] { return session_->unpublishMedia(kCam); }));
  EXPECT_EQ(1u, pc_->channel_flags().size());
  EXPECT_EQ(0, Sdk([&] { return session_->unpublishMedia(kScreen); }));
  EXPECT_EQ((std::vector<std::pair<bool, bool>>{{true, true}, {false, true}}),
            pc_->channel_flags());
  EXPECT_TRUE(session_->m_videoChannelSwitch);

  struct Case {
    int32_t option;
    bool nullValue;
    int32_t set;
    int32_t get;
  } const cases[] = {
      {12, false, 0, 0},      // the screen frame rate
      {12, true, 1008, 0},    // no value to read
      {13, true, 1008, 0},
      {7, false, 1004, 1004}, // no such option
      {0, false, 1004, 1004},
  };
  const int32_t fifteen = 15;
  for (const Case& c : cases) {
    const void* given = c.nullValue ? nullptr : &fifteen;
    EXPECT_EQ(c.set, Sdk([&] { return session_->setOption(c.option, given); }))
        << c.option;
    int32_t read = 0;
    EXPECT_EQ(c.get, session_->getOption(c.option, read)) << c.option;
  }
  int32_t rate = 0;
  EXPECT_EQ(0, session_->getOption(12, rate));
  EXPECT_EQ(15, rate);
  EXPECT_EQ(15, resources_->screenFrameRate());
  // A screen captured at no frame rate is refused.
  const int32_t zero = 0;
  EXPECT_EQ(1008, Sdk([&] { return session_->setOption(12, &zero); }));
  EXPECT_EQ(15, resources_->screenFrameRate());
}

TEST_F(StreamSessionLocalTest, MuteSilencesEveryTrackAndTheLocalMixerStream) {
  rtcbase::scoped_refptr<RecordingMixer> mixer(
      new rtcbase::RefCountedObject<RecordingMixer>());
  session_->m_audioMixer = mixer.get();
  auto cam = PutLocal(kCam, StreamStatus_pubed, {"c0", "c1", "c2"});
  auto mic = PutLocal(kMic, StreamStatus_pubed, {"mic"});
  auto remote = PutRemote(kRemoteMic, {"u2mic"}, true);

  EXPECT_EQ(0, Sdk([&] { return session_->muteMedia(kCam, true); }));
  for (const auto& track :
       {cam->getMainTrack(), cam->getAssist1Track(), cam->getAssist2Track()})
    EXPECT_FALSE(track->IsEnabled());
  EXPECT_TRUE(mixer->calls.empty());

  EXPECT_EQ(0, Sdk([&] { return session_->muteMedia(kMic, true); }));
  EXPECT_FALSE(mic->getMainTrack()->IsEnabled());
  EXPECT_EQ((Lines{"Local muted"}), mixer->calls);
  // Someone else's microphone is only silenced at its playout.
  EXPECT_EQ(0, Sdk([&] { return session_->muteMedia(kRemoteMic, true); }));
  EXPECT_FALSE(remote->getMainTrack()->IsEnabled());
  EXPECT_EQ((Lines{"Local muted"}), mixer->calls);

  EXPECT_EQ(0, Sdk([&] { return session_->muteMedia(kMic, false); }));
  EXPECT_TRUE(mic->getMainTrack()->IsEnabled());
  EXPECT_EQ((Lines{"Local muted", "Local unmuted"}), mixer->calls);

  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_EQ(1011, Sdk([&] { return session_->muteMedia(kOtherCam, true); }));
  EXPECT_TRUE(log.Contains("Not found stream resource by "));
}

TEST_F(StreamSessionLocalTest, MuteRemoteAudioReachesOnlySubscribedAudio) {
  EXPECT_EQ(0, Sdk([&] { return session_->muteRemoteAudio(true); }));
  EXPECT_TRUE(session_->m_remoteAudioMuted);

  auto subscribed = PutRemote(kRemoteMic, {"u2mic"}, true);
  auto waiting = PutRemote(kUnsubscribedMic, {"u3mic"});
  testing::MediaSessionTestBase::SetTracks(waiting.get(), {"u3mic"});
  auto video = PutRemote(kRemoteCam, {"u2cam"}, true);
  auto local = PutLocal(kMic, StreamStatus_pubed, {"mic"});

  EXPECT_EQ(0, Sdk([&] { return session_->muteRemoteAudio(true); }));
  EXPECT_FALSE(subscribed->getMainTrack()->IsEnabled());
  EXPECT_TRUE(waiting->getMainTrack()->IsEnabled());
  EXPECT_TRUE(video->getMainTrack()->IsEnabled());
  EXPECT_TRUE(local->getMainTrack()->IsEnabled());

  EXPECT_EQ(0, Sdk([&] { return session_->muteRemoteAudio(false); }));
  EXPECT_TRUE(subscribed->getMainTrack()->IsEnabled());
  EXPECT_FALSE(session_->m_remoteAudioMuted);
}

TEST_F(StreamSessionLocalTest, VideoBitrateKeepsTheMinimumBelowTheMaximum) {
  PutLocal(kCam, StreamStatus_pubed, {"cam_main"});
  struct Case {
    int32_t min, max;
    int result;
    int32_t storedMin, storedMax;
  } const cases[] = {
      {100000, 200000, 0, 100000, 200000},
      {500000, 400000, 0, 392000, 400000},  // max - 8000
      {8000, 6000, 0, 3000, 6000},          // max - 8000 < 1: half of max
      {6000, 6000, 0, 3000, 6000},
      {0, 0, 1008, 3000, 6000},             // refused: the pair stays
      {1000, -5, 1008, 3000, 6000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, Sdk([&] {
                return session_->setVideoBitrate(kCam, c.min, c.max, true);
              }))
        << c.min << "/" << c.max;
    int32_t min = 0, max = 0;
    EXPECT_EQ(0, session_->getVideoBitrate("cam", min, max));
    EXPECT_EQ(c.storedMin, min) << c.min << "/" << c.max;
    EXPECT_EQ(c.storedMax, max) << c.min << "/" << c.max;
  }
  // Applied to the main track, in the peer connection's kbit/s.
  auto calls = pc_->bitrate_calls();
  ASSERT_EQ(4u, calls.size());
  EXPECT_EQ("cam_main", calls[1].track_id);
  EXPECT_EQ(392, calls[1].min_kbps);
  EXPECT_EQ(400, calls[1].max_kbps);
  EXPECT_TRUE(calls[1].apply);

  int32_t min = 0, max = 0;
  EXPECT_EQ(0, session_->getVideoBitrate("other", min, max));
  EXPECT_EQ(100000, min);
  EXPECT_EQ(8000000, max);
}

TEST_F(StreamSessionLocalTest, VideoBitrateRefusalsStoreNothing) {
  auto encoded = PutLocal(kOtherCam, StreamStatus_pubed, {"fed"});
  encoded->setNeedEncode(false);
  PutLocal(kScreen, StreamStatus_pubed);
  struct Case {
    MediaId id;
    bool withPeerConnection;
    int result;
  } const cases[] = {
      {kCam, true, 1015},       // no resource
      {kOtherCam, true, 1015},  // fed already encoded
      {kScreen, true, 1011},    // no track
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result, Sdk([&] {
                return session_->setVideoBitrate(c.id, 1000, 500000, false);
              }))
        << c.id.deviceId;
  }
  PutLocal(kCam, StreamStatus_pubed, {"cam_main"});
  session_->m_peerConnection = nullptr;
  EXPECT_EQ(1015, Sdk([&] {
              return session_->setVideoBitrate(kCam, 1000, 500000, false);
            }));
  EXPECT_TRUE(session_->m_videoBitrates.empty());
  EXPECT_TRUE(pc_->bitrate_calls().empty());
}

TEST_F(StreamSessionLocalTest, AudioLevelsNameTheUsersOfTheirSsrcs) {
  PutRemote(kRemoteMic, {"u2mic"}, true);
  resources_->SetSsrcMediaId(1111, kRemoteMic);
  cricket::AudioInfo info;
  info.input_level = 5;
  info.output_level = 6;
  info.active_streams = {{1111, 40}, {2222, 7}};
  Sdk([&] {
    session_->onRemoteAudioLevelReport(info);
    session_->onLocalAudioLevelReport(1, 2, {3});
    return 0;
  });
  EXPECT_EQ((Lines{"onAudioLevels 5 6 u2:40 :7", "onAudioLevels 1 2 :3"}),
            audio_.calls());

  session_->setAudioSink(nullptr);
  Sdk([&] {
    session_->onRemoteAudioLevelReport(info);
    return 0;
  });
  EXPECT_EQ(2u, audio_.calls().size());
}

TEST_F(StreamSessionLocalTest, MonitorAudioLevelNeedsAPeerConnection) {
  EXPECT_EQ(0, Sdk([&] { return session_->monitorAudioLevel(true); }));
  EXPECT_TRUE(session_->m_audioLevelMonitor);
  EXPECT_EQ(std::vector<bool>{true}, pc_->level_switches());
  session_->m_peerConnection = nullptr;
  EXPECT_EQ(1015, Sdk([&] { return session_->monitorAudioLevel(false); }));
  EXPECT_TRUE(session_->m_audioLevelMonitor);
}

TEST_F(StreamSessionLocalTest, SwitchingACameraFollowsItsState) {
  rtc::LogCapture log(rtc::LS_ERROR);
  // Neither previewed nor published.
  EXPECT_EQ(1011,
            Sdk([&] { return session_->switchLocalMedia(kCam, kOtherCam); }));
  EXPECT_TRUE(log.Contains("Not found a valid stream. stream="));
  EXPECT_TRUE(log.Contains(",status=0"));
  PutLocal(kCam, StreamStatus_none, {"cam_main"});
  EXPECT_EQ(1011,
            Sdk([&] { return session_->switchLocalMedia(kCam, kOtherCam); }));

  // Published: the concrete session switches it, on the SDK worker thread,
  // also when asked from elsewhere.
  PutLocal(kCam, StreamStatus_pubed, {"cam_main"});
  EXPECT_EQ(0, session_->switchLocalMedia(kCam, kOtherCam));
  ASSERT_EQ(1u, session_->steps().size());
  EXPECT_EQ("SwitchLocalVideo_S me cam 2 -> me cam2 2", session_->steps()[0]);
  EXPECT_EQ(GetSdkThread(), session_->threads()[0]);

  // Previewed: the preview moves to a new capture of the other camera,
  // which does not exist here.
  PutLocal(kCam, StreamStatus_preview, {"cam_main"});
  EXPECT_EQ(1001,
            Sdk([&] { return session_->switchLocalMedia(kCam, kOtherCam); }));
  EXPECT_TRUE(log.Contains("CreateSwitchVideoResource failed. to MediaId: "));
  // Without a resource of the source.
  EXPECT_EQ(1015, Sdk([&] {
              return session_->switchLocalPreviewVideo(kMic, kOtherCam);
            }));
  EXPECT_TRUE(log.Contains(" is not published."));
}

TEST_F(StreamSessionLocalTest, ClearLocalStreamRemovesItsTracks) {
  rtc::LogCapture log(rtc::LS_WARNING);
  session_->ClearLocalStream(nullptr);
  EXPECT_TRUE(log.Contains("Stream is null."));

  auto stream = webrtc::MediaStream::Create("me");
  stream->AddTrack(webrtc::VideoTrack::Create("v1", nullptr));
  stream->AddTrack(webrtc::VideoTrack::Create("v2", nullptr));
  stream->AddTrack(webrtc::AudioTrack::Create("a1", nullptr));
  session_->ClearLocalStream(stream);
  EXPECT_TRUE(stream->GetVideoTracks().empty());
  EXPECT_TRUE(stream->GetAudioTracks().empty());
}

TEST_F(StreamSessionLocalTest, TheAnnotationGetsTheSharedScreensCapturer) {
  rtc::scoped_refptr<cricket::FakeVideoCapturer> capturer(
      new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
  CaptureFactory::Instance()->CreateVideoCaptureByFakeCapture("desk0",
                                                              capturer.get());
  AnnotationCapture annotation;
  vexo::nyx::ScreenWindow screen;
  screen.id = "desk0";
  EXPECT_EQ(0, Sdk([&] {
              return session_->setAnnotationScreenCapture(screen, &annotation);
            }));
  EXPECT_EQ(capturer.get(), annotation.screenCapture());

  // A screen without capturer leaves the annotation with none.
  screen.id = "nothing";
  EXPECT_EQ(0, Sdk([&] {
              return session_->setAnnotationScreenCapture(screen, &annotation);
            }));
  EXPECT_EQ(nullptr, annotation.screenCapture());
  EXPECT_EQ(1008, Sdk([&] {
              return session_->setAnnotationScreenCapture(screen, nullptr);
            }));

  const std::vector<vexo::nyx::WindowId> windows = {vexo::nyx::WindowId(11)};
  EXPECT_EQ(0, Sdk([&] { return session_->setExcludedWindows(windows); }));
  EXPECT_EQ(1u, CaptureFactory::Instance()->GetExcludedWindows().size());
  CaptureFactory::Destroy();
}

}  // namespace
}  // namespace rtcimp
