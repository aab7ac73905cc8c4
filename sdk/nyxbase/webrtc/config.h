#pragma once

// Plain configuration records of the call API: FEC payload types, RTP
// header extensions, the per-layer stream settings and the encoder
// configuration of a send stream, each with the text form the streams log.

#include <stddef.h>

#include <string>
#include <vector>

namespace webrtc {

struct FecConfig {
  FecConfig()
      : ulpfec_payload_type(-1),
        red_payload_type(-1),
        red_rtx_payload_type(-1) {}
  // The text shows the first two payload types only.
  std::string ToString() const;

  // -1: none.
  int ulpfec_payload_type;
  // -1: none, which turns FEC off.
  int red_payload_type;
  // RTX payload type of RED packets; -1 when unused.
  int red_rtx_payload_type;
};

struct RtpExtension {
  RtpExtension(const std::string& name, int id) : name(name), id(id) {}
  std::string ToString() const;
  // Whether video streams take the extension: transmission time offset,
  // absolute send time, video orientation and the svc layer. The name is
  // compared exactly.
  static bool IsSupported(const std::string& name);

  static const char* kTOffset;
  static const char* kAbsSendTime;
  static const char* kVideoRotation;
  static const char* kAudioLevel;
  static const char* kSvcLayer;

  std::string name;
  int id;
};

// One simulcast layer.
struct VideoStream {
  VideoStream();
  ~VideoStream();
  std::string ToString() const;

  size_t width;
  size_t height;
  int max_framerate;
  int min_bitrate_bps;
  int target_bitrate_bps;
  int max_bitrate_bps;
  int max_qp;
  // The layer has one temporal layer more than this list has entries.
  std::vector<int> temporal_layer_thresholds_bps;
};

struct VideoEncoderConfig {
  enum class ContentType {
    kRealtimeVideo = 0,
    kScreenshare = 1,
  };

  VideoEncoderConfig();
  ~VideoEncoderConfig();
  std::string ToString() const;

  std::vector<VideoStream> streams;
  ContentType content_type;
  // A codec-specific block of the codec settings record (VP8, VP9 or
  // H.264); null stands for the codec's default settings. Not owned.
  void* encoder_specific_settings;
  int min_transmit_bitrate_bps;
};

}  // namespace webrtc
