/*
 * Checks how StreamResourceManager creates, stores, changes and drops the local user's media: a
 * microphone, a camera previewed or published, a camera fed by the application, and a screen. The
 * tests ask the manager for a resource by MediaId, then look at the resource itself, at the fake
 * media layer that recorded constraints and sources, and at the fake room and the log that took
 * the reports. The manager keeps one resource per MediaId, so a second creation hands back the
 * first until that one is deleted or unpublished. Layer 0 is main and layer 1 is assist1
 * throughout.
 */
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/capture/capturefactory.h"
#include "src/nyxbase/capture/scalevideocapturer.h"
#include "src/nyxbase/capture/testing/capture_test_base.h"
#include "src/nyxbase/peerconnection/streamresourcemanager.h"
#include "src/nyxbase/peerconnection/testing/fake_room.h"
#include "src/nyxbase/peerconnection/testing/local_media_test_base.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "talk/app/webrtc/mediastream.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::Cap;
using testing::Entries;
using testing::kOtherCamPath;
using testing::kTestCamPath;
using testing::VideoEntries;
using vexo::nyx::CameraCapability;
using vexo::nyx::PublishVideoOptions;

const MediaId kCam("u1", kTestCamPath, MediaId::kVideo);
const MediaId kOtherCam("u1", kOtherCamPath, MediaId::kVideo);
const MediaId kMic("u1", "mic-1", MediaId::kAudio);
// A screen's media id carries the fake id the screen list handed out.
const MediaId kScreen("u1", "desk-1", MediaId::kScreen);

// Sets only the layers whose capability is valid, so a default CameraCapability means that the
// layer is absent. Layers(CameraCapability(), Cap(320, 240, 15)) gives options with assist1 and no
// main. Both layers get the same codec.
PublishVideoOptions Layers(
    const CameraCapability& main,
    const CameraCapability& assist1 = CameraCapability(),
    vexo::nyx::VideoCodec codec = vexo::nyx::codec_h264) {
  PublishVideoOptions o;
  if (main.isValid())
    o.setStreamOptions(vexo::nyx::stream_main, main, codec);
  if (assist1.isValid())
    o.setStreamOptions(vexo::nyx::stream_assist1, assist1, codec);
  return o;
}

// A missing track gives an empty id, so tests can compare a layer that has no track with ""
// instead of touching a null pointer.
std::string TrackId(const StreamResource::Track& t) {
  return t ? t->GetId() : "";
}

class LocalResourceTest : public testing::LocalMediaTest {
 protected:
  // The base fixture comes first because the manager and the device mapping are set up on top of
  // it. The mapping ties the fake id "desk-1", which kScreen carries, to the real id "0".
  void SetUp() override {
    LocalMediaTest::SetUp();
    rm_ = StreamResourceManager::Create(&room_);
    SetFakeRealDeviceId("desk-1", "0");
  }
  // The manager is released before the base fixture is torn down, the reverse of SetUp, so the
  // resources it still stores are let go while the fixture's media layer is in place.
  void TearDown() override {
    rm_ = nullptr;
    LocalMediaTest::TearDown();
  }

  // Declared before rm_ and so destroyed after it, because the manager is given the address of
  // this room.
  testing::FakeRoom room_;
  rtcbase::scoped_refptr<StreamResourceManager> rm_;
};

