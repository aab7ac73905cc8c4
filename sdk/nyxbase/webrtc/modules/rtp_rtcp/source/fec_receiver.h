#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_types.h"

namespace webrtc {

class RtpPayloadSink;

// Counters of a FEC receiver.
struct FecPacketCounter {
  uint32_t num_packets = 0;            // RED packets taken
  uint32_t num_fec_packets = 0;        // FEC blocks among them
  uint32_t num_recovered_packets = 0;  // packets rebuilt and handed out
};

// The video receive path's ULPFEC stage: unwraps RED packets (RFC 2198),
// feeds media and FEC to the decoder and hands received and recovered
// media packets, whole, to the callback's OnRecoveredPacket.
class FecReceiver {
 public:
  static FecReceiver* Create(RtpPayloadSink* callback);

  virtual ~FecReceiver() {}

  // 0, or -1 for a malformed RED packet (logged and dropped).
  virtual int32_t AddReceivedRedPacket(const RTPHeader& rtp_header,
                                       const uint8_t* incoming_rtp_packet,
                                       size_t packet_length,
                                       uint8_t ulpfec_payload_type) = 0;

  // Delivers the first received media packet, decodes, and hands out every
  // recovered packet not handed out yet; -1 when the callback refused one
  // (the rest go out on the next call).
  virtual int32_t ProcessReceivedFec() = 0;

  virtual FecPacketCounter GetPacketCounter() const = 0;
};

}  // namespace webrtc
