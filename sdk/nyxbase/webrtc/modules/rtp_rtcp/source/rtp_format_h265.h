#pragma once

// H.265 over RTP: single NAL unit packets, aggregation packets (type 48) and
// fragmentation units (type 49), without DONL fields and without PACI.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"

namespace webrtc {

// NAL unit types this format looks at.
enum H265NaluType : uint8_t {
  kH265IdrWRadl = 19,
  kH265IdrNLp = 20,
  kH265Vps = 32,
  kH265Sps = 33,
  kH265Pps = 34,
  kH265Ap = 48,
  kH265Fu = 49,
};

class RtpPacketizerH265 : public RtpPacketizer {
 public:
  RtpPacketizerH265(FrameType frame_type, size_t max_payload_len);
  ~RtpPacketizerH265() override;

  // |fragmentation| is required: one entry per NAL unit, the offset of its
  // first header byte and its length without start code.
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
  // A planned packet. A fragmented NAL unit is one entry whose fragments
  // are cut as they are taken: |offset| and |size| then cover the body not
  // yet sent, |fragment_size| is the size of each fragment.
  struct Packet {
    size_t offset;  // into the frame
    size_t size;
    bool first_fragment;
    bool last_fragment;
    bool aggregated;
    uint8_t header[2];  // the NAL unit's header
    size_t fragment_size;
  };

  void GeneratePackets();
  void PacketizeFu(size_t offset, size_t length);
  size_t PacketizeAp(size_t index);
  void NextAggregatePacket(uint8_t* buffer, size_t* bytes_to_send);
  void NextFragmentPacket(uint8_t* buffer, size_t* bytes_to_send);

  const uint8_t* payload_data_;
  size_t payload_size_;
  const size_t max_payload_len_;
  const FrameType frame_type_;
  RTPFragmentationHeader fragmentation_;
  // The planned packets; |next_packet_| is the first one not yet taken.
  std::vector<Packet> packets_;
  size_t next_packet_;

  RTC_DISALLOW_COPY_AND_ASSIGN(RtpPacketizerH265);
};

class RtpDepacketizerH265 : public RtpDepacketizer {
 public:
  ~RtpDepacketizerH265() override {}

  bool ParseInto(ParsedPayload* parsed_payload, RtpVideoHeader* video,
                 const uint8_t* payload_data,
                 size_t payload_data_length) override;
};

}  // namespace webrtc
