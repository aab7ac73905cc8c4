#include "talk/media/webrtc/webrtcvideoengine2.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/constants.h"
#include "talk/media/webrtc/testing/fakewebrtcvideocodecfactory.h"
#include "talk/media/webrtc/webrtcsimulcastencoderfactory.h"
#include "talk/media/webrtc/webrtcvideochannel2.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/video_coding/codecs/vp8/simulcast_encoder_adapter.h"
#include "webrtc/system_wrappers/include/field_trial.h"

namespace cricket {
namespace {

struct ScopedTrials {
  explicit ScopedTrials(const char* trials) {
    webrtc::field_trial::InitFieldTrialsFromString(trials);
  }
  ~ScopedTrials() { webrtc::field_trial::InitFieldTrialsFromString(nullptr); }
};

std::vector<std::pair<int, std::string>> IdsAndNames(
    const std::vector<VideoCodec>& codecs) {
  std::vector<std::pair<int, std::string>> out;
  for (const VideoCodec& codec : codecs)
    out.push_back(std::make_pair(codec.id, codec.name));
  return out;
}

TEST(WebRtcVideoEngine2Test, CodecListFollowsTheVp9Trial) {
  const std::vector<std::pair<int, std::string>> base = {
      {100, "VP8"}, {120, "H264"}, {119, "H265"},
      {96, "rtx"},  {116, "red"},  {117, "ulpfec"}};
  std::vector<std::pair<int, std::string>> with_vp9 = base;
  with_vp9.insert(with_vp9.begin(), std::make_pair(101, "VP9"));
  const struct {
    const char* trials;
    std::vector<std::pair<int, std::string>> want;
  } cases[] = {
      {"", base},
      {"WebRTC-SupportVP9/Enabled/", with_vp9},
      {"WebRTC-SupportVP9/EnabledByFlag/", with_vp9},
      {"WebRTC-SupportVP9/enabled/", base},
      {"WebRTC-SupportVP9/Disabled/", base},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.trials);
    ScopedTrials trials(c.trials);
    WebRtcVideoEngine2 engine;
    EXPECT_EQ(c.want, IdsAndNames(engine.codecs()));
  }

  WebRtcVideoEngine2 engine;
  const std::vector<VideoCodec>& codecs = engine.codecs();
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(codecs[i].name);
    EXPECT_EQ(640, codecs[i].width);
    EXPECT_EQ(480, codecs[i].height);
    EXPECT_EQ(30, codecs[i].framerate);
    EXPECT_EQ(90000, codecs[i].clockrate);
    const std::vector<FeedbackParam> want = {
        FeedbackParam("ccm", "fir"), FeedbackParam("nack", ""),
        FeedbackParam("nack", "pli"), FeedbackParam("goog-remb", "")};
    EXPECT_EQ(want, codecs[i].feedback_params.params());
  }
  std::string apt;
  EXPECT_TRUE(codecs[3].GetParam(kCodecParamAssociatedPayloadType, &apt));
  EXPECT_EQ("100", apt);
  EXPECT_TRUE(codecs[4].feedback_params.params().empty());
}

TEST(WebRtcVideoEngine2Test, ExternalEncoderCodecsAreNumberedByTheirPlace) {
  FakeWebRtcVideoEncoderFactory factory;
  factory.AddSupportedVideoCodecType(webrtc::kVideoCodecVP8, "VP8");
  factory.AddSupportedVideoCodecType(webrtc::kVideoCodecGeneric, "MJPG", 1920,
                                     1080, 15);
  factory.AddSupportedVideoCodecType(webrtc::kVideoCodecH264, "H264");
  WebRtcVideoEngine2 engine;
  engine.SetExternalEncoderFactory(&factory);
  const std::vector<VideoCodec>& codecs = engine.codecs();
  ASSERT_EQ(7u, codecs.size());
  const VideoCodec& mjpg = codecs.back();
  EXPECT_EQ(122, mjpg.id);
  EXPECT_EQ("MJPG", mjpg.name);
  EXPECT_EQ(1920, mjpg.width);
  EXPECT_EQ(1080, mjpg.height);
  EXPECT_EQ(15, mjpg.framerate);
  EXPECT_EQ(4u, mjpg.feedback_params.params().size());
  // A VP8 factory is wrapped for simulcast.
  EXPECT_NE(&factory, engine.encoder_factory());

  FakeWebRtcVideoEncoderFactory h264_only;
  h264_only.AddSupportedVideoCodecType(webrtc::kVideoCodecH264, "H264");
  engine.SetExternalEncoderFactory(&h264_only);
  EXPECT_EQ(&h264_only, engine.encoder_factory());
  EXPECT_EQ(6u, engine.codecs().size());
  engine.SetExternalEncoderFactory(nullptr);
  EXPECT_EQ(nullptr, engine.encoder_factory());
}

