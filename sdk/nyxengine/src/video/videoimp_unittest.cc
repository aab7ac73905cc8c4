// The video module of a joined room over a scripted stream session that
// records the video calls it is given: bit rates, previews, the default
// publish options, and publishing and unpublishing the own cameras.

#include "src/video/videoimp.h"

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_engine_option.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "src/audio/testing/device_proxy_scope.h"
#include "src/room/testing/room_fixture.h"
#include "src/video/cameradeviceimp.h"

namespace rtcimp {
namespace {

using Lines = std::vector<std::string>;
using vexo::nyx::Camera;
using vexo::nyx::CameraCapability;
using vexo::nyx::PublishVideoOptions;
using vexo::nyx::VideoDeviceOptions;

std::string Key(const MediaId& id) {
  return id.userId + "/" + id.deviceId + "/" + std::to_string(id.type);
}

// Answers the video calls as a stream session does, as far as the module
// relies on it, and records each as one line.
class ScriptedVideoSession : public testing::NullStreamSession {
 public:
  int setVideoSink(ConnectionVideoSink* sink) override {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
    return 0;
  }
  int setVideoBitrate(const MediaId& id,
                      int32_t minBps,
                      int32_t maxBps,
                      bool flag) override {
    Record("setVideoBitrate " + Key(id) + " " + std::to_string(minBps) + " " +
           std::to_string(maxBps) + (flag ? " 1" : " 0"));
    if (maxBps == 0)
      return 1008;
    if (minBps >= maxBps)
      minBps = maxBps - 8000 < 1 ? maxBps / 2 : maxBps - 8000;
    std::lock_guard<std::mutex> lock(mutex_);
    bitrates_[id.deviceId] = {minBps, maxBps};
    return bitrate_answer_;
  }
  int getVideoBitrate(const std::string& deviceId,
                      int32_t& minBps,
                      int32_t& maxBps) override {
    std::lock_guard<std::mutex> lock(mutex_);
    minBps = bitrates_[deviceId].first;
    maxBps = bitrates_[deviceId].second;
    return 0;
  }
  int previewMedia(const MediaId& id,
                   PublishVideoOptions options,
                   vexo::nyx::IVideoRender* render,
                   vexo::nyx::FakeVideoCapturer* capturer) override {
    Record("previewMedia " + Key(id) + " " + std::to_string(options.getMask()) +
           (render ? " render" : "") + (capturer ? " capturer" : ""));
    std::lock_guard<std::mutex> lock(mutex_);
    previewing_.insert(Key(id));
    return 0;
  }
  int unpreviewMedia(const MediaId& id) override {
    Record("unpreviewMedia " + Key(id));
    std::lock_guard<std::mutex> lock(mutex_);
    return previewing_.erase(Key(id)) ? 0 : 1011;
  }
  int publishMedia(const MediaId& id,
                   const PublishVideoOptions& options,
                   vexo::nyx::FakeVideoCapturer* capturer) override {
    Record("publishMedia " + Key(id) + " " + std::to_string(options.getMask()) +
           (capturer ? " capturer" : ""));
    return 0;
  }
  int publishMedia(const MediaId& id,
                   const PublishVideoOptions& options) override {
    return publishMedia(id, options, nullptr);
  }
  int unpublishMedia(const MediaId& id) override {
    Record("unpublishMedia " + Key(id));
    return 0;
  }
  int changeVideoQuality(const MediaId& id,
                         vexo::nyx::StreamType stream,
                         CameraCapability capability,
                         bool changeCapture) override {
    Record("changeVideoQuality " + Key(id) + " " + std::to_string(stream) +
           " " + std::to_string(capability.width) + "x" +
           std::to_string(capability.height) + (changeCapture ? " 1" : " 0"));
    return 0;
  }
  bool isMediaInPreview(const MediaId& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return previewing_.count(Key(id)) != 0;
  }
  bool isMediaPublished(const MediaId& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return published_.count(Key(id)) != 0;
  }
  bool isMediaUnpublishing(const MediaId& id) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return unpublishing_.count(Key(id)) != 0;
  }

