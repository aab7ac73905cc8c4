// The video module of a joined room over a scripted stream session that
// records the video calls it is given: bit rates, previews, the default
// publish options, and publishing and unpublishing the own cameras.

#include "src/video/videoimp.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/compatibility/deviceidcompatibilitymanager.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/room/testing/room_fixture.h"
#include "src/video/testing/video_test_fixture.h"
#include "src/video/cameradeviceimp.h"

namespace rtcimp {
namespace {

using testing::FormatOnlyCapturer;
using testing::Key;
using testing::kRender;
using testing::Lines;
using testing::RecordingVideoListener;
using testing::ScriptedVideoSession;
using testing::VideoTest;
using vexo::nyx::Camera;
using vexo::nyx::CameraCapability;
using vexo::nyx::PublishVideoOptions;
using vexo::nyx::VideoDeviceOptions;

TEST_F(VideoTest, OperationsWaitForTheJoinAndCheckTheirArguments) {
  FormatOnlyCapturer capturer(vexo::nyx::FOURCC_I420);
  Camera fed;
  fed.id = "cam";
  struct Case {
    const char* name;
    std::function<int(VideoImp*)> call;
    int joined;  // the answer once joined
  } cases[] = {
      {"bitrate empty id",
       [](VideoImp* v) { return v->setVideoBitrate("", 1, 2); }, 1008},
      {"bitrate min < 0",
       [](VideoImp* v) { return v->setVideoBitrate("u1_x", -1, 2); }, 1008},
      {"bitrate max < 0",
       [](VideoImp* v) { return v->setVideoBitrate("u1_x", 1, -2); }, 1008},
      {"bitrate unknown camera",
       [](VideoImp* v) { return v->setVideoBitrate("u1_x", 1, 2); }, 1011},
      {"capability empty id",
       [](VideoImp* v) {
         return v->updateCaptureCapability("", CameraCapability());
       },
       1008},
      {"capability unknown camera",
       [](VideoImp* v) {
         return v->updateCaptureCapability("u1_x", CameraCapability());
       },
       1011},
      {"preview by type, null render",
       [](VideoImp* v) { return v->previewLocalCamera(vexo::nyx::ct_front,
                                                      nullptr); },
       1008},
      {"preview by type, no such camera",
       [](VideoImp* v) { return v->previewLocalCamera(vexo::nyx::ct_back,
                                                      kRender); },
       1008},
      {"preview unknown record",
       [](VideoImp* v) { return v->previewLocalCamera(Camera(), kRender); },
       1011},
      {"preview empty id",
       [](VideoImp* v) {
         return v->previewLocalCamera(std::string(), kRender);
       },
       1008},
      {"preview unknown id",
       [](VideoImp* v) {
         return v->previewLocalCamera(std::string("u1_x"), kRender);
       },
       1011},
      {"fed preview, null capturer",
       [&](VideoImp* v) { return v->previewLocalCamera(fed, nullptr, kRender); },
       1008},
      {"unpreview empty id",
       [](VideoImp* v) { return v->unpreviewLocalCamera(""); }, 1008},
      {"unpreview unknown id",
       [](VideoImp* v) { return v->unpreviewLocalCamera("u1_x"); }, 1011},
      {"publish type 0",
       [](VideoImp* v) { return v->publishLocalCamera(vexo::nyx::ct_unknow); },
       1008},
      {"publish unknown record",
       [](VideoImp* v) { return v->publishLocalCamera(Camera()); }, 1011},
      {"fed publish, null capturer",
       [&](VideoImp* v) { return v->publishLocalCamera(fed, nullptr); }, 1008},
  };
  for (const Case& c : cases)
    EXPECT_EQ(1015, c.call(video())) << c.name;
  Joined();
  for (const Case& c : cases)
    EXPECT_EQ(c.joined, c.call(video())) << c.name;
  EXPECT_TRUE(session_->Take().empty());
  EXPECT_EQ("cam", fed.id);
}

TEST_F(VideoTest, BitratesArePassedOnAndTheStoredPairIsKept) {
  Joined();
  const std::string front = IdOf("Front");
  struct Case {
    int min, max;
    int answer;  // the session's, for a pair it stores
    int result;
    const char* passed;  // "" when the session is not called
    int storedMin, storedMax;  // -1: no record
  } cases[] = {
      {500000, 300000, 0, 0, "500000 500000", 492000, 500000},
      {100000, 300000, 1015, 1015, "100000 300000", 100000, 300000},
      {0, 0, 0, 1008, "0 0", 100000, 300000},  // refused: record unchanged
      {-1, 300000, 0, 1008, "", 100000, 300000},
  };
  for (const Case& c : cases) {
    session_->SetBitrateAnswer(c.answer);
    EXPECT_EQ(c.result, video()->setVideoBitrate(front, c.min, c.max))
        << c.min << " " << c.max;
    const Lines calls = session_->Take();
    if (*c.passed) {
      ASSERT_EQ(1u, calls.size());
      EXPECT_EQ("setVideoBitrate u1/" + front + "/2 " + c.passed + " 1",
                calls[0]);
    } else {
      EXPECT_TRUE(calls.empty());
    }
    VideoImp::PublishInfo info;
    ASSERT_TRUE(video()->GetPublishInfo(front, info));
    EXPECT_EQ(c.storedMin, info.minBitrateBps);
    EXPECT_EQ(c.storedMax, info.maxBitrateBps);
    EXPECT_EQ(vexo::nyx::quality_high, info.quality);
  }

  // Any listed camera is accepted, another participant's too.
  Camera remote;
  remote.id = "u2_cam";
  ASSERT_EQ(0, cameras()->AddUserCamera("u2", remote));
  session_->SetBitrateAnswer(0);
  EXPECT_EQ(0, video()->setVideoBitrate("u2_cam", 1000, 90000));
  EXPECT_EQ(Lines{"setVideoBitrate u1/u2_cam/2 1000 90000 1"},
            session_->Take());

  // Without a session nothing is stored.
  video()->SetStreamSession(nullptr);
  EXPECT_EQ(nullptr, session_->sink());
  EXPECT_NE(0, video()->setVideoBitrate(IdOf("Back"), 1000, 90000));
  VideoImp::PublishInfo info;
  EXPECT_FALSE(video()->GetPublishInfo(IdOf("Back"), info));
}

TEST_F(VideoTest, UpdatingTheCaptureFormatChangesTheMainStream) {
  Joined();
  const std::string front = IdOf("Front");
  EXPECT_EQ(0, video()->updateCaptureCapability(
                   front, CameraCapability(1280, 720, 30)));
  EXPECT_EQ(Lines{"changeVideoQuality u1/" + front + "/2 0 1280x720x30 1"},
            session_->Take());
}

TEST_F(VideoTest, PreviewsFollowThePublicationAndKeepTheOptions) {
  Joined();
  const std::string front = IdOf("Front");
  const MediaId media("u1", front, MediaId::kVideo);

  // The default camera (the first) with the engine's default options.
  ASSERT_EQ(0, video()->previewLocalCamera(kRender));
  const PublishVideoOptions given =
      cameras()->getCamera(front).publishOptions;
  EXPECT_NE(0u, given.getMask());
  EXPECT_EQ(640, given.getStreamCapability(vexo::nyx::stream_main).width);
  EXPECT_EQ(Lines{"previewMedia u1/" + front + "/2 " +
                  std::to_string(given.getMask()) + " render"},
            session_->Take());
  EXPECT_TRUE(video()->isLocalCameraInPreview(front));
  EXPECT_FALSE(video()->isLocalCameraInPreview(IdOf("Back")));

  // Previewing again adds the render.
  EXPECT_EQ(0, video()->previewLocalCamera(front, kRender));
  EXPECT_EQ(1u, session_->Take().size());

  // A published camera is left alone until its unpublishing is asked for.
  session_->SetPublished(media, true, false);
  EXPECT_EQ(1015, video()->previewLocalCamera(front, kRender));
  EXPECT_EQ(1015, video()->unpreviewLocalCamera(front));
  EXPECT_TRUE(session_->Take().empty());
  session_->SetPublished(media, true, true);
  EXPECT_EQ(0, video()->unpreviewLocalCamera(front));
  EXPECT_EQ(Lines{"unpreviewMedia u1/" + front + "/2"}, session_->Take());
  // Unpreviewing forgets the options, whatever the session answers.
  EXPECT_EQ(0u, cameras()->getCamera(front).publishOptions.getMask());
  EXPECT_EQ(1011, video()->unpreviewLocalCamera());

  // No session: previews 1015, unpreviews 1005, queries false.
  video()->SetStreamSession(nullptr);
  EXPECT_EQ(1015, video()->previewLocalCamera(front, kRender));
  EXPECT_EQ(1005, video()->unpreviewLocalCamera(front));
  EXPECT_FALSE(video()->isLocalCameraInPreview(front));
}

TEST_F(VideoTest, TheJoinAnnouncesEveryLocalCamera) {
  Joined();
  const std::vector<room_pdu::Packet> sent = SentByTheJoin();
  ASSERT_EQ(2u, sent.size());
  const std::string names[] = {"Front", "Back"};
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(room_pdu::ADD_WEBCAM_MSG, sent[i].type());
    EXPECT_EQ(0, sent[i].dst());
    room_pdu::AddWebcamMsg message;
    ASSERT_TRUE(message.ParseFromString(sent[i].body()));
    EXPECT_EQ(room_->getUserManagerImp()->getSelfNodeId(), message.node_id());
    EXPECT_NE(0, message.node_id());
    EXPECT_EQ(sent[i].src(), message.node_id());
    EXPECT_EQ(IdOf(names[i]), message.webcam().id());
    EXPECT_EQ(names[i], message.webcam().name());
    EXPECT_EQ(room_pdu::init, message.webcam().status());
    EXPECT_EQ(room_pdu::Video, message.webcam().type());
  }
}

TEST_F(VideoTest, AnApplicationFedCameraIsAddedAndAnnouncedOnce) {
  Joined();
  FormatOnlyCapturer capturer(vexo::nyx::FOURCC_I420);
  Camera fed;
  fed.id = "cam1";
  fed.name = "Fed";
  ASSERT_EQ(0, video()->previewLocalCamera(fed, &capturer, kRender));
  EXPECT_EQ("u1_cam1", fed.id);
  EXPECT_NE(0u, fed.deviceOptions.getMask());
  EXPECT_EQ("Fed", cameras()->getCamera("u1_cam1").name);
  EXPECT_EQ(Lines{"previewMedia u1/u1_cam1/2 0 render capturer"},
            session_->Take());
  ASSERT_EQ(0, video()->previewLocalCamera(fed, &capturer, kRender));
  EXPECT_EQ("u1_cam1", fed.id);
  EXPECT_EQ(std::vector<int>{room_pdu::ADD_WEBCAM_MSG}, SentTypes());

  Camera braced;
  braced.id = "{cam2}";
  EXPECT_EQ(1008, video()->previewLocalCamera(braced, &capturer, kRender));

  // Only "u1_" marks an own id: u10's name is not u1's.
  Camera lookalike;
  lookalike.id = "u10_cam";
  ASSERT_EQ(0, video()->previewLocalCamera(lookalike, &capturer, kRender));
  EXPECT_EQ("u1_u10_cam", lookalike.id);
}

TEST_F(VideoTest, DefaultOptionsComeFromTheEngineOptions) {
  // A camera offering 640x480 only: quality 2 but not 4.
  VideoDeviceOptions vga;
  vga.setCapabilities({CameraCapability(640, 480, 30)});
  ASSERT_TRUE(vga.hasQuality(vexo::nyx::quality_normal));
  ASSERT_FALSE(vga.hasQuality(vexo::nyx::quality_high));
  VideoDeviceOptions all;
  all.setCapabilities(vexo::nyx::getSupportedCapabilities());

  struct Case {
    const char* name;
    VideoDeviceOptions device;
    int quality;
    bool assist;
    CameraCapability capability;
    int mainQuality;  // 0: only the capability counts
    bool hasAssist1;
  } cases[] = {
      {"capability wins", vga, 4, true, CameraCapability(1280, 720, 30), 0,
       false},
      {"4 steps down to 2", vga, 4, false, CameraCapability(), 2, false},
      {"4 steps down, assist added", vga, 4, true, CameraCapability(), 2,
       true},
      {"4 offered", all, 4, true, CameraCapability(), 4, true},
      {"1 gets no assist", all, 1, true, CameraCapability(), 1, false},
  };
  for (const Case& c : cases) {
    VideoImp::DefaultVideoOptions engine;
    engine.quality = c.quality;
    engine.assist1 = c.assist;
    engine.capability = c.capability;
    const PublishVideoOptions options =
        VideoImp::DefaultPublishOptions(c.device, engine);
    ASSERT_TRUE(options.hasMainStream()) << c.name;
    if (c.mainQuality) {
      EXPECT_EQ(c.mainQuality,
                options.getStreamQuality(vexo::nyx::stream_main))
          << c.name;
    } else {
      const CameraCapability main =
          options.getStreamCapability(vexo::nyx::stream_main);
      EXPECT_EQ(1280, main.width) << c.name;
      EXPECT_EQ(720, main.height) << c.name;
    }
    EXPECT_EQ(c.hasAssist1, options.hasAssist1()) << c.name;
  }
}

TEST_F(VideoTest, EveryStreamNeedsASupportedCapability) {
  PublishVideoOptions none;
  EXPECT_EQ(0, video()->IsCameraHDQualitiySupport(none));
  PublishVideoOptions vga;
  vga.setStreamOptions(vexo::nyx::stream_main, CameraCapability(640, 480, 30),
                       vexo::nyx::codec_vp8);
  EXPECT_EQ(0, video()->IsCameraHDQualitiySupport(vga));
  PublishVideoOptions odd = vga;
  odd.setStreamOptions(vexo::nyx::stream_assist1,
                       CameraCapability(123, 45, 30), vexo::nyx::codec_vp8);
  ASSERT_TRUE(odd.hasAssist1());
  ASSERT_FALSE(vexo::nyx::isSupportedCapability(
      odd.getStreamCapability(vexo::nyx::stream_assist1)));
  EXPECT_EQ(1028, video()->IsCameraHDQualitiySupport(odd));
}

TEST_F(VideoTest, LevelsAndQualitiesMapBothWays) {
  const std::pair<int, int> levels[] = {{5, 4}, {4, 4}, {3, 2},
                                        {2, 1}, {1, 1}, {0, 1}};
  for (const auto& c : levels)
    EXPECT_EQ(c.second, VideoImp::toVideoQuality(c.first)) << c.first;
  const std::pair<vexo::nyx::VideoQuality, int> qualities[] = {
      {vexo::nyx::quality_high, 4},
      {vexo::nyx::quality_normal, 3},
      {vexo::nyx::quality_low, 2}};
  for (const auto& c : qualities)
    EXPECT_EQ(c.second, VideoImp::toVideoLevel(c.first)) << c.first;
}

TEST_F(VideoTest, PublishingPicksTheCameraAndHandsItToTheSession) {
  Joined();
  const std::string front = IdOf("Front");
  const std::string back = IdOf("Back");

  ASSERT_EQ(0, video()->publishLocalCamera());
  Lines calls = session_->Take();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(0u, calls[0].find("publishMedia u1/" + front + "/2 ")) << calls[0];

  // Neither camera has a type: with two cameras none is taken.
  EXPECT_EQ(1011, video()->publishLocalCamera(vexo::nyx::ct_back));
  EXPECT_TRUE(session_->Take().empty());

  // A level or description that changed is announced first.
  Camera record = cameras()->getCamera(back);
  record.level = 7;
  record.description = "desk";
  ASSERT_EQ(0, video()->publishLocalCamera(record));
  calls = session_->Take();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(0u, calls[0].find("publishMedia u1/" + back + "/2 "));
  EXPECT_EQ(7, cameras()->getCamera(back).level);
  EXPECT_EQ(std::vector<int>{room_pdu::UPDATE_WEBCAM_MSG}, SentTypes());
  ASSERT_EQ(0, video()->publishLocalCamera(record));
  EXPECT_EQ(std::vector<int>{room_pdu::UPDATE_WEBCAM_MSG}, SentTypes());
  session_->Take();

  EXPECT_EQ(0, video()->unpublishLocalCamera(back));
  EXPECT_EQ(0, video()->unpublishLocalCamera());
  EXPECT_EQ(1011, video()->unpublishLocalCamera("u9_none"));
  EXPECT_EQ((Lines{"unpublishMedia u1/" + back + "/2",
                   "unpublishMedia u1/" + front + "/2"}),
            session_->Take());

  video()->SetStreamSession(nullptr);
  EXPECT_EQ(1015, video()->publishLocalCamera());
  EXPECT_EQ(1005, video()->unpublishLocalCamera());
}

class SingleCameraVideoTest : public VideoTest {
 protected:
  SingleCameraVideoTest() : VideoTest(false) {}
};

TEST_F(SingleCameraVideoTest, ItIsPublishedForEitherType) {
  Joined();
  const std::string front = IdOf("Front");
  ASSERT_FALSE(front.empty());
  ASSERT_EQ(0, video()->publishLocalCamera(vexo::nyx::ct_back));
  Lines calls = session_->Take();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(0u, calls[0].find("publishMedia u1/" + front + "/2 "));
  EXPECT_EQ(1008, video()->publishLocalCamera(vexo::nyx::ct_unknow));
}

TEST_F(VideoTest, AnApplicationFedCameraIsPublishedUnderTheOwnUser) {
  Joined();
  struct Case {
    vexo::nyx::FourCC format;
    bool h264Main;
  } cases[] = {{vexo::nyx::FOURCC_H264, true}, {vexo::nyx::FOURCC_I420, false}};
  int n = 0;
  for (const Case& c : cases) {
    FormatOnlyCapturer capturer(c.format);
    Camera fed;
    fed.id = "feed" + std::to_string(n++);
    ASSERT_EQ(0, video()->publishLocalCamera(fed, &capturer));
    EXPECT_EQ("u1_" + fed.id.substr(3), fed.id);
    const PublishVideoOptions& options = fed.publishOptions;
    ASSERT_TRUE(options.hasMainStream());
    if (c.h264Main) {
      EXPECT_EQ(vexo::nyx::quality_high,
                options.getStreamQuality(vexo::nyx::stream_main));
      EXPECT_EQ(vexo::nyx::codec_h264,
                options.getStreamCodec(vexo::nyx::stream_main));
      EXPECT_FALSE(options.hasAssist1());
    } else {
      EXPECT_EQ(VideoImp::ReadDefaultVideoOptions().codec,
                options.getStreamCodec(vexo::nyx::stream_main));
    }
    EXPECT_EQ(Lines{"publishMedia u1/" + fed.id + "/2 " +
                    std::to_string(options.getMask()) + " capturer"},
              session_->Take());
    // Once known, publishing again announces nothing new.
    ASSERT_EQ(0, video()->publishLocalCamera(fed, &capturer));
    session_->Take();
  }
  EXPECT_EQ((std::vector<int>{room_pdu::ADD_WEBCAM_MSG,
                              room_pdu::ADD_WEBCAM_MSG}),
            SentTypes());
}

// With front and back cameras only the default one is ever published.
class FrontBackVideoTest : public VideoTest {
 protected:
  FrontBackVideoTest() {
    bool on = true;
    engine_.engine()->setOption(vexo::nyx::eo_camera_front_back, &on);
    FreshRoom("r2");
  }
  ~FrontBackVideoTest() override {
    bool off = false;
    engine_.engine()->setOption(vexo::nyx::eo_camera_front_back, &off);
  }
};

TEST_F(FrontBackVideoTest, OtherCamerasReplaceTheDefaultOne) {
  Joined();
  ASSERT_TRUE(video()->isFrontBack());
  const std::string front = IdOf("Front");
  const std::string back = IdOf("Back");
  ASSERT_EQ(front, cameras()->getDefaultCamera().id);

  ASSERT_EQ(0, video()->publishLocalCamera(cameras()->getCamera(back)));
  Lines calls = session_->Take();
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("unpublishMedia u1/" + front + "/2", calls[0]);
  EXPECT_EQ(0u, calls[1].find("publishMedia u1/" + back + "/2 "));
  EXPECT_EQ(back, cameras()->getDefaultCamera().id);

  // By id: any own camera means the default one; others are refused.
  EXPECT_EQ(0, video()->unpublishLocalCamera(front));
  EXPECT_EQ(Lines{"unpublishMedia u1/" + back + "/2"}, session_->Take());
  Camera remote;
  remote.id = "u2_cam";
  ASSERT_EQ(0, cameras()->AddUserCamera("u2", remote));
  EXPECT_EQ(1008, video()->unpublishLocalCamera("u2_cam"));
  EXPECT_EQ(1008, video()->unpublishLocalCamera("u1_none"));
  EXPECT_TRUE(session_->Take().empty());
}

TEST_F(VideoTest, RendersAreAttachedOnTheWorkThreadUnderTheOwnersMedia) {
  EXPECT_EQ(1015, video()->attachRender("u2_cam", kRender));
  Joined();
  EXPECT_EQ(1008, video()->attachRender("", kRender));
  EXPECT_EQ(1008, video()->attachRender("u2_cam", nullptr));
  EXPECT_TRUE(session_->Take().empty());

  // A short id a peer announced travels in its short form.
  ASSERT_EQ("u3_cam9",
            room_->getDeviceIdCompatibilityManager()->toFullDeviceId("u3",
                                                                     "cam9"));
  const std::pair<const char*, const char*> cases[] = {
      {"u2_cam", "u2/u2_cam/2"},
      {"u_2_cam", "u_2/u_2_cam/2"},
      {"plain", "/plain/2"},
      {"_lead", "/_lead/2"},
      {"u3_cam9", "u3/cam9/2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(0, video()->attachRender(c.first, kRender)) << c.first;
    EXPECT_EQ(Lines{std::string("attachRender ") + c.second},
              session_->Take());
    EXPECT_EQ(room_->worker(), session_->attachThread()) << c.first;
  }

  EXPECT_EQ(0, video()->detachRender("u3_cam9"));
  EXPECT_EQ(0, video()->detachRender(kRender));
  EXPECT_EQ(0, video()->detachRender(""));
  EXPECT_EQ(0, video()->detachRender(
                   static_cast<vexo::nyx::IVideoRender*>(nullptr)));
  EXPECT_EQ((Lines{"detachRender u3/cam9/2", "detachRender render"}),
            session_->Take());

  video()->SetStreamSession(nullptr);
  EXPECT_EQ(1015, video()->attachRender("u2_cam", kRender));
  EXPECT_EQ(0, video()->detachRender("u2_cam"));
  EXPECT_EQ(0, video()->detachRender(kRender));
  EXPECT_TRUE(session_->Take().empty());
}

TEST_F(VideoTest, EventsAreLoggedAndPostedInTheOrderRaised) {
  Joined();
  RecordingVideoListener listener;
  rtcbase::testing::SdkLogCapture log(rtcbase::LS_INFO);
  // Without a listener an event is only logged.
  video()->CallBack_onCameraStatusNotify(vexo::nyx::ds_ready, "u1_a");
  EXPECT_TRUE(listener.Await(0).empty());
  EXPECT_TRUE(log.Contains(
      "rtcimp::VideoImp::CallBack_onCameraStatusNotify: m_listener = 0, "
      "deviceId = u1_a, status = ready"));

  ASSERT_EQ(0, video()->setListener(&listener));
  Camera camera;
  camera.id = "u1_b";
  camera.status = vexo::nyx::ds_published;
  video()->CallBack_onCameraStatusNotify(
      static_cast<vexo::nyx::DeviceStatus>(7), "u1_a");
  video()->CallBack_onCameraDataNotify(3, "desk", "u2_c");
  video()->CallBack_onPublishCameraNotify(camera);
  camera.status = vexo::nyx::ds_ready;  // the event holds its own copy
  video()->CallBack_onUnpublishCameraNotify(camera);
  video()->CallBack_onSubscribeResult(0, "u2_c");
  video()->CallBack_onUnsubscribeResult(1011, "u2_c");
  video()->CallBack_onPublishLocalResult(0, "u1_b");
  video()->CallBack_onUnpublishLocalResult(1015, "u1_b");
  EXPECT_EQ((Lines{"status 7 u1_a", "data 3 desk u2_c", "published u1_b 2",
                   "unpublished u1_b 0", "subscribe 0 u2_c",
                   "unsubscribe 1011 u2_c", "publishLocal 0 u1_b",
                   "unpublishLocal 1015 u1_b"}),
            listener.Await(8));
  EXPECT_TRUE(listener.AllOn(rtcbase::RtThread::mainThread()));
  const std::string self = "m_listener = " + [&] {
    std::ostringstream text;
    text << static_cast<void*>(&listener);
    return text.str();
  }();
  const char* lines[] = {
      "CallBack_onCameraStatusNotify: %s, deviceId = u1_a, status = err",
      "CallBack_onCameraDataNotify: %s, deviceId = u2_c, level = 3",
      "CallBack_onPublishCameraNotify: %s, camera = Camera: [",
      "CallBack_onSubscribeResult: %s, result = 0, deviceId =u2_c, stats "
      "time: ",
      "CallBack_onUnsubscribeResult: %s, result = 1011, deviceId =u2_c",
      "CallBack_onPublishLocalResult: %s, result = 0, deviceId =u1_b, stats "
      "time: ",
      "CallBack_onUnpublishLocalResult: %s, result = 1015, deviceId =u1_b",
  };
  for (const char* line : lines) {
    std::string expected = std::string("rtcimp::VideoImp::") + line;
    expected.replace(expected.find("%s"), 2, self);
    EXPECT_TRUE(log.Contains(expected)) << expected;
  }
}

TEST_F(VideoTest, PublishResultsUpdateTheCameraTheRecordAndTheStatusBits) {
  Joined();
  RecordingVideoListener listener;
  video()->setListener(&listener);
  const std::string front = IdOf("Front");
  ASSERT_EQ(0, video()->publishLocalCamera());
  ASSERT_EQ(0, video()->setVideoBitrate(front, 100000, 600000));
  session_->Take();

  ConnectionVideoSink* sink = video();
  sink->onPublishVideoResult(1011, "u1", front);
  EXPECT_EQ(Lines{"publishLocal 1011 " + front}, listener.Await(1));
  EXPECT_EQ(vexo::nyx::ds_ready, cameras()->getCamera(front).status);

  sink->onPublishVideoResult(0, "u1", front);
  EXPECT_EQ((Lines{"publishLocal 0 " + front, "published " + front + " 2",
                   "status 2 " + front}),
            listener.Await(3));
  EXPECT_EQ(vexo::nyx::ds_published, cameras()->getCamera(front).status);
  VideoImp::PublishInfo info;
  ASSERT_TRUE(video()->GetPublishInfo(front, info));
  EXPECT_EQ(100000, info.minBitrateBps);
  EXPECT_EQ(600000, info.maxBitrateBps);
  EXPECT_EQ(640, info.capability.width);
  const uint32_t bits =
      room_->getUserManagerImp()->getSelfUser().status.value();
  EXPECT_EQ(0x30000000u, bits & 0x30000000u);

  // A failed unpublish is reported alone and still forgets the record.
  sink->onUnpublishVideoResult(1015, "u1", front);
  EXPECT_EQ(Lines{"unpublishLocal 1015 " + front}, listener.Await(1));
  EXPECT_FALSE(video()->GetPublishInfo(front, info));
  EXPECT_EQ(vexo::nyx::ds_published, cameras()->getCamera(front).status);

  sink->onUnpublishVideoResult(0, "u1", front);
  EXPECT_EQ((Lines{"unpublishLocal 0 " + front, "unpublished " + front + " 0",
                 "status 1 " + front}),
            listener.Await(3));
  EXPECT_EQ(0u, room_->getUserManagerImp()->getSelfUser().status.value() &
                    0x10000000u);
}

TEST_F(VideoTest, SubscriptionResultsOfAParticipantWhoLeftAreUndone) {
  Joined();
  RecordingVideoListener listener;
  video()->setListener(&listener);
  ConnectionVideoSink* sink = video();
  ASSERT_TRUE(room_->getUserManagerImp()->hasUser("u1"));
  sink->onSubscriptionVideoResult(0, "u1", "cam");
  sink->onSubscriptionVideoResult(0, "u9", "cam");
  sink->onSubscriptionVideoResult(1011, "u9", "cam");
  sink->onUnSubscriptionVideoResult(0, "u1", "cam");
  sink->onUnSubscriptionVideoResult(0, "u9", "cam");
  EXPECT_EQ((Lines{"subscribe 0 u1_cam", "subscribe 1015 u9_cam",
                   "subscribe 1011 u9_cam", "unsubscribe 0 u1_cam"}),
            listener.Await(4));
  EXPECT_EQ(Lines{"unsubscribeMedia u9/cam/2"}, session_->Take());
}

TEST_F(VideoTest, RemotePublicationsAreRecordedAndAnnounced) {
  Joined();
  RecordingVideoListener listener;
  video()->setListener(&listener);
  ConnectionVideoSink* sink = video();
  PublishVideoOptions options;
  options.setStreamOptions(vexo::nyx::stream_main, vexo::nyx::quality_normal,
                           vexo::nyx::codec_vp8);
  sink->onPublishVideoNotify("u2", "cam", options);
  EXPECT_EQ((Lines{"published u2_cam 2", "status 2 u2_cam"}),
            listener.Await(2));
  const Camera added = cameras()->getCamera("u2_cam");
  EXPECT_EQ("u2_cam", added.name);
  EXPECT_EQ(options.getMask(), added.publishOptions.getMask());

  sink->onUnpublishVideoNotify("u2", "cam");
  EXPECT_EQ((Lines{"unpublished u2_cam 0", "status 1 u2_cam"}),
            listener.Await(2));
  EXPECT_EQ(0u, cameras()->getCamera("u2_cam").publishOptions.getMask());
}

TEST_F(VideoTest, ALeavingParticipantsCamerasAreClosedInOrder) {
  Joined();
  RecordingVideoListener listener;
  video()->setListener(&listener);
  for (const char* id : {"u2_a", "u2_b"}) {
    Camera camera;
    camera.id = id;
    ASSERT_EQ(0, cameras()->AddUserCamera("u2", camera));
  }
  session_->SetSubscribed({MediaId("u2", "u2_b", MediaId::kVideo),
                           MediaId("u3", "u3_c", MediaId::kVideo)});
  video()->CloseAllSubscriptionVideo("u2");
  EXPECT_EQ((Lines{"setRemoteUnpubed u2/u2_a/2", "setRemoteUnpubed u2/u2_b/2",
                   "detachRender u2/u2_b/2", "unsubscribeMedia u2/u2_b/2",
                   "removeOverlayVideo u2/u2_b/2"}),
            session_->Take());
  EXPECT_EQ((Lines{"unpublished u2_b 0", "status 0 u2_b", "status 0 u2_a"}),
            listener.Await(3));
  EXPECT_TRUE(cameras()->getCamera("u2_a").id.empty());
}

TEST_F(VideoTest, MixerControlsCheckAndForwardToTheJoiner) {
  Camera remote;
  remote.id = "u2_cam";
  EXPECT_EQ(1015, video()->setMixerMainVideo("u2_cam"));
  EXPECT_EQ(1015, video()->setMixerDataListener(kRender));  // no session yet
  Joined();
  ASSERT_EQ(0, cameras()->AddUserCamera("u2", remote));
  const MediaId media("u2", "u2_cam", MediaId::kVideo);
  const std::string front = IdOf("Front");

  struct Case {
    const char* name;
    std::function<int(VideoImp*)> call;
    int result;
  } refused[] = {
      {"empty id", [](VideoImp* v) { return v->setMixerMainVideo(""); }, 1008},
      {"no owner",
       [](VideoImp* v) { return v->addMixerOverlayVideo("cam", 0, 0, 0, 1, 1); },
       1008},
      {"z below",
       [](VideoImp* v) {
         return v->addMixerOverlayVideo("u2_cam", -1, 0, 0, 1, 1);
       },
       1008},
      {"z above",
       [](VideoImp* v) {
         return v->addMixerOverlayVideoPixel("u2_cam", 11, 0, 0, 10, 10);
       },
       1008},
      {"x", [](VideoImp* v) {
         return v->updateMixerOverlayVideo("u2_cam", 1, 1.5f, 0, 1, 1);
       },
       1008},
      {"h", [](VideoImp* v) {
         return v->addMixerOverlayVideo("u2_cam", 1, 0, 0, 1, -1.01f);
       },
       1008},
      {"not subscribed (main)",
       [](VideoImp* v) { return v->setMixerMainVideo("u2_cam"); }, 1015},
      {"not published (add)",
       [](VideoImp* v) {
         return v->addMixerOverlayVideo("u2_cam", 1, 0, 0, 1, 1);
       },
       1015},
  };
  for (const Case& c : refused)
    EXPECT_EQ(c.result, c.call(video())) << c.name;
  EXPECT_TRUE(session_->Take().empty());

  // Published but not subscribed: add refuses, update goes on.
  session_->SetPublished(media, true, false);
  EXPECT_EQ(1015, video()->addMixerOverlayVideo("u2_cam", 1, 0, 0, 1, 1));
  EXPECT_TRUE(session_->Take().empty());
  // No joiner yet: the session refuses add and update, remove and clear
  // pass.
  EXPECT_EQ(1015, video()->updateMixerOverlayVideo("u2_cam", 10, -1, -1, 1, 1));
  EXPECT_EQ(0, video()->removeMixerOverlayVideo("u2_cam"));
  EXPECT_EQ(0, video()->clearMixerVideos());
  EXPECT_EQ((Lines{"updateOverlayVideo u2/u2_cam/2 z10",
                   "removeOverlayVideo u2/u2_cam/2", "clearOverlayVideo"}),
            session_->Take());

  // An own camera in preview is mixable without a subscription.
  session_->SetPreviewing(MediaId("u1", front, MediaId::kVideo));
  EXPECT_EQ(0, video()->setMixerDataListener(kRender));
  EXPECT_EQ(0, video()->setMixerMainVideo(front));
  EXPECT_EQ(0, video()->setMixerVideoSize(1280, 720, 0x336699));
  EXPECT_EQ(0, video()->addMixerOverlayVideoPixel(front, 0, 5, 5, 320, 180));
  session_->SetSubscribed({media});
  EXPECT_EQ(0, video()->addMixerOverlayVideo("u2_cam", 2, 0.5f, 0.5f, 0.25f,
                                             0.25f));
  EXPECT_EQ(
      (Lines{"setMixerDataListener", "setMixerMainVideo u1/" + front + "/2",
             "setMixerVideoSize 1280x720 #336699",
             "addOverlayVideo px u1/" + front + "/2 z0",
             "addOverlayVideo u2/u2_cam/2 z2"}),
      session_->Take());

  rtcbase::testing::SdkLogCapture log(rtcbase::LS_ERROR);
  EXPECT_EQ(1008, video()->setMixerMainVideo("nobody"));
  EXPECT_TRUE(log.Contains("Device id is invalide.has no user's info."));
}

TEST_F(VideoTest, ResultsOnSessionThreadsMeetTheApplicationsCalls) {
  Joined();
  RecordingVideoListener listener;
  video()->setListener(&listener);
  const std::string front = IdOf("Front");
  const std::string back = IdOf("Back");
  constexpr int kRounds = 200;
  ConnectionVideoSink* sink = video();
  std::thread results[] = {
      std::thread([&] {
        for (int i = 0; i < kRounds; ++i) {
          sink->onPublishVideoResult(0, "u1", front);
          sink->onUnpublishVideoResult(i % 2 ? 0 : 1015, "u1", front);
        }
      }),
      std::thread([&] {
        for (int i = 0; i < kRounds; ++i) {
          sink->onPublishVideoResult(0, "u1", back);
          sink->onUnpublishVideoResult(0, "u1", back);
        }
      }),
  };
  for (int i = 0; i < kRounds; ++i) {
    EXPECT_EQ(0, video()->publishLocalCamera(cameras()->getCamera(back)));
    EXPECT_EQ(0, video()->unpublishLocalCamera(front));
    EXPECT_EQ(0, video()->setVideoBitrate(front, 1000, 90000));
    VideoImp::PublishInfo info;
    video()->GetPublishInfo(back, info);
  }
  for (std::thread& thread : results)
    thread.join();
  // Each round of the second thread ends with a successful unpublish.
  VideoImp::PublishInfo info;
  EXPECT_FALSE(video()->GetPublishInfo(back, info));
  EXPECT_EQ(vexo::nyx::ds_ready, cameras()->getCamera(back).status);
  // Front: 4 events a round, 2 more for each successful unpublish; back: 6.
  const size_t expected = kRounds * 4 + kRounds / 2 * 2 + kRounds * 6;
  EXPECT_EQ(expected, listener.Await(expected).size());
}

}  // namespace
}  // namespace rtcimp