TEST_F(LocalResourceTest, LocalMediaFollowTheStateTable) {
  OfferFormats({Cap(1280, 720, 30), Cap(640, 480, 30)});
  // Microphone: local, no status, the device id as track id.
  auto mic = rm_->CreateAudioStreamResource(kMic);
  ASSERT_TRUE(mic);
  EXPECT_TRUE(mic->isLocal());
  EXPECT_EQ(StreamStatus_none, mic->getStatus());
  EXPECT_EQ("mic-1", TrackId(mic->getMainTrack()));
  EXPECT_EQ("audio", mic->getMainTrack()->GetKind());
  // One set of audio constraints with six entries is recorded for the one track. The second
  // creation below returns the stored resource, and the count staying at 1 shows that no further
  // track was asked for.
  ASSERT_EQ(1u, media_.audio_constraints().size());
  EXPECT_EQ(6u, media_.audio_constraints()[0].size());
  EXPECT_EQ(mic.get(), rm_->CreateAudioStreamResource(kMic).get());
  EXPECT_EQ(1u, media_.audio_constraints().size());

  // A camera previewed, then published: the preview resource is the one
  // published, whatever the publication asks.
  auto preview =
      rm_->CreatePreviewResource(kCam, Layers(Cap(640, 480, 15)), nullptr);
  ASSERT_TRUE(preview);
  EXPECT_TRUE(rm_->isPreviewStream(kCam));
  // A track id is the user id, the device id and a layer suffix joined together, here "u1", the
  // camera's path and "_main".
  EXPECT_EQ("u1" + std::string(kTestCamPath) + "_main",
            TrackId(preview->getMainTrack()));
  EXPECT_FALSE(preview->getAssist1Track());
  // The publication asks for 1280x720 and an assist1 layer, yet it gets the preview's resource
  // back, still without an assist1 track.
  EXPECT_EQ(preview.get(),
            rm_->CreateVideoStreamResource(
                   kCam, Layers(Cap(1280, 720, 30), Cap(320, 240, 15)))
                .get());
  EXPECT_FALSE(preview->getAssist1Track());
  // The id leads back to the same MediaId; 2 is the numeric form of the video type that kCam has.
  EXPECT_EQ(MediaId("u1", kTestCamPath, 2),
            rm_->GetMediaIdByTrackId(TrackId(preview->getMainTrack())));

  preview->setPubed();
  EXPECT_TRUE(rm_->isPubedStream(kCam));
  preview->markUnpublishing();
  EXPECT_TRUE(rm_->isUnpublishingStream(kCam));
  // Unpublishing removes a local resource from the manager altogether and clears its unpublishing
  // mark. The object can still be asked afterwards because preview holds a reference to it.
  rm_->UnpubStreamResource(kCam);
  EXPECT_FALSE(preview->isUnpublishing());
  EXPECT_FALSE(rm_->GetStreamResource(kCam));

  // A screen: 1920x1080 at the screen rate, not scaled.
  auto screen = rm_->CreateScreenStreamResource(kScreen);
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->isLocal());
  EXPECT_EQ("u1desk-1_main", TrackId(screen->getMainTrack()));
  EXPECT_EQ(VideoEntries(1920, 1080, 10), Entries(LastSource().optional));
  EXPECT_EQ(screen.get(), rm_->GetStreamResource(kScreen).get());
}

// Each row gives options, the ids expected for main, assist1 and assist2 in that order, and the
// index of the first layer that has a track. In the last row main is missing, so the first index
// is 1.
TEST_F(LocalResourceTest, CameraGetsTheLayersItsOptionsHave) {
  OfferFormats({Cap(1280, 720, 30), Cap(640, 480, 30)});
  const std::string prefix = "u1" + std::string(kTestCamPath);
  struct {
    const char* name;
    PublishVideoOptions options;
    std::vector<std::string> ids;
    int first;
  } cases[] = {
      {"main", Layers(Cap(640, 480, 15)), {prefix + "_main", "", ""}, 0},
      {"main and assist1",
       Layers(Cap(640, 480, 15), Cap(320, 240, 15)),
       {prefix + "_main", prefix + "_ass1", ""},
       0},
      // The main layer is tried anyway; without a size it finds no format.
      {"assist1 only",
       Layers(CameraCapability(), Cap(320, 240, 15)),
       {"", prefix + "_ass1", ""},
       1},
  };
  for (const auto& c : cases) {
    auto r = rm_->CreateVideoStreamResource(kCam, c.options);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(c.ids, (std::vector<std::string>{TrackId(r->getMainTrack()),
                                               TrackId(r->getAssist1Track()),
                                               TrackId(r->getAssist2Track())}))
        << c.name;
    EXPECT_EQ(c.first, r->firstTrackIndex()) << c.name;
    EXPECT_EQ(r.get(), rm_->GetStreamResource(kCam).get()) << c.name;
    // The codec is read from the first layer that has a track: main for index 0, assist1
    // otherwise, since the last row's options have no main entry to ask.
    EXPECT_EQ(vexo::nyx::codec_h264,
              r->getOptions().getStreamCodec(c.first == 0
                                                 ? vexo::nyx::stream_main
                                                 : vexo::nyx::stream_assist1))
        << c.name;
    // Without this the next row would be handed the stored resource with the layers of the row
    // before.
    rm_->DeleteStreamResource(kCam);
  }
}

