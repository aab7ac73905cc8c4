#pragma once

// The boundary between the video codecs and RTP: a packetizer cuts one
// encoded frame into RTP payloads, a depacketizer reads one payload back.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "webrtc/common_types.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"

namespace webrtc {

// Whether a packet joins the FEC group.
enum ProtectionType {
  kUnprotectedPacket = 0,
  kProtectedPacket = 1,
};

// Bits of the video sender's retransmission settings.
enum RetransmissionMode {
  kRetransmitOff = 0x0,
  kRetransmitFECPackets = 0x1,
  kRetransmitBaseLayer = 0x2,
  kRetransmitHigherLayers = 0x4,
  kRetransmitAllPackets = 0xFF,
};

// A depacketized payload. |payload| points into the packet given to Parse.
struct ParsedPayload {
  ParsedPayload();

  const uint8_t* payload;
  size_t payload_length;
  FrameType frame_type;
  RtpVideoHeader type;
};

class RtpPacketizer {
 public:
  // A new packetizer for |type|, owned by the caller, or null for a type
  // without one. |rtp_type_header| is read by VP8 only and may be null
  // otherwise.
  static RtpPacketizer* Create(RtpVideoCodecTypes type,
                               size_t max_payload_len,
                               const RtpVideoTypeHeader* rtp_type_header,
                               FrameType frame_type);

  virtual ~RtpPacketizer() {}

  // |payload_data| must stay valid until the last packet has been taken.
  virtual void SetPayloadData(const uint8_t* payload_data,
                              size_t payload_size,
                              const RTPFragmentationHeader* fragmentation) = 0;

  // Writes the next payload into |buffer| (room for the maximum payload
  // length). False when nothing is left (0 bytes, |last_packet| true).
  virtual bool NextPacket(uint8_t* buffer,
                          size_t* bytes_to_send,
                          bool* last_packet) = 0;

  virtual ProtectionType GetProtectionType() = 0;

  // |retransmission_settings| is a mask of RetransmissionMode bits.
  virtual StorageType GetStorageType(uint32_t retransmission_settings) = 0;

  virtual std::string ToString() = 0;
};

class RtpDepacketizer {
 public:
  // A new depacketizer for |type|, owned by the caller, or null.
  static RtpDepacketizer* Create(RtpVideoCodecTypes type);

  virtual ~RtpDepacketizer() {}

  // Fills |parsed_payload| from one RTP payload. Some formats rewrite bytes
  // of |payload_data| in place (the rebuilt NAL header of a first fragment).
  virtual bool Parse(ParsedPayload* parsed_payload,
                     const uint8_t* payload_data,
                     size_t payload_data_length) {
    return ParseInto(parsed_payload, &parsed_payload->type, payload_data,
                     payload_data_length);
  }

  // The same, with the video header written to |video| (zero-filled by the
  // caller, as a new ParsedPayload's is) in place of |parsed_payload|'s:
  // the receive path has the header parsed straight into the one it hands
  // on, instead of copying it right after the depacketizer wrote it, a copy
  // that waits for those narrow stores to reach the cache.
  virtual bool ParseInto(ParsedPayload* parsed_payload, RtpVideoHeader* video,
                         const uint8_t* payload_data,
                         size_t payload_data_length) = 0;
};

}  // namespace webrtc
