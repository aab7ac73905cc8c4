#include "webrtc/config.h"

#include <sstream>

namespace webrtc {

const char* RtpExtension::kTOffset = "urn:ietf:params:rtp-hdrext:toffset";
const char* RtpExtension::kAbsSendTime =
    "http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time";
const char* RtpExtension::kVideoRotation = "urn:3gpp:video-orientation";
const char* RtpExtension::kAudioLevel =
    "urn:ietf:params:rtp-hdrext:ssrc-audio-level";
const char* RtpExtension::kSvcLayer = "urn:vexa:video-svc-layer";

std::string FecConfig::ToString() const {
  std::stringstream ss;
  ss << "{ulpfec_payload_type: " << ulpfec_payload_type
     << ", red_payload_type: " << red_payload_type << "}";
  return ss.str();
}

std::string RtpExtension::ToString() const {
  std::stringstream ss;
  ss << "{name: " << name << ", id: " << id << "}";
  return ss.str();
}

bool RtpExtension::IsSupported(const std::string& name) {
  return name == kTOffset || name == kAbsSendTime || name == kVideoRotation ||
         name == kSvcLayer;
}

VideoStream::VideoStream()
    : width(0),
      height(0),
      max_framerate(-1),
      min_bitrate_bps(-1),
      target_bitrate_bps(-1),
      max_bitrate_bps(-1),
      max_qp(-1) {}

VideoStream::~VideoStream() = default;

std::string VideoStream::ToString() const {
  std::stringstream ss;
  ss << "{width: " << width << ", height: " << height
     << ", max_framerate: " << max_framerate
     << ", min_bitrate_bps:" << min_bitrate_bps
     << ", target_bitrate_bps:" << target_bitrate_bps
     << ", max_bitrate_bps:" << max_bitrate_bps << ", max_qp: " << max_qp
     << ", temporal_layer_thresholds_bps: [";
  for (size_t i = 0; i < temporal_layer_thresholds_bps.size(); ++i) {
    if (i > 0)
      ss << ", ";
    ss << temporal_layer_thresholds_bps[i];
  }
  ss << "]}";
  return ss.str();
}

VideoEncoderConfig::VideoEncoderConfig()
    : content_type(ContentType::kRealtimeVideo),
      encoder_specific_settings(nullptr),
      min_transmit_bitrate_bps(0) {}

VideoEncoderConfig::~VideoEncoderConfig() = default;

std::string VideoEncoderConfig::ToString() const {
  std::stringstream ss;
  ss << "{streams: [";
  for (size_t i = 0; i < streams.size(); ++i) {
    if (i > 0)
      ss << ", ";
    ss << streams[i].ToString();
  }
  ss << "]";
  ss << ", content_type: ";
  switch (content_type) {
    case ContentType::kRealtimeVideo:
      ss << "kRealtimeVideo";
      break;
    case ContentType::kScreenshare:
      ss << "kScreenshare";
      break;
  }
  ss << ", encoder_specific_settings: ";
  if (encoder_specific_settings)
    ss << "(ptr)";
  else
    ss << "NULL";
  ss << ", min_transmit_bitrate_bps: " << min_transmit_bitrate_bps << "}";
  return ss.str();
}

}  // namespace webrtc
