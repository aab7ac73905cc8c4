#include "webrtc/modules/rtp_rtcp/source/rtp_format_vp8.h"

#include <string.h>

#include "webrtc/base/logging.h"

namespace webrtc {

namespace {

// Descriptor byte 0.
const uint8_t kXBit = 0x80;
const uint8_t kNBit = 0x20;
const uint8_t kSBit = 0x10;
const uint8_t kPartIdField = 0x0F;
// Extension byte.
const uint8_t kIBit = 0x80;
const uint8_t kLBit = 0x40;
const uint8_t kTBit = 0x20;
const uint8_t kKBit = 0x10;
// T/K byte.
const uint8_t kYBit = 0x20;
const uint8_t kKeyIdxField = 0x1F;

const int kMaxPartitionId = 8;

// Reads the extension fields after byte 0. Answers their length, or -1 when
// the packet ends inside them.
int ParseExtension(const uint8_t* data, size_t length, RtpVideoHeaderVp8* vp8) {
  if (length == 0)
    return -1;
  const uint8_t x = data[0];
  size_t pos = 1;
  if (x & kIBit) {
    if (pos >= length)
      return -1;
    int16_t id = data[pos] & 0x7F;
    if (data[pos] & 0x80) {
      if (pos + 1 >= length)
        return -1;
      id = static_cast<int16_t>((id << 8) | data[pos + 1]);
      pos += 2;
    } else {
      pos += 1;
    }
    vp8->pictureId = id;
  }
  if (x & kLBit) {
    if (pos >= length)
      return -1;
    vp8->tl0PicIdx = data[pos++];
  }
  if (x & (kTBit | kKBit)) {
    if (pos >= length)
      return -1;
    const uint8_t tk = data[pos++];
    if (x & kTBit) {
      vp8->temporalIdx = (tk >> 6) & 0x03;
      vp8->layerSync = (tk & kYBit) != 0;
    }
    if (x & kKBit)
      vp8->keyIdx = tk & kKeyIdxField;
  }
  return static_cast<int>(pos);
}

}  // namespace

RtpPacketizerVp8::RtpPacketizerVp8(const RtpVideoHeaderVp8& hdr_info,
                                   size_t max_payload_len)
    : payload_data_(nullptr),
      payload_size_(0),
      hdr_info_(hdr_info),
      max_payload_len_(max_payload_len),
      packets_calculated_(false),
      planning_failed_(false) {}

RtpPacketizerVp8::~RtpPacketizerVp8() {}

void RtpPacketizerVp8::SetPayloadData(
    const uint8_t* payload_data,
    size_t payload_size,
    const RTPFragmentationHeader* fragmentation) {
  payload_data_ = payload_data;
  payload_size_ = payload_size;
  std::queue<Packet>().swap(packets_);
  packets_calculated_ = false;
  planning_failed_ = false;
  partition_lengths_.clear();
  if (fragmentation) {
    size_t total = 0;
    for (size_t i = 0; i < fragmentation->fragmentationVectorSize; ++i) {
      partition_lengths_.push_back(fragmentation->fragmentationLength[i]);
      total += fragmentation->fragmentationLength[i];
    }
    // The partitions must tile the frame; otherwise it goes as one.
    if (total != payload_size) {
      LOG(LS_WARNING) << "VP8 partitions do not cover the frame; sending it "
                         "as one partition.";
      partition_lengths_.clear();
    }
  }
  if (partition_lengths_.empty())
    partition_lengths_.push_back(payload_size);
}

bool RtpPacketizerVp8::GeneratePackets() {
  if (max_payload_len_ < 1 + PayloadDescriptorExtraLength() + 1)
    return false;
  const size_t count = partition_lengths_.size();
  size_t pos = 0;
  size_t part = 0;
  size_t part_end = partition_lengths_[0];
  bool start_on_new_fragment = true;
  while (pos < payload_size_) {
    // Empty partitions carry no bytes; step over them.
    while (pos == part_end && part + 1 < count) {
      ++part;
      part_end += partition_lengths_[part];
    }
    size_t room = max_payload_len_ - 1 - PayloadDescriptorExtraLength();
    size_t bytes = 0;
    size_t remaining = part_end - pos;
    const size_t first_partition = part;
    while (room > 0 && remaining > 0) {
      // Balanced: the partition is cut into nearly equal pieces, rounded to
      // the nearest byte.
      const size_t pieces = remaining / room + 1;
      const size_t size = (2 * remaining + pieces) / (2 * pieces);
      bytes += size;
      room -= size;
      remaining -= size;
      if (remaining > 0)
        break;
      // The partition is used up: the packet goes on with the next one.
      while (remaining == 0 && part + 1 < count) {
        ++part;
        part_end += partition_lengths_[part];
        remaining = partition_lengths_[part];
      }
    }
    if (bytes == 0)
      return false;  // cannot happen with room left; never loop forever
    packets_.push(Packet{pos, bytes, first_partition, start_on_new_fragment});
    pos += bytes;
    // The next packet starts a partition when this one ended at a
    // partition's first byte.
    start_on_new_fragment = pos == part_end - partition_lengths_[part];
  }
  return true;
}

bool RtpPacketizerVp8::NextPacket(uint8_t* buffer,
                                  size_t* bytes_to_send,
                                  bool* last_packet) {
  *bytes_to_send = 0;
  if (!packets_calculated_) {
    packets_calculated_ = true;
    if (!GeneratePackets()) {
      planning_failed_ = true;
      std::queue<Packet>().swap(packets_);
    }
  }
  if (packets_.empty()) {
    *last_packet = true;
    return false;
  }
  const Packet packet = packets_.front();
  const size_t descriptor = 1 + PayloadDescriptorExtraLength();
  if (descriptor + packet.size > max_payload_len_) {
    *last_packet = true;
    return false;
  }
  packets_.pop();
  WriteDescriptor(packet, buffer);
  memcpy(buffer + descriptor, payload_data_ + packet.start_pos, packet.size);
  *bytes_to_send = descriptor + packet.size;
  *last_packet = packets_.empty();
  return true;
}

size_t RtpPacketizerVp8::WriteDescriptor(const Packet& packet,
                                         uint8_t* buffer) const {
  buffer[0] = (XFieldPresent() ? kXBit : 0) |
              (hdr_info_.nonReference ? kNBit : 0) |
              (packet.first_fragment ? kSBit : 0) |
              (packet.first_partition_ix & kPartIdField);
  size_t pos = 1;
  if (!XFieldPresent())
    return pos;
  uint8_t& x = buffer[pos++];
  x = 0;
  if (PictureIdLength() > 0) {
    x |= kIBit;
    const uint16_t id = static_cast<uint16_t>(hdr_info_.pictureId) & 0x7FFF;
    if (PictureIdLength() == 2) {
      buffer[pos++] = 0x80 | static_cast<uint8_t>(id >> 8);
      buffer[pos++] = static_cast<uint8_t>(id);
    } else {
      buffer[pos++] = static_cast<uint8_t>(id);
    }
  }
  if (TL0PicIdxFieldPresent()) {
    x |= kLBit;
    buffer[pos++] = static_cast<uint8_t>(hdr_info_.tl0PicIdx);
  }
  if (TIDFieldPresent() || KeyIdxFieldPresent()) {
    uint8_t tk = 0;
    if (TIDFieldPresent()) {
      x |= kTBit;
      tk |= static_cast<uint8_t>((hdr_info_.temporalIdx & 0x03) << 6);
      if (hdr_info_.layerSync)
        tk |= kYBit;
    }
    if (KeyIdxFieldPresent()) {
      x |= kKBit;
      tk |= static_cast<uint8_t>(hdr_info_.keyIdx & kKeyIdxField);
    }
    buffer[pos++] = tk;
  }
  return pos;
}

size_t RtpPacketizerVp8::PayloadDescriptorExtraLength() const {
  if (!XFieldPresent())
    return 0;
  return 1 + PictureIdLength() + (TL0PicIdxFieldPresent() ? 1 : 0) +
         ((TIDFieldPresent() || KeyIdxFieldPresent()) ? 1 : 0);
}

size_t RtpPacketizerVp8::PictureIdLength() const {
  if (hdr_info_.pictureId == kNoPictureId)
    return 0;
  return (hdr_info_.pictureId & 0x7FFF) < 128 ? 1 : 2;
}

bool RtpPacketizerVp8::XFieldPresent() const {
  return TIDFieldPresent() || TL0PicIdxFieldPresent() ||
         PictureIdLength() > 0 || KeyIdxFieldPresent();
}

bool RtpPacketizerVp8::TIDFieldPresent() const {
  return hdr_info_.temporalIdx != kNoTemporalIdx;
}

bool RtpPacketizerVp8::KeyIdxFieldPresent() const {
  return hdr_info_.keyIdx != kNoKeyIdx;
}

bool RtpPacketizerVp8::TL0PicIdxFieldPresent() const {
  return hdr_info_.tl0PicIdx != kNoTl0PicIdx;
}

ProtectionType RtpPacketizerVp8::GetProtectionType() {
  const bool base_layer = hdr_info_.temporalIdx == 0 ||
                          hdr_info_.temporalIdx == kNoTemporalIdx;
  return base_layer ? kProtectedPacket : kUnprotectedPacket;
}

StorageType RtpPacketizerVp8::GetStorageType(
    uint32_t retransmission_settings) {
  if (hdr_info_.temporalIdx == 0 &&
      !(retransmission_settings & kRetransmitBaseLayer)) {
    return kDontRetransmit;
  }
  if (hdr_info_.temporalIdx != kNoTemporalIdx && hdr_info_.temporalIdx > 0 &&
      !(retransmission_settings & kRetransmitHigherLayers)) {
    return kDontRetransmit;
  }
  return kAllowRetransmission;
}

std::string RtpPacketizerVp8::ToString() {
  return "RtpPacketizerVp8";
}

bool RtpDepacketizerVp8::ParseInto(ParsedPayload* parsed_payload,
                                   RtpVideoHeader* video,
                                   const uint8_t* payload_data,
                                   size_t payload_data_length) {
  if (payload_data_length == 0) {
    LOG(LS_ERROR) << "Empty payload.";
    return false;
  }
  const bool extension = (payload_data[0] & kXBit) != 0;
  const bool beginning = (payload_data[0] & kSBit) != 0;
  const int partition_id = payload_data[0] & kPartIdField;
  RtpVideoHeader* h = video;
  h->width = 0;
  h->height = 0;
  h->isFirstPacket = beginning && partition_id == 0;
  h->simulcastIdx = 0;
  h->codec = kRtpVideoVp8;
  RtpVideoHeaderVp8* vp8 = &h->codecHeader.VP8;
  vp8->nonReference = (payload_data[0] & kNBit) != 0;
  vp8->partitionId = partition_id;
  vp8->beginningOfPartition = beginning;
  vp8->pictureId = kNoPictureId;
  vp8->tl0PicIdx = kNoTl0PicIdx;
  vp8->temporalIdx = kNoTemporalIdx;
  vp8->layerSync = false;
  vp8->keyIdx = kNoKeyIdx;

  if (partition_id > kMaxPartitionId)
    return false;
  if (payload_data_length == 1) {
    LOG(LS_ERROR) << "Error parsing VP8 payload descriptor!";
    return false;
  }
  size_t pos = 1;
  if (extension) {
    const int ext = ParseExtension(payload_data + pos,
                                   payload_data_length - pos, vp8);
    if (ext < 0)
      return false;
    pos += ext;
    if (pos >= payload_data_length) {
      LOG(LS_ERROR) << "Error parsing VP8 payload descriptor!";
      return false;
    }
  }
  const uint8_t* payload = payload_data + pos;
  const size_t payload_length = payload_data_length - pos;

  if (beginning && partition_id == 0)
    parsed_payload->frame_type =
        (payload[0] & 0x01) ? kVideoFrameDelta : kVideoFrameKey;
  else
    parsed_payload->frame_type = kVideoFrameDelta;

  if (parsed_payload->frame_type == kVideoFrameKey) {
    // The key frame header: 3-byte frame tag, start code, then 14-bit
    // width and height, little-endian.
    if (payload_length < 10)
      return false;
    h->width = ((payload[7] << 8) | payload[6]) & 0x3FFF;
    h->height = ((payload[9] << 8) | payload[8]) & 0x3FFF;
  }
  parsed_payload->payload = payload;
  parsed_payload->payload_length = payload_length;
  return true;
}

}  // namespace webrtc