// Each row breaks one part of the fake media layer, tries a creation, repairs the part and tries
// again with the same id. If a failed attempt left a resource in the manager, the retry would get
// that trackless one back.
TEST_F(LocalResourceTest, FailedCreationStoresNothingSoARetrySucceeds) {
  // The manager gets only a raw pointer, so the test keeps this capturer alive through both
  // attempts and destroys it at the end, after its resource is deleted.
  vexo::nyx::FakeVideoCapturer* fed = vexo::nyx::FakeVideoCapturer::Create(
      nullptr, vexo::nyx::FOURCC_H264, false);
  const MediaId fed_id("u1", "fed-cam", MediaId::kVideo);
  struct {
    const char* name;
    MediaId id;
    std::function<void(bool fail)> break_it;
    std::function<rtcbase::scoped_refptr<StreamResource>()> create;
    // Null where the row checks no log text.
    const char* log;
  } cases[] = {
      {"microphone", kMic,
       [this](bool fail) { media_.fail_audio_tracks = fail; },
       [this] { return rm_->CreateAudioStreamResource(kMic); },
       ": rtcimp::StreamResourceManager::CreateAudioStreamResource: Create "
       "audio track failed."},
      {"preview", kCam, [this](bool fail) { media_.fail_video_sources = fail; },
       [this] {
         return rm_->CreatePreviewResource(kCam, Layers(Cap(640, 480, 15)),
                                           nullptr);
       },
       ": rtcimp::StreamResourceManager::CreatePreviewResource: Create video "
       "track failed.userId = u1, deviceId = /dev/v4l/by-id/"
       "usb-test-cam-video-index0, type = video"},
      {"camera", kCam, [this](bool fail) { media_.fail_video_sources = fail; },
       [this] {
         return rm_->CreateVideoStreamResource(kCam, Layers(Cap(640, 480, 15)));
       },
       nullptr},
      {"fed camera", fed_id,
       [this](bool fail) { media_.fail_video_sources = fail; },
       [this, fed, fed_id] {
         return rm_->CreateVideoStreamResource(fed_id,
                                               Layers(Cap(320, 240, 15)), fed);
       },
       nullptr},
      {"screen", kScreen,
       [this](bool fail) { media_.fail_video_sources = fail; },
       [this] { return rm_->CreateScreenStreamResource(kScreen); }, nullptr},
  };
  OfferFormats({Cap(640, 480, 30)});
  for (const auto& c : cases) {
    c.break_it(true);
    // Made anew for each row, so a message from an earlier row can't satisfy this one.
    rtc::LogCapture log;
    auto failed = c.create();
    // A failure may come back as null or as a resource without a track; both count, as long as the
    // manager stores nothing.
    EXPECT_TRUE(!failed || !failed->hasTrack()) << c.name;
    EXPECT_FALSE(rm_->GetStreamResource(c.id)) << c.name;
    if (c.log) {
      EXPECT_TRUE(log.Contains(c.log)) << c.name;
    }
    c.break_it(false);
    auto made = c.create();
    ASSERT_TRUE(made) << c.name;
    EXPECT_TRUE(made->hasTrack()) << c.name;
    EXPECT_EQ(made.get(), rm_->GetStreamResource(c.id).get()) << c.name;
    // Encoded frames from the application are not encoded again.
    EXPECT_EQ(c.id != fed_id, made->needEncode()) << c.name;
    rm_->DeleteStreamResource(c.id);
  }
  testing::SettleAndDestroy(fed);
}

