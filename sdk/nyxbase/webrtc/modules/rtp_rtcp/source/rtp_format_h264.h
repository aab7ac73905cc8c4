#pragma once

// H.264 over RTP in packetization mode 1: single NAL unit packets, STAP-A
// aggregation of small NAL units and FU-A fragments of large ones.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"

namespace webrtc {

// NAL unit types this format looks at.
enum H264NaluType : uint8_t {
  kH264Idr = 5,
  kH264Sps = 7,
  kH264Pps = 8,
  kH264NaluStapA = 24,
  kH264NaluFuA = 28,
};

class RtpPacketizerH264 : public RtpPacketizer {
 public:
  RtpPacketizerH264(FrameType frame_type, size_t max_payload_len);
  ~RtpPacketizerH264() override;

  // |fragmentation| is required: one entry per NAL unit, the offset of its
  // header byte and its length without start code.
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
    uint8_t header;  // the NAL unit's header byte
    size_t fragment_size;
  };

  void GeneratePackets();
  void PacketizeFuA(size_t offset, size_t length);
  // Plans NAL units from |index| on into one aggregate; answers the index of
  // the last one taken.
  size_t PacketizeStapA(size_t index);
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

  RTC_DISALLOW_COPY_AND_ASSIGN(RtpPacketizerH264);
};

class RtpDepacketizerH264 : public RtpDepacketizer {
 public:
  ~RtpDepacketizerH264() override {}

  bool ParseInto(ParsedPayload* parsed_payload, RtpVideoHeader* video,
                 const uint8_t* payload_data,
                 size_t payload_data_length) override;
};

}  // namespace webrtc
