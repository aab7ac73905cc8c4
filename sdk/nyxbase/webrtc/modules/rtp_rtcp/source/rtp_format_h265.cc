#include "webrtc/modules/rtp_rtcp/source/rtp_format_h265.h"

#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/rtp_rtcp/source/h265_sps_parser.h"

namespace webrtc {

namespace {

const size_t kNalHeaderSize = 2;
const size_t kFuHeaderSize = 3;  // payload header and FU header
const size_t kLengthFieldSize = 2;
const size_t kApHeaderSize = kNalHeaderSize + kLengthFieldSize;

// Byte 0 of the NAL header: F (bit 7), type (bits 6-1), layer id high bit.
const uint8_t kFAndLayerMask = 0x81;
const uint8_t kSBit = 0x80;
const uint8_t kEBit = 0x40;
const uint8_t kFuTypeMask = 0x3F;

uint8_t NaluType(uint8_t header0) {
  return (header0 >> 1) & 0x3F;
}

bool IsKeyType(uint8_t type) {
  return type == kH265IdrWRadl || type == kH265IdrNLp || type == kH265Vps ||
         type == kH265Sps || type == kH265Pps;
}

// Checks every unit of an aggregation packet against the bytes left (each
// must hold at least its header) and reads the picture size from any SPS
// among them.
bool WalkAggregation(const uint8_t* data, size_t length, RtpVideoHeader* h) {
  size_t pos = kNalHeaderSize;
  bool any = false;
  while (pos < length) {
    if (length - pos < kLengthFieldSize + kNalHeaderSize)
      return false;
    const size_t size = (data[pos] << 8) | data[pos + 1];
    if (size < kNalHeaderSize || size > length - pos - kLengthFieldSize)
      return false;
    const uint8_t* nalu = data + pos + kLengthFieldSize;
    if (NaluType(nalu[0]) == kH265Sps && h->width == 0) {
      H265SpsParser sps(nalu + kNalHeaderSize, size - kNalHeaderSize);
      if (sps.Parse()) {
        h->width = sps.width();
        h->height = sps.height();
      }
    }
    any = true;
    pos += kLengthFieldSize + size;
  }
  return any;
}

}  // namespace

RtpPacketizerH265::RtpPacketizerH265(FrameType frame_type,
                                     size_t max_payload_len)
    : payload_data_(nullptr),
      payload_size_(0),
      max_payload_len_(max_payload_len),
      frame_type_(frame_type),
      next_packet_(0) {}

RtpPacketizerH265::~RtpPacketizerH265() {}

void RtpPacketizerH265::SetPayloadData(
    const uint8_t* payload_data,
    size_t payload_size,
    const RTPFragmentationHeader* fragmentation) {
  payload_data_ = payload_data;
  payload_size_ = payload_size;
  packets_.clear();
  next_packet_ = 0;
  if (!fragmentation) {
    LOG(LS_ERROR) << "H.265 frame without fragmentation header.";
    fragmentation_.fragmentationVectorSize = 0;
    return;
  }
  fragmentation_.CopyFrom(*fragmentation);
  GeneratePackets();
}

void RtpPacketizerH265::GeneratePackets() {
  const size_t count = fragmentation_.fragmentationVectorSize;
  // A unit must hold its 2-byte header and lie within the frame.
  for (size_t i = 0; i < count; ++i) {
    const size_t offset = fragmentation_.fragmentationOffset[i];
    const size_t length = fragmentation_.fragmentationLength[i];
    if (length < kNalHeaderSize || offset > payload_size_ ||
        length > payload_size_ - offset) {
      LOG(LS_ERROR) << "H.265 NAL unit " << i
                    << " is shorter than its header or outside the frame.";
      fragmentation_.fragmentationLength[i] = 0;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const size_t length = fragmentation_.fragmentationLength[i];
    if (length == 0)
      continue;
    if (length > max_payload_len_)
      PacketizeFu(fragmentation_.fragmentationOffset[i], length);
    else
      i = PacketizeAp(i);
  }
}

void RtpPacketizerH265::PacketizeFu(size_t offset, size_t length) {
  if (max_payload_len_ <= kFuHeaderSize) {
    LOG(LS_ERROR) << "No room for an H.265 fragment in " << max_payload_len_
                  << " bytes.";
    return;
  }
  const uint8_t h0 = payload_data_[offset];
  const uint8_t h1 = payload_data_[offset + 1];
  const size_t body = length - kNalHeaderSize;
  const size_t room = max_payload_len_ - kFuHeaderSize;
  const size_t fragments = (body + room - 1) / room;
  const size_t fragment_size = (body + fragments - 1) / fragments;
  packets_.push_back(Packet{offset + kNalHeaderSize, body, true, false, false,
                            {h0, h1}, fragment_size});
}

size_t RtpPacketizerH265::PacketizeAp(size_t index) {
  const size_t count = fragmentation_.fragmentationVectorSize;
  size_t budget = max_payload_len_;
  size_t taken = 0;
  size_t last = index;
  for (size_t i = index; i < count; ++i) {
    const size_t length = fragmentation_.fragmentationLength[i];
    if (length == 0)
      continue;
    // The second unit brings the payload header and both size fields.
    size_t cost = length;
    if (taken == 1)
      cost += kNalHeaderSize + 2 * kLengthFieldSize;
    else if (taken > 1)
      cost += kLengthFieldSize;
    if (cost > budget)
      break;
    budget -= cost;
    const size_t offset = fragmentation_.fragmentationOffset[i];
    packets_.push_back(Packet{offset, length, taken == 0, false, true,
                              {payload_data_[offset], payload_data_[offset + 1]},
                              0});
    ++taken;
    last = i;
  }
  packets_.back().last_fragment = true;
  return last;
}

bool RtpPacketizerH265::NextPacket(uint8_t* buffer,
                                   size_t* bytes_to_send,
                                   bool* last_packet) {
  *bytes_to_send = 0;
  if (next_packet_ == packets_.size()) {
    *last_packet = true;
    return false;
  }
  const Packet& packet = packets_[next_packet_];
  if (packet.first_fragment && packet.last_fragment) {
    memcpy(buffer, payload_data_ + packet.offset, packet.size);
    *bytes_to_send = packet.size;
    ++next_packet_;
  } else if (packet.aggregated) {
    NextAggregatePacket(buffer, bytes_to_send);
  } else {
    NextFragmentPacket(buffer, bytes_to_send);
  }
  *last_packet = next_packet_ == packets_.size();
  return true;
}

void RtpPacketizerH265::NextAggregatePacket(uint8_t* buffer,
                                            size_t* bytes_to_send) {
  const Packet& front = packets_[next_packet_];
  buffer[0] = (front.header[0] & kFAndLayerMask) | (kH265Ap << 1);
  buffer[1] = front.header[1];
  size_t index = kNalHeaderSize;
  bool last = false;
  while (!last && next_packet_ < packets_.size()) {
    const Packet& packet = packets_[next_packet_];
    buffer[index] = static_cast<uint8_t>(packet.size >> 8);
    buffer[index + 1] = static_cast<uint8_t>(packet.size);
    memcpy(buffer + index + kLengthFieldSize, payload_data_ + packet.offset,
           packet.size);
    index += kLengthFieldSize + packet.size;
    last = packet.last_fragment;
    ++next_packet_;
  }
  *bytes_to_send = index;
}

void RtpPacketizerH265::NextFragmentPacket(uint8_t* buffer,
                                           size_t* bytes_to_send) {
  Packet& packet = packets_[next_packet_];
  const size_t size =
      packet.size < packet.fragment_size ? packet.size : packet.fragment_size;
  const bool last = size == packet.size;
  buffer[0] = (packet.header[0] & kFAndLayerMask) | (kH265Fu << 1);
  buffer[1] = packet.header[1];
  buffer[2] = (packet.first_fragment ? kSBit : 0) | (last ? kEBit : 0) |
              NaluType(packet.header[0]);
  memcpy(buffer + kFuHeaderSize, payload_data_ + packet.offset, size);
  *bytes_to_send = kFuHeaderSize + size;
  packet.first_fragment = false;
  packet.offset += size;
  packet.size -= size;
  if (last)
    ++next_packet_;
}

ProtectionType RtpPacketizerH265::GetProtectionType() {
  return frame_type_ == kVideoFrameKey ? kProtectedPacket : kUnprotectedPacket;
}

StorageType RtpPacketizerH265::GetStorageType(
    uint32_t /*retransmission_settings*/) {
  return kAllowRetransmission;
}

std::string RtpPacketizerH265::ToString() {
  return "RtpPacketizerH265";
}

bool RtpDepacketizerH265::ParseInto(ParsedPayload* parsed_payload,
                                    RtpVideoHeader* video,
                                    const uint8_t* payload_data,
                                    size_t payload_data_length) {
  if (payload_data_length == 0) {
    LOG(LS_ERROR) << "Empty payload.";
    return false;
  }
  RtpVideoHeader* h = video;
  h->width = 0;
  h->height = 0;
  h->codec = kRtpVideoH265;

  if (NaluType(payload_data[0]) == kH265Fu) {
    if (payload_data_length < kFuHeaderSize) {
      LOG(LS_ERROR) << "FU-A NAL units truncated.";
      return false;
    }
    const uint8_t fu_header = payload_data[2];
    const uint8_t fu_type = fu_header & kFuTypeMask;
    const bool first = (fu_header & kSBit) != 0;
    if (first) {
      // The jitter buffer reassembles the NAL unit from here: rebuild the
      // unit's own 2-byte header in front of its body.
      uint8_t* data = const_cast<uint8_t*>(payload_data);
      const uint8_t old1 = payload_data[1];
      data[1] = (payload_data[0] & kFAndLayerMask) | (fu_type << 1);
      data[2] = old1;
      parsed_payload->payload = payload_data + 1;
      parsed_payload->payload_length = payload_data_length - 1;
    } else {
      parsed_payload->payload = payload_data + kFuHeaderSize;
      parsed_payload->payload_length = payload_data_length - kFuHeaderSize;
    }
    parsed_payload->frame_type =
        (fu_type == kH265IdrWRadl || fu_type == kH265IdrNLp) ? kVideoFrameKey
                                                             : kVideoFrameDelta;
    h->isFirstPacket = first;
    h->lastPacketOfNalu = (fu_header & kEBit) != 0;
    h->codecHeader.H264.nalu_type = fu_type;
    h->codecHeader.H264.packetization_type = kH264FuA;
    return true;
  }

  uint8_t type = NaluType(payload_data[0]);
  if (type == kH265Ap) {
    // Payload header, size field and the first unit's header: 6 bytes.
    if (payload_data_length <= kApHeaderSize + kNalHeaderSize ||
        !WalkAggregation(payload_data, payload_data_length, h)) {
      h->width = 0;
      h->height = 0;
      LOG(LS_ERROR) << "NalAPs header truncated.";
      return false;
    }
    h->codecHeader.H264.packetization_type = kH264StapA;
    // The packet is classified by its first unit.
    type = NaluType(payload_data[kApHeaderSize]);
  } else {
    if (payload_data_length <= kNalHeaderSize) {
      LOG(LS_ERROR) << "Single NAL unit truncated.";
      return false;
    }
    h->codecHeader.H264.packetization_type = kH264SingleNalu;
    if (type == kH265Sps) {
      H265SpsParser sps(payload_data + kNalHeaderSize,
                        payload_data_length - kNalHeaderSize);
      if (sps.Parse()) {
        h->width = sps.width();
        h->height = sps.height();
      }
    }
  }
  parsed_payload->payload = payload_data;
  parsed_payload->payload_length = payload_data_length;
  h->isFirstPacket = true;
  h->lastPacketOfNalu = true;
  h->codecHeader.H264.nalu_type = type;
  parsed_payload->frame_type =
      IsKeyType(type) ? kVideoFrameKey : kVideoFrameDelta;
  return true;
}

}  // namespace webrtc