TEST(WebRtcVideoEngine2Test, SimulcastWrapperAdaptsVp8AndPassesTheRestBack) {
  FakeWebRtcVideoEncoderFactory factory;
  factory.AddSupportedVideoCodecType(webrtc::kVideoCodecVP8, "VP8");
  factory.AddSupportedVideoCodecType(webrtc::kVideoCodecH264, "H264");
  WebRtcSimulcastEncoderFactory wrapper(&factory);
  EXPECT_EQ(&factory.codecs(), &wrapper.codecs());

  webrtc::VideoEncoder* vp8 = wrapper.CreateVideoEncoder(webrtc::kVideoCodecVP8);
  EXPECT_NE(nullptr, dynamic_cast<webrtc::SimulcastEncoderAdapter*>(vp8));
  wrapper.DestroyVideoEncoder(vp8);
  EXPECT_EQ(0, factory.foreign_destroys());

  webrtc::VideoEncoder* first =
      wrapper.CreateVideoEncoder(webrtc::kVideoCodecH264);
  webrtc::VideoEncoder* second =
      wrapper.CreateVideoEncoder(webrtc::kVideoCodecH264);
  ASSERT_EQ(2u, factory.encoders().size());
  EXPECT_EQ(first, factory.encoders()[0]);
  wrapper.DestroyVideoEncoder(first);
  EXPECT_EQ(1, factory.destroyed());
  wrapper.DestroyVideoEncoder(second);
  EXPECT_EQ(2, factory.destroyed());
  EXPECT_EQ(nullptr, wrapper.CreateVideoEncoder(webrtc::kVideoCodecH265));
}

TEST(WebRtcVideoEngine2Test, HeaderExtensionsAndANewChannelsReceiveCodecs) {
  WebRtcVideoEngine2 engine;
  const std::vector<RtpHeaderExtension> want = {
      {"urn:ietf:params:rtp-hdrext:toffset", 2},
      {"http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time", 3},
      {"urn:3gpp:video-orientation", 4},
      {"urn:vexa:video-temporal-layer", 5},
      {"urn:vexa:video-spatial-layer", 6},
      {"urn:vexa:video-svc-layer", 7}};
  EXPECT_EQ(want, engine.rtp_header_extensions());

  rtc::LogCapture log;
  std::unique_ptr<WebRtcVideoChannel2> channel(
      engine.CreateChannel(VideoOptions(), nullptr));
  EXPECT_TRUE(log.Contains(
      "CreateChannel: Without voice channel. Options: VideoOptions {process: "
      "0.1, low: 0.65, high: 0.85, num channels for early receive: 0, use "
      "srtp: true, }"));
  const std::vector<VideoCodecSettings> recv = channel->recv_codecs();
  ASSERT_EQ(3u, recv.size());
  const char* names[] = {"VP8", "H264", "H265"};
  for (size_t i = 0; i < recv.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(names[i], recv[i].codec.name);
    EXPECT_EQ(117, recv[i].fec.ulpfec_payload_type);
    EXPECT_EQ(116, recv[i].fec.red_payload_type);
    EXPECT_EQ(-1, recv[i].fec.red_rtx_payload_type);
    EXPECT_EQ(i == 0 ? 96 : -1, recv[i].rtx_payload_type);
  }

  EXPECT_TRUE(channel->SetRecvRtpHeaderExtensions(want));
  EXPECT_EQ(2u, log.Count("Unsupported RTP extension: urn:vexa:video-"));
  const std::vector<webrtc::RtpExtension> kept =
      WebRtcVideoChannel2::FilterRtpExtensions(want);
  ASSERT_EQ(4u, kept.size());
  EXPECT_EQ(7, kept[0].id);
  EXPECT_EQ(4, kept[1].id);
  EXPECT_EQ(3, kept[2].id);
  EXPECT_EQ(2, kept[3].id);
}

TEST(WebRtcVideoEngine2Test, CodecTypesByName) {
  const struct {
    const char* name;
    webrtc::VideoCodecType type;
  } cases[] = {{"VP8", webrtc::kVideoCodecVP8},   {"vp8", webrtc::kVideoCodecVP8},
               {"VP9", webrtc::kVideoCodecVP9},   {"h264", webrtc::kVideoCodecH264},
               {"H265", webrtc::kVideoCodecH265}, {"MJPG", webrtc::kVideoCodecUnknown},
               {"", webrtc::kVideoCodecUnknown}};
  for (const auto& c : cases)
    EXPECT_EQ(c.type, CodecTypeFromName(c.name)) << c.name;
}

}  // namespace
}  // namespace cricket
