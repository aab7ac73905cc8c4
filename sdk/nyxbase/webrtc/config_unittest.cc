#include "webrtc/config.h"

#include "gtest/gtest.h"

namespace webrtc {
namespace {

TEST(RtpExtensionTest, VideoStreamsTakeFourExtensions) {
  struct Case {
    const char* name;
    bool supported;
  } cases[] = {
      {"urn:ietf:params:rtp-hdrext:toffset", true},
      {"http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time", true},
      {"urn:3gpp:video-orientation", true},
      {"urn:vexa:video-svc-layer", true},
      {"urn:ietf:params:rtp-hdrext:ssrc-audio-level", false},
      {"URN:3GPP:VIDEO-ORIENTATION", false},  // exact comparison
      {"urn:3gpp:video-orientation ", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.supported, RtpExtension::IsSupported(c.name)) << c.name;
  EXPECT_STREQ("urn:ietf:params:rtp-hdrext:ssrc-audio-level",
               RtpExtension::kAudioLevel);
}

TEST(ConfigTextTest, RecordsPrintExactly) {
  FecConfig fec;
  EXPECT_EQ("{ulpfec_payload_type: -1, red_payload_type: -1}", fec.ToString());
  fec.ulpfec_payload_type = 97;
  fec.red_payload_type = 96;
  fec.red_rtx_payload_type = 98;  // not shown
  EXPECT_EQ("{ulpfec_payload_type: 97, red_payload_type: 96}", fec.ToString());

  EXPECT_EQ("{name: urn:3gpp:video-orientation, id: 4}",
            RtpExtension(RtpExtension::kVideoRotation, 4).ToString());

  VideoStream stream;
  EXPECT_EQ(
      "{width: 0, height: 0, max_framerate: -1, min_bitrate_bps:-1, "
      "target_bitrate_bps:-1, max_bitrate_bps:-1, max_qp: -1, "
      "temporal_layer_thresholds_bps: []}",
      stream.ToString());
  stream.width = 640;
  stream.height = 360;
  stream.max_framerate = 30;
  stream.min_bitrate_bps = 50000;
  stream.target_bitrate_bps = 500000;
  stream.max_bitrate_bps = 800000;
  stream.max_qp = 56;
  stream.temporal_layer_thresholds_bps = {100000, 200000};
  const std::string stream_text =
      "{width: 640, height: 360, max_framerate: 30, min_bitrate_bps:50000, "
      "target_bitrate_bps:500000, max_bitrate_bps:800000, max_qp: 56, "
      "temporal_layer_thresholds_bps: [100000, 200000]}";
  EXPECT_EQ(stream_text, stream.ToString());

  VideoEncoderConfig config;
  EXPECT_EQ(
      "{streams: [], content_type: kRealtimeVideo, encoder_specific_settings: "
      "NULL, min_transmit_bitrate_bps: 0}",
      config.ToString());
  int block = 0;
  config.streams = {VideoStream(), stream};
  config.content_type = VideoEncoderConfig::ContentType::kScreenshare;
  config.encoder_specific_settings = &block;
  config.min_transmit_bitrate_bps = 150000;
  EXPECT_EQ("{streams: [" + VideoStream().ToString() + ", " + stream_text +
                "], content_type: kScreenshare, encoder_specific_settings: "
                "(ptr), min_transmit_bitrate_bps: 150000}",
            config.ToString());

  // A content type outside the two prints nothing after its label.
  config.streams.clear();
  config.encoder_specific_settings = nullptr;
  config.content_type = static_cast<VideoEncoderConfig::ContentType>(2);
  EXPECT_EQ(
      "{streams: [], content_type: , encoder_specific_settings: NULL, "
      "min_transmit_bitrate_bps: 150000}",
      config.ToString());
}

}  // namespace
}  // namespace webrtc