  void SetBitrateAnswer(int answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    bitrate_answer_ = answer;
  }
  void SetPublished(const MediaId& id, bool published, bool unpublishing) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (published)
      published_.insert(Key(id));
    else
      published_.erase(Key(id));
    if (unpublishing)
      unpublishing_.insert(Key(id));
    else
      unpublishing_.erase(Key(id));
  }
  ConnectionVideoSink* sink() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sink_;
  }
  Lines Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    Lines calls;
    calls.swap(calls_);
    return calls;
  }

 private:
  void Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(line);
  }

  std::mutex mutex_;
  ConnectionVideoSink* sink_ = nullptr;
  int bitrate_answer_ = 0;
  std::map<std::string, std::pair<int32_t, int32_t>> bitrates_;
  std::set<std::string> previewing_;
  std::set<std::string> published_;
  std::set<std::string> unpublishing_;
  Lines calls_;
};

// An application frame source that only tells its frame format.
class FormatOnlyCapturer : public vexo::nyx::FakeVideoCapturer {
 public:
  explicit FormatOnlyCapturer(vexo::nyx::FourCC format) : format_(format) {}
  bool isRunning() override { return false; }
  int inputCapturedFrame(uint64_t,
                         vexo::nyx::FourCC,
                         int32_t,
                         int32_t,
                         const uint8_t*,
                         uint32_t,
                         int32_t,
                         bool) override {
    return 0;
  }
  int inputEncodedFrame(uint64_t,
                        int32_t,
                        int32_t,
                        const uint8_t*,
                        uint32_t) override {
    return 0;
  }
  vexo::nyx::FourCC getFourFormat() override { return format_; }
  int setFourFormat(vexo::nyx::FourCC format) override {
    format_ = format;
    return 0;
  }

 private:
  vexo::nyx::FourCC format_;
};

vexo::nyx::IVideoRender* const kRender =
    reinterpret_cast<vexo::nyx::IVideoRender*>(0x1000);

class VideoTest : public testing::DeviceProxyScope,
                  public testing::RoomFixture {
 protected:
  explicit VideoTest(bool twoCameras = true) {
    proxy_.AddCamera("Front", "{front}",
                     {CameraCapability(640, 480, 30),
                      CameraCapability(1280, 720, 30)});
    if (twoCameras)
      proxy_.AddCamera("Back", "{back}", {CameraCapability(640, 480, 30)});
  }
  VideoImp* video() { return room_->getVideoImp(); }
  CameraDeviceImp* cameras() { return video()->cameraDeviceImp(); }
  // Joins (which loads the cameras) and gives the module the scripted
  // session.
  void Joined() {
    ASSERT_EQ(0, Join());
    OpenMainChannel();
    Reply(ReplyBody(0, room_pdu::p2pfree));
    ASSERT_TRUE(PumpUntilEvents(1));
    video()->SetStreamSession(session_.get());
    ASSERT_EQ(video(), session_->sink());
  }
  std::string IdOf(const std::string& name) {
    std::vector<Camera> list;
    cameras()->getLocalCameras(list);
    for (const Camera& camera : list) {
      if (camera.name == name)
        return camera.id;
    }
    return std::string();
  }
  // The types of the room messages the main session sent since the join.
  std::vector<int> SentTypes() {
    std::vector<int> types;
    for (const std::string& packet : main()->Sent()) {
      room_pdu::Packet parsed;
      if (room_pdu::ParseEnvelope(packet.data(), packet.size(), &parsed) &&
          parsed.type() != room_pdu::INVITE_ROOM_REQ1)
        types.push_back(parsed.type());
    }
    return types;
  }

  rtcbase::scoped_refptr<ScriptedVideoSession> session_{
      new rtcbase::RefCountedObject<ScriptedVideoSession>()};
};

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
  EXPECT_EQ(Lines{"changeVideoQuality u1/" + front + "/2 0 1280x720 1"},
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

}  // namespace
}  // namespace rtcimp