// The audio resource belongs to another user but has the same device id as the fed camera. The
// capture is looked up by device id alone, so deleting the audio resource must leave it and
// deleting the video resource must release it.
TEST_F(LocalResourceTest, DeletingLetsTheCaptureOfCamerasAndScreensGo) {
  vexo::nyx::FakeVideoCapturer* fed = vexo::nyx::FakeVideoCapturer::Create(
      nullptr, vexo::nyx::FOURCC_I420, false);
  const MediaId video("u1", "fed-cam", MediaId::kVideo);
  const MediaId audio("u2", "fed-cam", MediaId::kAudio);
  ASSERT_TRUE(
      rm_->CreateVideoStreamResource(video, Layers(Cap(320, 240, 15)), fed)
          ->hasTrack());
  ASSERT_TRUE(rm_->CreateAudioStreamResource(audio));
  CaptureFactory* captures = CaptureFactory::Instance();
  ASSERT_TRUE(captures->GetCaptureById("fed-cam"));
  // A microphone of the same device id shares nothing with the camera.
  rm_->DeleteStreamResource(audio);
  EXPECT_FALSE(rm_->GetStreamResource(audio));
  EXPECT_TRUE(captures->GetCaptureById("fed-cam"));
  rm_->DeleteStreamResource(video);
  EXPECT_FALSE(rm_->GetStreamResource(video));
  EXPECT_FALSE(captures->GetCaptureById("fed-cam"));
  // The capturer goes last, once no resource and no capture of the factory refers to it.
  testing::SettleAndDestroy(fed);
}

TEST_F(LocalResourceTest, QualityChangeAnswersAndKeepsTheLayerCodec) {
  OfferFormats({Cap(1280, 720, 30), Cap(640, 480, 30)});
  const MediaId remote("u2", "cam", MediaId::kVideo);
  room_pdu::RoomResourceInfo info;
  info.mutable_stream()->set_stream_name("u2cam_main");
  // A stored resource that is remote, so that the row below meets the refusal with 1015 and not
  // the missing resource with 1011.
  rm_->CreateRemoteStreamResource(remote, info);
  // H265 differs from the default of Layers, so a quality change that reset the codec would show
  // in the check after the loop.
  auto r = rm_->CreateVideoStreamResource(
      kCam,
      Layers(Cap(640, 480, 15), CameraCapability(), vexo::nyx::codec_h265));
  ASSERT_TRUE(r && r->getMainTrack());
  const std::string method =
      "rtcimp::StreamResourceManager::ChangeVideoQuality:";
  // The first four rows must fail and only the last changes anything. Layer 5 is no layer at all,
  // while layer 1 exists but has no track because the options gave only main; both answer 1011
  // with different reports.
  struct {
    const char* name;
    MediaId id;
    int layer;
    int result;
    std::string report;
    int level;
  } cases[] = {
      {"no resource", MediaId("u9", "x", 2), 0, 1011,
       "Not found stream resource by mediaId, userId = u9, deviceId = x, "
       "type = video",
       3},
      {"remote", remote, 0, 1015,
       "Can't change remote stream's quality by mediaId, userId = u2, "
       "deviceId = cam, type = video",
       3},
      {"no such layer", kCam, 5, 1011, "Not found stream type, type = 5", 3},
      {"layer without track", kCam, 1, 1011,
       "Not found stream by type, type = 1", 3},
      {"main", kCam, 0, 0,
       "deviceId:" + std::string(kTestCamPath) +
           ",type=0 quality:320 quality:240 changeCap:0",
       2},
  };
  for (const auto& c : cases) {
    // Reports of the row before are dropped, so the text and level found below come from this
    // call.
    room_.Clear();
    rtc::LogCapture log;
    CameraCapability cap = Cap(320, 240, 15);
    EXPECT_EQ(c.result, rm_->ChangeVideoQuality(c.id, c.layer, cap, false))
        << c.name;
    EXPECT_TRUE(room_.Contains(method + c.report, c.level)) << c.name;
    // The room gets the method name, a colon and the report without a space, while the log has ":
    // " between them and " this=" after. The substr drops the colon of method so that the
    // separator with the space can take its place.
    EXPECT_TRUE(log.Contains(method.substr(0, method.size() - 1) + ": " +
                             c.report + " this="))
        << c.name;
  }
  // The accepted row replaced the recorded 640x480 of main by 320x240 and left H265 in place.
  const CameraCapability main =
      r->getOptions().getStreamCapability(vexo::nyx::stream_main);
  EXPECT_EQ(320, main.width);
  EXPECT_EQ(240, main.height);
  EXPECT_EQ(vexo::nyx::codec_h265,
            r->getOptions().getStreamCodec(vexo::nyx::stream_main));
  // The layer's size is applied by the scaler in front of the camera, so its output format must
  // follow the change as well as the options.
  auto* scaler = dynamic_cast<ScaleVideoCapturer*>(
      LastSource().source->GetVideoCapturer());
  ASSERT_NE(nullptr, scaler);
  EXPECT_EQ(320, scaler->scale_format().width);

  CameraCapability out;
  EXPECT_EQ(0, rm_->GetVideoQuality(kCam, out));
  EXPECT_EQ(320, out.width);

  // A layer the options lack: the capture changes, the options do not.
  r->setOptions(Layers(CameraCapability(), Cap(160, 120, 15)));
  CameraCapability vga = Cap(640, 480, 15);
  EXPECT_EQ(0, rm_->ChangeVideoQuality(kCam, 0, vga, false));
  EXPECT_EQ(640, scaler->scale_format().width);
  EXPECT_FALSE(r->getOptions().hasMainStream());
  EXPECT_EQ(
      160,
      r->getOptions().getStreamCapability(vexo::nyx::stream_assist1).width);
}

