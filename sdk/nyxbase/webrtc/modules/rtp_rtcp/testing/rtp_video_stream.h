#pragma once

// Turns a clip's frames into RTP packets with our packetizers, and RTP
// packets from any sender back into a bitstream with our depacketizers.
//
//   std::vector<Payload> rtp = PacketizeClip(kRtpVideoH264, reader.units());
//   RtpStreamAssembler assembler(kRtpVideoH264);
//   for (const Payload& p : rtp) assembler.AddPacket(p.data(), p.size());
//   EXPECT_EQ(reader.AllNalUnits(), SplitAnnexB(assembler.stream()));

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format.h"
#include "webrtc/modules/rtp_rtcp/testing/access_unit_reader.h"
#include "webrtc/modules/rtp_rtcp/testing/payload_assembler.h"

namespace webrtc {
namespace testing {

const uint8_t kVideoPayloadType = 96;
const uint32_t kVideoSsrc = 0x12345678;

// RTP packets of every frame: 90 kHz timestamps at |fps|, the marker on
// each frame's last packet, |max_payload| bytes of payload at most.
inline std::vector<Payload> PacketizeClip(RtpVideoCodecTypes codec,
                                          const std::vector<AccessUnit>& units,
                                          size_t max_payload = 1200,
                                          int fps = 25) {
  std::vector<Payload> packets;
  uint16_t seq = 1000;
  std::vector<uint8_t> buffer(12 + max_payload);
  for (size_t i = 0; i < units.size(); ++i) {
    const AccessUnit& au = units[i];
    RtpVideoTypeHeader header;
    header.VP8.InitRtpVideoHeaderVp8();
    header.VP8.pictureId = static_cast<int16_t>(i & 0x7FFF);
    std::unique_ptr<RtpPacketizer> packetizer(RtpPacketizer::Create(
        codec, max_payload, &header,
        au.key ? kVideoFrameKey : kVideoFrameDelta));
    std::unique_ptr<RTPFragmentationHeader> f = au.Fragmentation();
    packetizer->SetPayloadData(au.data.data(), au.data.size(),
                               au.nalu_offsets.empty() ? nullptr : f.get());
    const uint32_t ts = static_cast<uint32_t>(i * 90000 / fps);
    bool last = false;
    while (!last) {
      size_t bytes = 0;
      if (!packetizer->NextPacket(buffer.data() + 12, &bytes, &last))
        break;
      buffer[0] = 0x80;
      buffer[1] = static_cast<uint8_t>((last ? 0x80 : 0) | kVideoPayloadType);
      buffer[2] = static_cast<uint8_t>(seq >> 8);
      buffer[3] = static_cast<uint8_t>(seq);
      for (int k = 0; k < 4; ++k) {
        buffer[4 + k] = static_cast<uint8_t>(ts >> (24 - 8 * k));
        buffer[8 + k] = static_cast<uint8_t>(kVideoSsrc >> (24 - 8 * k));
      }
      packets.emplace_back(buffer.begin(), buffer.begin() + 12 + bytes);
      ++seq;
    }
  }
  return packets;
}

// Reassembles what arrives: the whole bitstream (Annex B for H.264 and
// H.265) and, frame by frame at each marker, the frames.
class RtpStreamAssembler {
 public:
  explicit RtpStreamAssembler(RtpVideoCodecTypes codec)
      : parser_(RtpHeaderParser::Create()), payloads_(codec) {}

  // False for a packet that is not RTP or that the depacketizer refuses.
  bool AddPacket(const uint8_t* data, size_t size) {
    RTPHeader header;
    if (!parser_->Parse(data, size, &header))
      return false;
    const size_t header_length = static_cast<size_t>(header.headerLength);
    const size_t padding = static_cast<size_t>(header.paddingLength);
    if (header_length + padding > size)
      return false;
    if (packets_ > 0 && header.sequenceNumber != uint16_t(last_seq_ + 1))
      ++gaps_;
    last_seq_ = header.sequenceNumber;
    ++packets_;
    const size_t before = payloads_.stream().size();
    if (!payloads_.Add(data + header_length, size - header_length - padding))
      return false;
    current_.insert(current_.end(), payloads_.stream().begin() + before,
                    payloads_.stream().end());
    if (header.markerBit) {
      frames_.push_back(current_);
      current_.clear();
    }
    return true;
  }

  const std::vector<uint8_t>& stream() const { return payloads_.stream(); }
  const std::vector<Payload>& frames() const { return frames_; }
  int packets() const { return packets_; }
  int gaps() const { return gaps_; }
  const PayloadAssembler& payloads() const { return payloads_; }

 private:
  std::unique_ptr<RtpHeaderParser> parser_;
  PayloadAssembler payloads_;
  std::vector<uint8_t> current_;
  std::vector<Payload> frames_;
  int packets_ = 0;
  int gaps_ = 0;
  uint16_t last_seq_ = 0;
};

}  // namespace testing
}  // namespace webrtc
