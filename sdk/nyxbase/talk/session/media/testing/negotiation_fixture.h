#pragma once

// Codec and header-extension lists shaped like the engines' (opus, CN,
// PCMU; VP8 with red, ulpfec and rtx; RTP and SCTP data), and a factory
// over them, for tests of offers and answers. Header-only.

#include <string>

#include "talk/session/media/mediasession.h"

namespace cricket {
namespace testing {

const char kAudioLevelUri[] = "urn:ietf:params:rtp-hdrext:ssrc-audio-level";
const char kAbsSendTimeUri[] =
    "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time";
const char kToffsetUri[] = "urn:ietf:params:rtp-hdrext:toffset";

inline AudioCodecs FixtureAudioCodecs() {
  return {AudioCodec(111, "opus", 48000, 0, 2, 20),
          AudioCodec(103, "ISAC", 16000, 32000, 1, 18),
          AudioCodec(105, "CN", 16000, 0, 1, 14),
          AudioCodec(13, "cn", 8000, 0, 1, 13),
          AudioCodec(0, "PCMU", 8000, 64000, 1, 15),
          AudioCodec(126, "telephone-event", 8000, 0, 1, 10)};
}

inline VideoCodecs FixtureVideoCodecs() {
  VideoCodec vp8(100, "VP8", 640, 480, 30, 40);
  vp8.AddFeedbackParam(FeedbackParam("nack"));
  vp8.AddFeedbackParam(FeedbackParam("ccm", "fir"));
  vp8.AddFeedbackParam(FeedbackParam("goog-remb"));
  VideoCodec rtx(96, "rtx", 0, 0, 0, 0);
  rtx.SetParam("apt", "100");
  return {vp8, VideoCodec(116, "red", 0, 0, 0, 39),
          VideoCodec(117, "ulpfec", 0, 0, 0, 38), rtx};
}

inline DataCodecs FixtureDataCodecs() {
  DataCodec sctp(108, "google-sctp-data", 0);
  sctp.SetParam("port", "5000");
  return {DataCodec(101, "google-data", 0), sctp};
}

inline void FillFactory(MediaSessionDescriptionFactory* factory) {
  factory->set_audio_codecs(FixtureAudioCodecs());
  factory->set_audio_rtp_header_extensions(
      {{kAudioLevelUri, 1}, {kAbsSendTimeUri, 3}});
  factory->set_video_codecs(FixtureVideoCodecs());
  factory->set_video_rtp_header_extensions(
      {{kToffsetUri, 2}, {kAbsSendTimeUri, 3}});
  factory->set_data_codecs(FixtureDataCodecs());
}

}  // namespace testing
}  // namespace cricket
