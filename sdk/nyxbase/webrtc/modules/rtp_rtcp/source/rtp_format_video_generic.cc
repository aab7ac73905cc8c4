#include "webrtc/modules/rtp_rtcp/source/rtp_format_video_generic.h"

#include <string.h>

#include "webrtc/base/logging.h"

namespace webrtc {

namespace {
const size_t kGenericHeaderLength = 1;
}  // namespace

RtpPacketizerGeneric::RtpPacketizerGeneric(FrameType frame_type,
                                           size_t max_payload_len)
    : payload_data_(nullptr),
      payload_size_(0),
      max_payload_len_(max_payload_len > kGenericHeaderLength
                           ? max_payload_len - kGenericHeaderLength
                           : 0),
      frame_type_(frame_type),
      payload_length_(0),
      generic_header_(0) {}

RtpPacketizerGeneric::~RtpPacketizerGeneric() {}

void RtpPacketizerGeneric::SetPayloadData(
    const uint8_t* payload_data,
    size_t payload_size,
    const RTPFragmentationHeader* /*fragmentation*/) {
  payload_data_ = payload_data;
  payload_size_ = payload_size;
  payload_length_ = 0;
  generic_header_ = RtpFormatVideoGeneric::kFirstPacketBit;
  // An empty frame, or no room beside the header, gives no packets.
  if (payload_size == 0 || max_payload_len_ == 0) {
    payload_size_ = 0;
    return;
  }
  // Equal sizes: as few packets as fit, the bytes spread evenly over them.
  const size_t num_packets =
      (payload_size + max_payload_len_ - 1) / max_payload_len_;
  payload_length_ = (payload_size + num_packets - 1) / num_packets;
}

bool RtpPacketizerGeneric::NextPacket(uint8_t* buffer,
                                      size_t* bytes_to_send,
                                      bool* last_packet) {
  if (payload_size_ == 0) {
    *bytes_to_send = 0;
    *last_packet = true;
    return false;
  }
  const size_t size =
      payload_length_ < payload_size_ ? payload_length_ : payload_size_;
  *bytes_to_send = size + kGenericHeaderLength;
  if (frame_type_ == kVideoFrameKey)
    generic_header_ |= RtpFormatVideoGeneric::kKeyFrameBit;
  buffer[0] = generic_header_;
  generic_header_ &= ~RtpFormatVideoGeneric::kFirstPacketBit;
  memcpy(buffer + kGenericHeaderLength, payload_data_, size);
  payload_data_ += size;
  payload_size_ -= size;
  *last_packet = payload_size_ == 0;
  return true;
}

ProtectionType RtpPacketizerGeneric::GetProtectionType() {
  return kProtectedPacket;
}

StorageType RtpPacketizerGeneric::GetStorageType(
    uint32_t /*retransmission_settings*/) {
  return kAllowRetransmission;
}

std::string RtpPacketizerGeneric::ToString() {
  return "RtpPacketizerGeneric";
}

bool RtpDepacketizerGeneric::ParseInto(ParsedPayload* parsed_payload,
                                       RtpVideoHeader* video,
                                       const uint8_t* payload_data,
                                       size_t payload_data_length) {
  if (payload_data_length == 0) {
    LOG(LS_ERROR) << "Empty payload.";
    return false;
  }
  const uint8_t header = payload_data[0];
  parsed_payload->frame_type =
      (header & RtpFormatVideoGeneric::kKeyFrameBit) ? kVideoFrameKey
                                                     : kVideoFrameDelta;
  RtpVideoHeader* h = video;
  h->isFirstPacket = (header & RtpFormatVideoGeneric::kFirstPacketBit) != 0;
  h->codec = kRtpVideoGeneric;
  h->width = 0;
  h->height = 0;
  parsed_payload->payload = payload_data + kGenericHeaderLength;
  parsed_payload->payload_length = payload_data_length - kGenericHeaderLength;
  return true;
}

}  // namespace webrtc
