#pragma once

// A negotiated video codec as the video channel hands it to its streams:
// the codec with the FEC payload types and its RTX payload type.

#include "talk/media/base/codec.h"
#include "webrtc/config.h"

namespace cricket {

struct VideoCodecSettings {
  VideoCodecSettings() : rtx_payload_type(-1) {}
  bool operator==(const VideoCodecSettings& o) const {
    return codec == o.codec &&
           fec.ulpfec_payload_type == o.fec.ulpfec_payload_type &&
           fec.red_payload_type == o.fec.red_payload_type &&
           fec.red_rtx_payload_type == o.fec.red_rtx_payload_type &&
           rtx_payload_type == o.rtx_payload_type;
  }
  bool operator!=(const VideoCodecSettings& o) const { return !(*this == o); }

  VideoCodec codec;
  webrtc::FecConfig fec;
  int rtx_payload_type;
};

}  // namespace cricket
