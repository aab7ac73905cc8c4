#pragma once

#include <stdint.h>

#include "webrtc/modules/audio_coding/neteq/neteq_packet.h"

namespace webrtc {

class DecoderRegistry;

// Converts RTP timestamps to the internal sample clock for codecs whose RTP
// clock differs from their sample rate (G.722 2/1, 48 kHz comfort noise and
// iSAC-fb 2/3), and back for the playout timestamp.
class RtpTimestampScaler {
 public:
  explicit RtpTimestampScaler(const DecoderRegistry* registry)
      : registry_(registry) {}
  virtual ~RtpTimestampScaler() {}

  virtual void Reset() { first_packet_received_ = false; }
  virtual uint32_t ToInternal(uint32_t external_timestamp, uint8_t payload_type);
  virtual void ToInternal(NetEqPacketList* packets);
  virtual void ToInternal(NetEqPacket* packet);
  virtual uint32_t ToExternal(uint32_t internal_timestamp) const;

 private:
  bool first_packet_received_ = false;
  int numerator_ = 1;
  int denominator_ = 1;
  uint32_t external_ref_ = 0;
  uint32_t internal_ref_ = 0;
  const DecoderRegistry* registry_;

  RtpTimestampScaler(const RtpTimestampScaler&) = delete;
  RtpTimestampScaler& operator=(const RtpTimestampScaler&) = delete;
};

}  // namespace webrtc