TEST_F(LocalResourceTest, ScreenQualityChangeIsRefusedAndNotRecorded) {
  auto screen = rm_->CreateScreenStreamResource(kScreen);
  ASSERT_TRUE(screen && screen->getMainTrack());
  const CameraCapability before =
      screen->getOptions().getStreamCapability(vexo::nyx::stream_main);
  // A size other than the recorded one, so that a change recorded despite the refusal would show:
  // a width of 1920 would become 962.
  CameraCapability cap = Cap(before.width / 2 + 2, before.height / 2 + 2, 5);
  EXPECT_EQ(1015, rm_->ChangeVideoQuality(kScreen, 0, cap, false));
  const CameraCapability after =
      screen->getOptions().getStreamCapability(vexo::nyx::stream_main);
  EXPECT_EQ(before.width, after.width);
  EXPECT_EQ(before.height, after.height);
}

// With the capture to change as well, a camera that offers no capture
// format any more (it left the device list) is refused by the factory:
// its 1011 is the answer, and the layer keeps its recorded size.
TEST_F(LocalResourceTest, CameraQualityChangeWithoutAFormatIsRefused) {
  OfferFormats({Cap(1280, 720, 30), Cap(640, 480, 30)});
  auto r = rm_->CreateVideoStreamResource(kCam, Layers(Cap(640, 480, 15)));
  ASSERT_TRUE(r && r->getMainTrack());
  // Removed only after creation, which needs the offered formats to make the main track.
  cameras_->RemoveDevice(kTestCamPath);
  CameraCapability cap = Cap(320, 240, 15);
  // The last argument, true, asks for the capture to change too; the calls with false in the test
  // above report it as changeCap:0.
  EXPECT_EQ(1011, rm_->ChangeVideoQuality(kCam, 0, cap, true));
  const CameraCapability after =
      r->getOptions().getStreamCapability(vexo::nyx::stream_main);
  EXPECT_EQ(640, after.width);
  EXPECT_EQ(480, after.height);
}

