#pragma once

// VP8 over RTP: each payload starts with the VP8 payload descriptor
// (partition id, start bit and the optional picture id, TL0 index, temporal
// index and key index). Partitions are cut into nearly equal pieces, and
// pieces of several partitions may share a packet.

#include <stddef.h>
#include <stdint.h>

#include <queue>
#include <string>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"

namespace webrtc {

class RtpPacketizerVp8 : public RtpPacketizer {
 public:
  RtpPacketizerVp8(const RtpVideoHeaderVp8& hdr_info, size_t max_payload_len);
  ~RtpPacketizerVp8() override;

  // Without |fragmentation| the frame is one partition.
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
  struct Packet {
    size_t start_pos;
    size_t size;
    size_t first_partition_ix;
    bool first_fragment;  // starts at a partition's first byte
  };

  bool GeneratePackets();
  // Bytes of the descriptor beyond its first byte.
  size_t PayloadDescriptorExtraLength() const;
  size_t PictureIdLength() const;
  bool XFieldPresent() const;
  bool TIDFieldPresent() const;
  bool KeyIdxFieldPresent() const;
  bool TL0PicIdxFieldPresent() const;
  // Writes the descriptor; answers its length.
  size_t WriteDescriptor(const Packet& packet, uint8_t* buffer) const;

  const uint8_t* payload_data_;
  size_t payload_size_;
  std::vector<size_t> partition_lengths_;
  const RtpVideoHeaderVp8 hdr_info_;
  const size_t max_payload_len_;
  bool packets_calculated_;
  bool planning_failed_;
  std::queue<Packet> packets_;

  RTC_DISALLOW_COPY_AND_ASSIGN(RtpPacketizerVp8);
};

class RtpDepacketizerVp8 : public RtpDepacketizer {
 public:
  ~RtpDepacketizerVp8() override {}

  bool ParseInto(ParsedPayload* parsed_payload, RtpVideoHeader* video,
                 const uint8_t* payload_data,
                 size_t payload_data_length) override;
};

}  // namespace webrtc
