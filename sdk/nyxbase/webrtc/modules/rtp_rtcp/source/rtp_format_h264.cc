/*
 * Cuts an H.264 frame into RTP payloads and reads such payloads back. On the sending side
 * SetPayloadData checks the NAL units and plans the packets in packets_, and NextPacket then
 * carries out the plan entry by entry, moving next_packet_ on. The plan holds only offsets into
 * the frame, and the bytes are copied when a packet is taken. On the receiving side ParseInto
 * handles each payload by itself and keeps no state between calls: it sorts by the type in the
 * first byte and points the result into the packet.
 */
#include "webrtc/modules/rtp_rtcp/source/rtp_format_h264.h"

#include <string.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/rtp_rtcp/source/h264_sps_parser.h"

namespace webrtc {

namespace {

const size_t kNalHeaderSize = 1;
const size_t kFuAHeaderSize = 2;
const size_t kLengthFieldSize = 2;
// The least a STAP-A spends before its first unit: 1 header byte and a 2-byte size field, 3 bytes
// together.
const size_t kStapAHeaderSize = kNalHeaderSize + kLengthFieldSize;

// The first three masks split a NAL header byte, and with it the first byte of a STAP-A or FU-A.
// kSBit and kEBit apply to the FU header, the second byte, where the same high bits mark the first
// and last fragment.
const uint8_t kFBit = 0x80;
const uint8_t kNriMask = 0x60;
const uint8_t kTypeMask = 0x1F;
const uint8_t kSBit = 0x80;
const uint8_t kEBit = 0x40;

// Width and height from the SPS NAL unit |nalu| (header byte included).
void ReadPictureSize(const uint8_t* nalu, size_t length, RtpVideoHeader* h) {
  // A unit of just its header byte has nothing to parse. Here and when the parse fails the size
  // stays at the 0 x 0 that ParseInto set.
  if (length <= kNalHeaderSize)
    return;
  H264SpsParser sps(nalu + kNalHeaderSize, length - kNalHeaderSize);
  if (sps.Parse()) {
    h->width = sps.width();
    h->height = sps.height();
  }
}

// Walks the units of an aggregate to classify it; the payload itself stays whole, size fields
// included. nalu_type becomes the type of the first IDR, SPS or PPS, so a PPS followed by an IDR
// gives 8. With none of these, nalu_type and the frame type keep the values they came in with.
bool ParseStapA(ParsedPayload* parsed, RtpVideoHeader* h, const uint8_t* data,
                size_t length) {
  h->codecHeader.H264.packetization_type = kH264StapA;
  bool found_key_unit = false;
  size_t pos = kNalHeaderSize;
  while (pos < length) {
    // The size field and the unit it announces must lie within the packet;
    // a unit needs at least its header byte.
    if (length - pos < kLengthFieldSize + kNalHeaderSize) {
      LOG(LS_ERROR) << "StapA packet truncated.";
      return false;
    }
    const size_t size = (data[pos] << 8) | data[pos + 1];
    // The check above guarantees at least 3 bytes from pos on, so this subtraction cannot wrap. A
    // size of 0 is refused because nalu[0] is read next.
    if (size < kNalHeaderSize || size > length - pos - kLengthFieldSize) {
      LOG(LS_ERROR) << "StapA packet truncated.";
      return false;
    }
    const uint8_t* nalu = data + pos + kLengthFieldSize;
    const uint8_t type = nalu[0] & kTypeMask;
    if (type == kH264Idr || type == kH264Sps || type == kH264Pps) {
      parsed->frame_type = kVideoFrameKey;
      if (!found_key_unit) {
        h->codecHeader.H264.nalu_type = type;
        found_key_unit = true;
      }
      if (type == kH264Sps)
        ReadPictureSize(nalu, size, h);
    }
    // The size was checked against what remains, so pos can reach length but not pass it, and the
    // loop ends exactly at the end of the packet.
    pos += kLengthFieldSize + size;
  }
  return true;
}

}  // namespace

RtpPacketizerH264::RtpPacketizerH264(FrameType frame_type,
                                     size_t max_payload_len)
    : payload_data_(nullptr),
      payload_size_(0),
      max_payload_len_(max_payload_len),
      frame_type_(frame_type),
      next_packet_(0) {}

RtpPacketizerH264::~RtpPacketizerH264() {}

void RtpPacketizerH264::SetPayloadData(
    const uint8_t* payload_data,
    size_t payload_size,
    const RTPFragmentationHeader* fragmentation) {
  payload_data_ = payload_data;
  payload_size_ = payload_size;
  // Dropping the old plan lets the same packetizer take another frame, even if packets of the
  // previous one were never fetched.
  packets_.clear();
  next_packet_ = 0;
  if (!fragmentation) {
    LOG(LS_ERROR) << "H.264 frame without fragmentation header.";
    // The plan is already empty, so NextPacket reports the end at once.
    fragmentation_.fragmentationVectorSize = 0;
    return;
  }
  // A copy of our own is needed because GeneratePackets zeroes the lengths of units it rejects.
  fragmentation_.CopyFrom(*fragmentation);
  GeneratePackets();
}

void RtpPacketizerH264::GeneratePackets() {
  const size_t count = fragmentation_.fragmentationVectorSize;
  // NAL units outside the frame or empty ones are left out: an encoder
  // fault must not make us read past the buffer.
  for (size_t i = 0; i < count; ++i) {
    const size_t offset = fragmentation_.fragmentationOffset[i];
    const size_t length = fragmentation_.fragmentationLength[i];
    // The offset is tested first so that payload_size_ - offset cannot wrap; adding offset and
    // length instead could overflow.
    if (length == 0 || offset > payload_size_ ||
        length > payload_size_ - offset) {
      LOG(LS_ERROR) << "H.264 NAL unit " << i
                    << " is empty or outside the frame.";
      // Length 0 is the mark for a rejected unit, which the loop below and PacketizeStapA both
      // skip.
      fragmentation_.fragmentationLength[i] = 0;
    }
  }
  // PacketizeStapA answers the last unit it took, and ++i then goes on to the one after it. It is
  // called only for a non-empty unit that fits a packet, which it relies on.
  for (size_t i = 0; i < count; ++i) {
    const size_t length = fragmentation_.fragmentationLength[i];
    if (length == 0)
      continue;
    if (length > max_payload_len_)
      PacketizeFuA(fragmentation_.fragmentationOffset[i], length);
    else
      i = PacketizeStapA(i);
  }
}

// Plans a unit too long for one packet as fragments of nearly equal size, not full ones with a
// short rest. For 2501 bytes at a maximum of 1000, the body is 2500 and the room 998: rounding up
// gives 3 fragments, then 834 bytes for each, and the last carries 832.
void RtpPacketizerH264::PacketizeFuA(size_t offset, size_t length) {
  // With 2 bytes or fewer, room would be 0 or wrap around, and the division below would fail. The
  // unit is dropped and the others are still planned.
  if (max_payload_len_ <= kFuAHeaderSize) {
    LOG(LS_ERROR) << "No room for an FU-A fragment in " << max_payload_len_
                  << " bytes.";
    return;
  }
  const uint8_t header = payload_data_[offset];
  const size_t body = length - kNalHeaderSize;
  const size_t room = max_payload_len_ - kFuAHeaderSize;
  const size_t fragments = (body + room - 1) / room;
  const size_t fragment_size = (body + fragments - 1) / fragments;
  // last_fragment stays false for the whole life of this entry, so NextPacket cannot mistake it
  // for a single NAL unit.
  packets_.push_back(Packet{offset + kNalHeaderSize, body, true, false, false,
                            header, fragment_size});
}

size_t RtpPacketizerH264::PacketizeStapA(size_t index) {
  const size_t count = fragmentation_.fragmentationVectorSize;
  size_t budget = max_payload_len_;
  size_t taken = 0;
  size_t last = index;
  for (size_t i = index; i < count; ++i) {
    const size_t length = fragmentation_.fragmentationLength[i];
    if (length == 0)
      continue;
    // The first unit costs its bytes; once a second joins, the STAP-A
    // header and both size fields are due.
    size_t cost = length;
    // With 1000 bytes and units of 20 and 30, the first leaves 980 and the second costs 30 + 2 + 3
    // = 35, leaving 945. The packet is then 1 + 2 + 20 + 2 + 30 = 55 bytes.
    if (taken > 0)
      cost += kLengthFieldSize;
    if (taken == 1)
      cost += kStapAHeaderSize;
    // Stopping here, instead of trying smaller units further on, keeps the units in frame order.
    if (cost > budget)
      break;
    budget -= cost;
    const size_t offset = fragmentation_.fragmentationOffset[i];
    packets_.push_back(Packet{offset, length, taken == 0, false, true,
                              payload_data_[offset], 0});
    ++taken;
    last = i;
  }
  // The unit at |index| fits, so at least one entry was added and back() is ours. If it is the
  // only one, it now has both flags set and goes out as a single NAL unit without STAP-A overhead.
  packets_.back().last_fragment = true;
  return last;
}

bool RtpPacketizerH264::NextPacket(uint8_t* buffer,
                                   size_t* bytes_to_send,
                                   bool* last_packet) {
  *bytes_to_send = 0;
  if (next_packet_ == packets_.size()) {
    *last_packet = true;
    return false;
  }
  // The two helpers below move next_packet_ themselves: past the whole aggregate, or past a
  // fragmented unit only after its last piece.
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

// Joins entries up to the one marked last_fragment. F and NRI in the STAP-A header come from the
// first unit alone; each unit still carries its own header byte after its size field.
void RtpPacketizerH264::NextAggregatePacket(uint8_t* buffer,
                                            size_t* bytes_to_send) {
  buffer[0] =
      (packets_[next_packet_].header & (kFBit | kNriMask)) | kH264NaluStapA;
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

// Cuts one fragment off the front of the current entry and shrinks the entry to what is left, so
// the same entry serves several NextPacket calls.
void RtpPacketizerH264::NextFragmentPacket(uint8_t* buffer,
                                           size_t* bytes_to_send) {
  Packet& packet = packets_[next_packet_];
  const size_t size =
      packet.size < packet.fragment_size ? packet.size : packet.fragment_size;
  const bool last = size == packet.size;
  buffer[0] = (packet.header & (kFBit | kNriMask)) | kH264NaluFuA;
  // A unit with header 0x65 cut in three gets the indicator 0x7C and the FU headers 0x85, 0x05 and
  // 0x45. S and E never meet in one packet: a unit is fragmented only if longer than the maximum,
  // so its body always needs at least two fragments.
  buffer[1] = (packet.first_fragment ? kSBit : 0) | (last ? kEBit : 0) |
              (packet.header & kTypeMask);
  memcpy(buffer + kFuAHeaderSize, payload_data_ + packet.offset, size);
  *bytes_to_send = kFuAHeaderSize + size;
  packet.first_fragment = false;
  packet.offset += size;
  packet.size -= size;
  if (last)
    ++next_packet_;
}

ProtectionType RtpPacketizerH264::GetProtectionType() {
  return frame_type_ == kVideoFrameKey ? kProtectedPacket : kUnprotectedPacket;
}

StorageType RtpPacketizerH264::GetStorageType(
    uint32_t /*retransmission_settings*/) {
  // The settings mask is ignored: every H.264 packet may be retransmitted.
  return kAllowRetransmission;
}

std::string RtpPacketizerH264::ToString() {
  return "RtpPacketizerH264";
}

// Classifies one payload and writes the video header to |video| only, not to the one inside
// |parsed_payload|. After a refusal some fields may already have been written, so the results
// count only when this answers true.
bool RtpDepacketizerH264::ParseInto(ParsedPayload* parsed_payload,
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
  h->codec = kRtpVideoH264;
  const uint8_t type = payload_data[0] & kTypeMask;

  if (type == kH264NaluFuA) {
    // Two bytes are enough: a first fragment without body still yields the rebuilt header byte,
    // and a later one yields an empty payload.
    if (payload_data_length < kFuAHeaderSize) {
      LOG(LS_ERROR) << "FU-A NAL units truncated.";
      return false;
    }
    const uint8_t fu_header = payload_data[1];
    const uint8_t original_type = fu_header & kTypeMask;
    const bool first = (fu_header & kSBit) != 0;
    if (first) {
      // The jitter buffer reassembles the NAL unit from here: give it the
      // unit's own header byte in place of the FU header.
      uint8_t* data = const_cast<uint8_t*>(payload_data);
      // From 0x7C 0x85 this makes 0x65: F and NRI of the indicator, type of the FU header. The
      // packet must therefore be in writable memory, and must not be parsed a second time, since
      // 0x65 would then be read as an FU header without S.
      data[1] = (payload_data[0] & (kFBit | kNriMask)) | original_type;
      parsed_payload->payload = payload_data + kNalHeaderSize;
      parsed_payload->payload_length = payload_data_length - kNalHeaderSize;
    } else {
      parsed_payload->payload = payload_data + kFuAHeaderSize;
      parsed_payload->payload_length = payload_data_length - kFuAHeaderSize;
    }
    parsed_payload->frame_type =
        original_type == kH264Idr ? kVideoFrameKey : kVideoFrameDelta;
    h->isFirstPacket = first;
    h->lastPacketOfNalu = (fu_header & kEBit) != 0;
    h->codecHeader.H264.nalu_type = original_type;
    h->codecHeader.H264.packetization_type = kH264FuA;
    return true;
  }

  parsed_payload->payload = payload_data;
  parsed_payload->payload_length = payload_data_length;
  // The starting value for the cases below; ParseStapA and the end of this method raise it to a
  // key frame for an IDR, SPS or PPS.
  parsed_payload->frame_type = kVideoFrameDelta;
  h->isFirstPacket = true;
  h->lastPacketOfNalu = true;
  if (type == kH264NaluStapA) {
    // Exactly 3 bytes would be a size field with no unit behind it.
    if (payload_data_length <= kStapAHeaderSize) {
      LOG(LS_ERROR) << "StapA header truncated.";
      return false;
    }
    return ParseStapA(parsed_payload, h, payload_data, payload_data_length);
  }
  h->codecHeader.H264.packetization_type = kH264SingleNalu;
  h->codecHeader.H264.nalu_type = type;
  if (type == kH264Sps)
    ReadPictureSize(payload_data, payload_data_length, h);
  if (type == kH264Sps || type == kH264Idr || type == kH264Pps)
    parsed_payload->frame_type = kVideoFrameKey;
  return true;
}

}  // namespace webrtc
