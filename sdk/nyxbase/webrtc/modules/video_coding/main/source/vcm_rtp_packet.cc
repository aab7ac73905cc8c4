/*
 * Turns a payload and its parsed RTP header into the packet record the video receiver works on.
 * The constructor copies the header fields first and CopyCodecSpecifics then derives the codec,
 * the completeness and the start-code flag from them. The payload itself stays where it is;
 * dataPtr merely points at it.
 */
#include "webrtc/modules/video_coding/main/source/vcm_rtp_packet.h"

#include <string.h>

namespace webrtc {

VCMRtpPacket::VCMRtpPacket()
    : payloadType(0),
      timestamp(0),
      ntp_time_ms_(0),
      seqNum(0),
      dataPtr(nullptr),
      sizeBytes(0),
      markerBit(false),
      frameType(kEmptyFrame),
      codec(kVideoCodecUnknown),
      isFirstPacket(false),
      completeNALU(kNaluUnset),
      insertStartCode(false),
      width(0),
      height(0) {
  memset(&codecSpecificHeader, 0, sizeof(codecSpecificHeader));
}

VCMRtpPacket::VCMRtpPacket(const uint8_t* data,
                           size_t size,
                           const WebRtcRTPHeader& rtp)
    : payloadType(rtp.header.payloadType),
      timestamp(rtp.header.timestamp),
      ntp_time_ms_(rtp.ntp_time_ms),
      seqNum(rtp.header.sequenceNumber),
      dataPtr(data),
      sizeBytes(size),
      markerBit(rtp.header.markerBit),
      frameType(rtp.frameType),
      codec(kVideoCodecUnknown),
      isFirstPacket(rtp.type.Video.isFirstPacket),
      completeNALU(kNaluComplete),
      insertStartCode(false),
      width(rtp.type.Video.width),
      height(rtp.type.Video.height),
      codecSpecificHeader(rtp.type.Video) {
  CopyCodecSpecifics(rtp.type.Video);
}

// Reads isFirstPacket and markerBit from this object, so the initialiser list must have set them
// before the call.
void VCMRtpPacket::CopyCodecSpecifics(const RtpVideoHeader& video) {
  // Completeness is judged from the packet's own flags: the first packet of
  // a unit and the marker (the last packet of the frame).
  VCMNaluCompleteness completeness;
  if (isFirstPacket && markerBit)
    completeness = kNaluComplete;
  else if (isFirstPacket)
    completeness = kNaluStart;
  else if (markerBit)
    completeness = kNaluEnd;
  else
    completeness = kNaluIncomplete;
  // A codec without a case of its own keeps the kNaluComplete set by the constructor, so each of
  // its packets counts as a whole unit.
  switch (video.codec) {
    case kRtpVideoVp8:
      completeNALU = completeness;
      codec = kVideoCodecVP8;
      break;
    case kRtpVideoH264:
    case kRtpVideoH265:
      // The flag goes on the opening packet alone; set on a later one, it would ask for a start
      // code in the middle of a unit.
      if (isFirstPacket)
        insertStartCode = true;
      completeNALU = completeness;
      codec = video.codec == kRtpVideoH264 ? kVideoCodecH264 : kVideoCodecH265;
      break;
    default:
      codec = kVideoCodecUnknown;
      break;
  }
}

}  // namespace webrtc
