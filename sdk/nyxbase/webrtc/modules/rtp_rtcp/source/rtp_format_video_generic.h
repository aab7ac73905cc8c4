#pragma once

// Any other video codec (and raw I420) behind a one-byte header: bit 0 key
// frame, bit 1 first packet of the frame. A frame is cut into packets of
// equal size.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"

namespace webrtc {

namespace RtpFormatVideoGeneric {
const uint8_t kKeyFrameBit = 0x01;
const uint8_t kFirstPacketBit = 0x02;
}  // namespace RtpFormatVideoGeneric

class RtpPacketizerGeneric : public RtpPacketizer {
 public:
  RtpPacketizerGeneric(FrameType frame_type, size_t max_payload_len);
  ~RtpPacketizerGeneric() override;

  void SetPayloadData(const uint8_t* payload_data,
                      size_t payload_size,
                      const RTPFragmentationHeader* fragmentation) override;
  bool NextPacket(uint8_t* buffer,
                  size_t* bytes_to_send,
                  bool* last_packet) override;
  ProtectionType GetProtectionType() override;
  StorageType GetStorageType(uint32_t retransmission_settings) override;
  std::string ToString() override;

 private:
  const uint8_t* payload_data_;
  size_t payload_size_;
  // Room for media after the header byte.
  const size_t max_payload_len_;
  const FrameType frame_type_;
  size_t payload_length_;
  uint8_t generic_header_;

  RTC_DISALLOW_COPY_AND_ASSIGN(RtpPacketizerGeneric);
};

class RtpDepacketizerGeneric : public RtpDepacketizer {
 public:
  ~RtpDepacketizerGeneric() override {}

  bool ParseInto(ParsedPayload* parsed_payload, RtpVideoHeader* video,
                 const uint8_t* payload_data,
                 size_t payload_data_length) override;
};

}  // namespace webrtc
