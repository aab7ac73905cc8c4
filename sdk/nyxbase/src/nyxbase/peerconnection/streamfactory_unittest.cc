#include "src/nyxbase/peerconnection/streamfactory.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/capture/scalevideocapturer.h"
#include "src/nyxbase/peerconnection/testing/local_media_test_base.h"
#include "src/nyxbase/rtcoption.h"
#include "talk/app/webrtc/fakeconstraints.h"
#include "talk/media/base/videocommon.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::Cap;
using testing::Entries;
using testing::kTestCamPath;
using testing::RecordingMediaFactory;
using testing::VideoEntries;
using vexo::nyx::CameraCapability;

class StreamFactoryTest : public testing::LocalMediaTest {
 protected:
  void TearDown() override {
    factory_ = nullptr;
    LocalMediaTest::TearDown();
  }
  StreamFactory* factory() {
    if (!factory_)
      factory_ = StreamFactory::Create();
    return factory_.get();
  }

  rtcbase::scoped_refptr<StreamFactory> factory_;
};

TEST(StreamFactoryScaleFormatTest, QuarterTurnsSwapAndRateGivesInterval) {
  struct {
    CameraCapability cap;
    int width;
    int height;
    int64_t interval;
  } cases[] = {
      {Cap(640, 360, 15, 0), 640, 360, 66666666},
      {Cap(640, 360, 30, 90), 360, 640, 33333333},
      {Cap(640, 360, 7, 180), 640, 360, 142857142},
      {Cap(640, 360, 30, 270), 360, 640, 33333333},
      {Cap(640, 360, 30, 45), 640, 360, 33333333},
      {Cap(640, 360, 0, 0), 640, 360, 100000},
  };
  for (const auto& c : cases) {
    const cricket::VideoFormat f = StreamFactory::ScaleFormat(c.cap);
    EXPECT_EQ(c.width, f.width) << c.cap.rotation << " " << c.cap.maxFPS;
    EXPECT_EQ(c.height, f.height) << c.cap.rotation << " " << c.cap.maxFPS;
    EXPECT_EQ(c.interval, f.interval) << c.cap.maxFPS;
    EXPECT_EQ(static_cast<uint32_t>(cricket::FOURCC_ANY), f.fourcc);
  }
}

TEST_F(StreamFactoryTest, CameraTrackScalesTheChosenFormatToTheRequest) {
  OfferFormats({Cap(1280, 720, 30), Cap(640, 480, 30)});
  rtc::LogCapture log;
  CameraCapability want = Cap(640, 360, 15);
  auto track =
      factory()->CreateVideoTrack("u1cam_main", kTestCamPath, want, false);
  ASSERT_TRUE(track);
  EXPECT_EQ("u1cam_main", track->GetId());
  const auto call = LastSource();
  // The camera format's size, the publication's rate.
  EXPECT_EQ(VideoEntries(640, 480, 15), Entries(call.optional));
  EXPECT_TRUE(call.mandatory.empty());
  auto* scaler = dynamic_cast<ScaleVideoCapturer*>(call.capturer);
  ASSERT_NE(nullptr, scaler);
  EXPECT_EQ(CaptureFactory::Instance()->GetCaptureById(kTestCamPath),
            scaler->real_capturer());
  EXPECT_EQ(640, scaler->scale_format().width);
  EXPECT_EQ(360, scaler->scale_format().height);
  EXPECT_EQ(66666666, scaler->scale_format().interval);
  EXPECT_TRUE(log.Contains(
      ": rtcimp::StreamFactory::CreateVideoSourceById: real cap:640x480 "
      "30-0 desired cap:640x360 15-0"));
}

TEST_F(StreamFactoryTest, ScreenTrackIsNeitherFilteredNorScaled) {
  CameraCapability want = Cap(1920, 1080, 10);
  auto track = factory()->CreateVideoTrack("u1desk_main", "0", want, true);
  ASSERT_TRUE(track);
  const auto call = LastSource();
  EXPECT_EQ(nullptr, dynamic_cast<ScaleVideoCapturer*>(call.capturer));
  EXPECT_TRUE(call.capturer->IsScreencast());
  EXPECT_EQ(VideoEntries(1920, 1080, 10), Entries(call.optional));
}

