/*
 * Chooses the packetizer or depacketizer for an RTP video codec type. Both factories switch on the
 * type, return a new object and fall through to null for a type without a case, so a caller has to
 * test the result. A ParsedPayload starts with no payload and a zeroed video header for a
 * depacketizer to fill.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"

#include <string.h>

#include "webrtc/modules/rtp_rtcp/source/rtp_format_h264.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_h265.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_video_generic.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_vp8.h"

namespace webrtc {

ParsedPayload::ParsedPayload()
    : payload(nullptr), payload_length(0), frame_type(kEmptyFrame) {
  // A parser may leave fields alone, as the H.264 one does with nalu_type for a STAP-A of plain
  // slices, so what it skips must already read as zero.
  memset(&type, 0, sizeof(type));
}

RtpPacketizer* RtpPacketizer::Create(RtpVideoCodecTypes type,
                                     size_t max_payload_len,
                                     const RtpVideoTypeHeader* rtp_type_header,
                                     FrameType frame_type) {
  switch (type) {
    case kRtpVideoGeneric:
      return new RtpPacketizerGeneric(frame_type, max_payload_len);
    case kRtpVideoVp8: {
      RtpVideoHeaderVp8 vp8;
      // Without a type header VP8 still gets a packetizer, built from the header's own initial
      // values.
      if (rtp_type_header)
        vp8 = rtp_type_header->VP8;
      else
        vp8.InitRtpVideoHeaderVp8();
      return new RtpPacketizerVp8(vp8, max_payload_len);
    }
    case kRtpVideoH264:
      return new RtpPacketizerH264(frame_type, max_payload_len);
    case kRtpVideoH265:
      return new RtpPacketizerH265(frame_type, max_payload_len);
    default:
      return nullptr;
  }
}

RtpDepacketizer* RtpDepacketizer::Create(RtpVideoCodecTypes type) {
  switch (type) {
    case kRtpVideoGeneric:
      return new RtpDepacketizerGeneric();
    case kRtpVideoVp8:
      return new RtpDepacketizerVp8();
    case kRtpVideoH264:
      return new RtpDepacketizerH264();
    case kRtpVideoH265:
      return new RtpDepacketizerH265();
    default:
      return nullptr;
  }
}

}  // namespace webrtc