// Moves a published camera resource to another device. The published state, the stream and the
// track ids must carry over, while the track objects and their sources are new.
TEST_F(LocalResourceTest, SwitchKeepsStateStreamAndTrackIds) {
  OfferFormats({Cap(1280, 720, 30), Cap(640, 480, 30)});
  // The target camera needs formats of its own, or the new layers would find none to open.
  OfferFormats({Cap(1280, 720, 30), Cap(640, 480, 30)}, kOtherCamPath);
  auto old = rm_->CreateVideoStreamResource(
      kCam, Layers(Cap(640, 480, 15), Cap(320, 240, 15)));
  ASSERT_TRUE(old && old->getMainTrack() && old->getAssist1Track());
  auto stream = webrtc::MediaStream::Create("local");
  // Attached and published before the switch, so there is a stream and a state to carry over.
  old->attachToStream(stream.get());
  old->setPubed();
  // The old camera runs larger than the new main layer asks.
  auto* old_scaler =
      dynamic_cast<ScaleVideoCapturer*>(media_.video_sources()[0].capturer);
  ASSERT_NE(nullptr, old_scaler);
  // The interval is in nanoseconds: 1,000,000,000 / 33,333,333 is 30 frames per second. The camera
  // thus runs at 1280x720 while the main layer asks for 640x480.
  ASSERT_EQ(cricket::CS_RUNNING,
            old_scaler->Start(cricket::VideoFormat(1280, 720, 33333333,
                                                   cricket::FOURCC_I420)));
  // Also the index of the first source the switch adds, which is the new main layer's; the one
  // after it is assist1's.
  const size_t sources_before = media_.video_sources().size();

  rtc::LogCapture log;
  auto moved = rm_->CreateSwitchVideoResource(kCam, kOtherCam);
  ASSERT_TRUE(moved);
  EXPECT_FALSE(rm_->GetStreamResource(kCam));
  EXPECT_EQ(moved.get(), rm_->GetStreamResource(kOtherCam).get());
  EXPECT_EQ(kOtherCam, moved->mediaId);
  EXPECT_TRUE(moved->isLocal());
  EXPECT_TRUE(moved->isPubed());
  EXPECT_EQ(stream.get(), moved->getStream().get());
  // The ids stay those built from the old camera's path, so the tracks keep their names although
  // the device changed. The objects behind them differ.
  EXPECT_EQ(TrackId(old->getMainTrack()), TrackId(moved->getMainTrack()));
  EXPECT_EQ(TrackId(old->getAssist1Track()), TrackId(moved->getAssist1Track()));
  EXPECT_NE(old->getMainTrack().get(), moved->getMainTrack().get());

  // The main layer opens the new camera as large as the old one ran, then
  // scales back to its own size.
  const auto sources = media_.video_sources();
  ASSERT_EQ(sources_before + 2, sources.size());
  EXPECT_EQ(VideoEntries(1280, 720, 30),
            Entries(sources[sources_before].optional));
  auto* scaler =
      dynamic_cast<ScaleVideoCapturer*>(sources[sources_before].capturer);
  ASSERT_NE(nullptr, scaler);
  EXPECT_EQ(640, scaler->scale_format().width);
  EXPECT_EQ(480, scaler->scale_format().height);
  EXPECT_TRUE(
      log.Contains("rtcimp::StreamResourceManager::CreateSwitchVideoResource: "
                   "prorityCap:1280x720 30 maincap:640x480 15 this="));
  // The test started this capturer itself, so it also stops it.
  old_scaler->Stop();

  rtc::LogCapture missing;
  // The first switch took kCam out of the manager, so repeating it finds nothing to move and
  // returns null.
  EXPECT_FALSE(rm_->CreateSwitchVideoResource(kCam, kOtherCam));
  EXPECT_TRUE(missing.Contains("Not found streamResource by fromMediaId."));
}

}  // namespace
}  // namespace rtcimp
