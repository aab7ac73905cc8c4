#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"

namespace webrtc {

// The face of the RTP sender that its audio and video payload senders call
// back into: header building, sequence numbers, sizes and handing built
// packets on for sending.
class RtpSenderInterface {
 public:
  virtual ~RtpSenderInterface() {}

  virtual uint32_t SSRC() const = 0;
  // RTP timestamp of the last built packet.
  virtual uint32_t Timestamp() const = 0;

  // Write the RTP header (with the extensions registered for sending) into
  // |data_buffer|; answer its length, negative on failure.
  virtual int32_t BuildRtpHeaderWithLayers(uint8_t* data_buffer,
                                           int8_t payload_type,
                                           bool marker_bit,
                                           uint32_t capture_timestamp,
                                           int64_t capture_time_ms,
                                           bool has_temporal,
                                           uint8_t temporal_id,
                                           bool has_spatial,
                                           uint8_t spatial_id) = 0;
  virtual int32_t BuildRtpHeader(uint8_t* data_buffer, int8_t payload_type,
                                 bool marker_bit, uint32_t capture_timestamp,
                                 int64_t capture_time_ms,
                                 bool timestamp_provided) = 0;

  virtual size_t RtpHeaderLength() const = 0;
  // Reserves |packets_to_send| numbers; answers the first.
  virtual uint16_t AllocateSequenceNumbers(uint16_t packets_to_send) = 0;
  virtual uint16_t SequenceNumber() const = 0;
  virtual size_t MaxPayloadLength() const = 0;
  virtual size_t MaxDataPayloadLength() const = 0;
  virtual size_t PacketOverhead() const = 0;
  virtual uint16_t ActualSendBitrateKbit() const = 0;

  // Hands a built packet on: stored as |storage| says, then paced with
  // |priority| (0 most urgent) or sent. 0 or -1.
  virtual int32_t SendMediaPacket(uint8_t* buffer, size_t payload_length,
                                  size_t rtp_header_length,
                                  int64_t capture_time_ms, StorageType storage,
                                  int priority) = 0;

  // Rewrites the video-orientation element of a built packet in place with
  // |rotation| (the orientation byte, 0..3).
  virtual bool RewriteVideoRotation(uint8_t* packet, size_t length,
                                    const RTPHeader& rtp_header,
                                    uint8_t rotation) = 0;
  virtual bool IsRtpHeaderExtensionRegistered(RTPExtensionType type) = 0;
  virtual CvoMode ActivateCvoExtension() = 0;
};

}  // namespace webrtc