TEST_F(StreamFactoryTest, FedCapturerIsCroppedWhenTheRequestIsValid) {
  struct {
    CameraCapability cap;
    bool scales;
  } cases[] = {
      {[] {
         CameraCapability c = Cap(320, 240, 20);
         c.catX = 8;
         c.catY = 4;
         c.catW = 640;
         c.catH = 480;
         return c;
       }(),
       true},
      {Cap(0, 240, 20), false},
  };
  for (const auto& c : cases) {
    rtc::scoped_refptr<cricket::FakeVideoCapturer> fed(
        new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
    CameraCapability want = c.cap;
    auto track = factory()->CreateVideoTrack("u1fed_main", "fed", fed.get(),
                                             want, false);
    ASSERT_TRUE(track);
    const auto call = LastSource();
    auto* scaler = dynamic_cast<ScaleVideoCapturer*>(call.capturer);
    ASSERT_NE(nullptr, scaler);
    EXPECT_EQ(fed.get(), scaler->real_capturer());
    EXPECT_EQ(fed.get(), CaptureFactory::Instance()->GetCaptureById("fed"));
    // The unscaled wrapper passes frames as they come: no output size.
    EXPECT_EQ(c.scales ? 320 : 0, scaler->scale_format().width);
    EXPECT_EQ(VideoEntries(c.cap.width, 240, 20), Entries(call.optional));
  }
}

TEST_F(StreamFactoryTest, AudioConstraintsFollowTheOptionsOnEveryCall) {
  struct {
    vexo::nyx::EngineOption option;
    bool value;
    std::vector<std::string> want;
  } cases[] = {
      {vexo::nyx::eo_audio_aec,
       true,
       {"googEchoCancellation=true", "googDAEchoCancellation=false",
        "googEchoCancellation2=false", "googNoiseSuppression=true",
        "googAutoGainControl=true", "googHighpassFilter=true"}},
      {vexo::nyx::eo_audio_da_echo,
       true,
       {"googEchoCancellation=true", "googDAEchoCancellation=true",
        "googEchoCancellation2=true", "googNoiseSuppression=true",
        "googAutoGainControl=true", "googHighpassFilter=true"}},
      {vexo::nyx::eo_audio_aec,
       false,
       {"googEchoCancellation=false", "googDAEchoCancellation=true",
        "googEchoCancellation2=true", "googNoiseSuppression=true",
        "googAutoGainControl=true", "googHighpassFilter=true"}},
      {vexo::nyx::eo_audio_ns,
       false,
       {"googEchoCancellation=false", "googDAEchoCancellation=true",
        "googEchoCancellation2=true", "googNoiseSuppression=false",
        "googAutoGainControl=true", "googHighpassFilter=true"}},
      {vexo::nyx::eo_audio_agc,
       false,
       {"googEchoCancellation=false", "googDAEchoCancellation=true",
        "googEchoCancellation2=true", "googNoiseSuppression=false",
        "googAutoGainControl=false", "googHighpassFilter=true"}},
      {vexo::nyx::eo_audio_highpass,
       false,
       {"googEchoCancellation=false", "googDAEchoCancellation=true",
        "googEchoCancellation2=true", "googNoiseSuppression=false",
        "googAutoGainControl=false", "googHighpassFilter=false"}},
  };
  for (const auto& c : cases) {
    bool value = c.value;
    ASSERT_EQ(0, RTCOption::Instance()->setOption(c.option, &value));
    webrtc::FakeConstraints got = factory()->getAudioConstraints();
    EXPECT_TRUE(got.GetOptional().empty());
    EXPECT_EQ(c.want, Entries(got.GetMandatory())) << c.option;
  }
  rtc::LogCapture log;
  factory()->getAudioConstraints();
  EXPECT_TRUE(log.Contains(
      "rtcimp::StreamFactory::getAudioConstraints: aec:0,DAEcho:1,ns:0,agc:0,"
      "highpass:0"));

  webrtc::FakeConstraints constraints = factory()->getAudioConstraints();
  auto track = factory()->CreateAudioTrack("mic", &constraints);
  ASSERT_TRUE(track);
  EXPECT_EQ("mic", track->GetId());
  media_.fail_audio_tracks = true;
  EXPECT_FALSE(factory()->CreateAudioTrack("mic", nullptr));
}

// A portrait request of a landscape-only camera: with the swap option the
// turned request is found and comes back to the caller; without it the
// loose limits take the landscape format as a cut.
TEST_F(StreamFactoryTest, PortraitRequestIsTurnedOnlyWithTheSwapOption) {
  OfferFormats({Cap(1280, 720, 30)});
  for (bool swap : {true, false}) {
    SetSwap(swap);
    factory_ = nullptr;
    rtc::LogCapture log;
    CameraCapability want = Cap(720, 1280, 30);
    ASSERT_TRUE(factory()->CreateVideoTrack("t", kTestCamPath, want, false))
        << swap;
    EXPECT_EQ(swap ? 90 : 0, want.rotation) << swap;
    const auto call = LastSource();
    EXPECT_EQ(VideoEntries(1280, 720, 30), Entries(call.optional)) << swap;
    auto* scaler = dynamic_cast<ScaleVideoCapturer*>(call.capturer);
    ASSERT_NE(nullptr, scaler);
    EXPECT_EQ(swap ? 1280 : 720, scaler->scale_format().width) << swap;
    EXPECT_EQ(swap ? 720 : 1280, scaler->scale_format().height) << swap;
    EXPECT_EQ(swap, log.Contains("Not found a conformable resolution ,so found "
                                 "the conversely resolution:"));
    EXPECT_EQ(swap, log.Contains("Conversely resolution: width = 720,height = "
                                 "1280,fps = 30,rotation = 90"));
  }
}

TEST_F(StreamFactoryTest, NearestAreaIsTakenWhenNoFormatServesTheRequest) {
  OfferFormats({Cap(320, 240, 30), Cap(640, 480, 30)});
  SetSwap(true);
  rtc::LogCapture log;
  CameraCapability want = Cap(2560, 1440, 15);
  ASSERT_TRUE(factory()->CreateVideoTrack("t", kTestCamPath, want, false));
  EXPECT_EQ(0, want.rotation);  // the turned request found nothing either
  EXPECT_EQ(VideoEntries(640, 480, 15), Entries(LastSource().optional));
  EXPECT_TRUE(log.Contains(
      "Not found a conformable resolution in under Camera Capabilities:"));
  const std::vector<std::string> lines = log.Messages();
  const char* const want_lines[] = {
      "Request resolution: width = 2560,height = 1440,fps = 15,rotation = 0",
      ("Conversely resolution: width = 2560,height = 1440,fps = 15,rotation = "
       "90. get best: 640x480"),
      "Supported resolution: width = 320,height = 240,fps = 30,rotation = 0",
      "Supported resolution: width = 640,height = 480,fps = 30,rotation = 0",
  };
  for (const char* line : want_lines) {
    // These lines carry no address or method in front.
    bool found = false;
    for (const std::string& m : lines) {
      if (m.find(line) != std::string::npos)
        found = found || m.find("rtcimp::") == std::string::npos;
    }
    EXPECT_TRUE(found) << line;
  }
}

TEST_F(StreamFactoryTest, FailuresGiveNoTrackAndSayWhy) {
  rtc::scoped_refptr<cricket::FakeVideoCapturer> fed(
      new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
  struct {
    const char* name;
    std::function<bool(StreamFactory*, CameraCapability&)> create;
    const char* log;
  } cases[] = {
      {"empty id",
       [](StreamFactory* f, CameraCapability& c) {
         return !!f->CreateVideoTrack("t", "", c, false);
       },
       ": rtcimp::StreamFactory::CreateVideoSourceById: Device id is empty."},
      {"no camera",
       [](StreamFactory* f, CameraCapability& c) {
         return !!f->CreateVideoTrack("t", "nope", c, false);
       },
       "CreateVideoSourceById: Create video capturer failed."},
      {"camera without formats",
       [](StreamFactory* f, CameraCapability& c) {
         return !!f->CreateVideoTrack("t", kTestCamPath, c, false);
       },
       "CreateVideoSourceById: realCapturedCap is invalid."},
      {"no camera record",
       [](StreamFactory* f, CameraCapability& c) {
         return !!f->CreateVideoTrack("t", nullptr, c);
       },
       "CreateVideoSource: Camera device is null."},
      {"no fed capturer",
       [](StreamFactory* f, CameraCapability& c) {
         return !!f->CreateVideoTrack("t", "fed", nullptr, c, false);
       },
       "CreateVideoSourceByCapture: FakeCapture  is empty."},
  };
  for (const auto& c : cases) {
    rtc::LogCapture log;
    CameraCapability want = Cap(640, 480, 15);
    EXPECT_FALSE(c.create(factory(), want)) << c.name;
    EXPECT_TRUE(log.Contains(c.log)) << c.name;
  }
  EXPECT_TRUE(media_.video_sources().empty());

  media_.fail_video_sources = true;
  OfferFormats({Cap(640, 480, 30)});
  rtc::LogCapture log;
  CameraCapability want = Cap(640, 480, 15);
  EXPECT_FALSE(factory()->CreateVideoTrack("t", kTestCamPath, want, false));
  EXPECT_TRUE(
      log.Contains("CreateVideoSourceById: Create video source failed."));
  EXPECT_FALSE(factory()->CreateVideoTrack("t", "fed", fed.get(), want, false));
  EXPECT_TRUE(log.Contains(
      "CreateVideoSourceByCapture: , Create video source failed."));
}

TEST_F(StreamFactoryTest, EndedSourceIsRestartedForANewTrack) {
  OfferFormats({Cap(640, 480, 30)});
  media_.new_source_state = webrtc::MediaSourceInterface::kEnded;
  CameraCapability want = Cap(640, 480, 15);
  auto track = factory()->CreateVideoTrack("t", kTestCamPath, want, false);
  ASSERT_TRUE(track);
  EXPECT_EQ(1, LastSource().source->restarts);
  EXPECT_EQ(webrtc::MediaSourceInterface::kLive,
            track->GetSource()->GetState());
}

TEST_F(StreamFactoryTest, QualityChangeRestartsTheCameraOnlyWhenItMustGrow) {
  OfferFormats({Cap(1280, 720, 30), Cap(640, 480, 30)});
  CameraCapability want = Cap(640, 480, 15);
  auto track = factory()->CreateVideoTrack("t", kTestCamPath, want, false);
  ASSERT_TRUE(track);
  const auto call = LastSource();
  auto* scaler = dynamic_cast<ScaleVideoCapturer*>(call.capturer);
  ASSERT_NE(nullptr, scaler);
  ASSERT_EQ(cricket::CS_RUNNING,
            scaler->Start(cricket::VideoFormat(640, 480, 33333333,
                                               cricket::FOURCC_I420)));

  struct {
    const char* name;
    CameraCapability cap;
    bool force;
    std::vector<std::string> applied;  // empty: no restart
  } cases[] = {
      {"smaller", Cap(320, 240, 15), false, {}},
      {"same", Cap(640, 480, 30), false, {}},
      {"taller", Cap(480, 720, 15), false, VideoEntries(1280, 720, 30)},
      {"forced", Cap(320, 240, 15), true, VideoEntries(640, 480, 30)},
  };
  for (const auto& c : cases) {
    const size_t before = call.source->applied.size();
    CameraCapability cap = c.cap;
    EXPECT_EQ(0, factory()->ChangeVideoQuality(kTestCamPath, track.get(), cap,
                                               c.force))
        << c.name;
    EXPECT_EQ(c.cap.width, scaler->scale_format().width) << c.name;
    EXPECT_EQ(c.cap.height, scaler->scale_format().height) << c.name;
    if (c.applied.empty()) {
      EXPECT_EQ(before, call.source->applied.size()) << c.name;
    } else {
      ASSERT_EQ(before + 1, call.source->applied.size()) << c.name;
      EXPECT_EQ(c.applied, Entries(call.source->applied.back())) << c.name;
    }
  }
  scaler->Stop();
}

TEST_F(StreamFactoryTest, QualityChangeRefusesScreensAndMissingFormats) {
  CameraCapability screen_cap = Cap(1920, 1080, 10);
  auto screen = factory()->CreateVideoTrack("s", "0", screen_cap, true);
  ASSERT_TRUE(screen);
  rtc::LogCapture log;
  CameraCapability cap = Cap(640, 480, 15);
  // The screen capturer is no scaling capturer: nothing to resize.
  EXPECT_EQ(1015, factory()->ChangeVideoQuality("0", screen.get(), cap, true));
  EXPECT_TRUE(
      log.Contains("ChangeVideoQuality: scale capturer is null. deviceId:0"));
  EXPECT_EQ(1015, factory()->ChangeVideoQuality("x", nullptr, cap, false));

  // A fed capturer has no camera formats to choose from.
  rtc::scoped_refptr<cricket::FakeVideoCapturer> fed(
      new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
  auto track = factory()->CreateVideoTrack("f", "fed", fed.get(), cap, false);
  ASSERT_TRUE(track);
  auto* scaler = dynamic_cast<ScaleVideoCapturer*>(LastSource().capturer);
  CameraCapability bigger = Cap(1280, 720, 15);
  EXPECT_EQ(1011,
            factory()->ChangeVideoQuality("fed", track.get(), bigger, true));
  EXPECT_TRUE(
      log.Contains("ChangeVideoQuality: Change. realCapturedCap is "
                   "invalid."));
  EXPECT_EQ(640, scaler->scale_format().width);
}

}  // namespace
}  // namespace rtcimp
