#pragma once

// One received video payload with what the jitter buffer needs to know of
// it.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receive_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"

namespace webrtc {

// Where a packet lies in its NAL unit (VP8 partitions alike).
enum VCMNaluCompleteness {
  kNaluUnset = 0,
  kNaluComplete = 1,    // first and last packet of the unit
  kNaluStart = 2,       // first packet, more follow
  kNaluIncomplete = 3,  // neither first nor last
  kNaluEnd = 4,         // last packet
};

class VCMRtpPacket {
 public:
  VCMRtpPacket();
  // |data| must outlive the insert of the packet into a frame.
  VCMRtpPacket(const uint8_t* data, size_t size, const WebRtcRTPHeader& rtp);

  uint8_t payloadType;
  uint32_t timestamp;
  int64_t ntp_time_ms_;
  uint16_t seqNum;
  // The payload; once inserted, the packet's bytes inside the frame buffer
  // (null when they were removed).
  const uint8_t* dataPtr;
  size_t sizeBytes;
  bool markerBit;
  FrameType frameType;
  VideoCodecType codec;
  bool isFirstPacket;
  VCMNaluCompleteness completeNALU;
  bool insertStartCode;
  int width;
  int height;
  RtpVideoHeader codecSpecificHeader;

 private:
  void CopyCodecSpecifics(const RtpVideoHeader& video);
};

}  // namespace webrtc
