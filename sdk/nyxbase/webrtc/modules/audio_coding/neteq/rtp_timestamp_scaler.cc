#include "webrtc/modules/audio_coding/neteq/rtp_timestamp_scaler.h"

#include "webrtc/modules/audio_coding/neteq/decoder_registry.h"

namespace webrtc {

uint32_t RtpTimestampScaler::ToInternal(uint32_t external_timestamp,
                                        uint8_t payload_type) {
  const DecoderEntry* info = registry_->GetDecoderInfo(payload_type);
  if (!info)
    return external_timestamp;
  switch (info->decoder_type) {
    case kDecoderG722:
    case kDecoderG722_2ch:
      numerator_ = 2;
      denominator_ = 1;
      break;
    case kDecoderISACfb:
    case kDecoderCNGswb48kHz:
      numerator_ = 2;
      denominator_ = 3;
      break;
    case kDecoderAVT:
    case kDecoderCNGnb:
    case kDecoderCNGwb:
    case kDecoderCNGswb32kHz:
      // Events and comfort noise run on the clock of the speech around them.
      break;
    default:
      numerator_ = 1;
      denominator_ = 1;
      break;
  }
  if (numerator_ == 1 && denominator_ == 1)
    return external_timestamp;
  if (!first_packet_received_) {
    external_ref_ = external_timestamp;
    internal_ref_ = external_timestamp;
    first_packet_received_ = true;
  }
  const int64_t diff = static_cast<int32_t>(external_timestamp - external_ref_);
  external_ref_ = external_timestamp;
  internal_ref_ += static_cast<uint32_t>(diff * numerator_ / denominator_);
  return internal_ref_;
}

void RtpTimestampScaler::ToInternal(NetEqPacketList* packets) {
  for (NetEqPacket* packet : *packets)
    ToInternal(packet);
}

void RtpTimestampScaler::ToInternal(NetEqPacket* packet) {
  packet->header.timestamp =
      ToInternal(packet->header.timestamp, packet->header.payloadType);
}

uint32_t RtpTimestampScaler::ToExternal(uint32_t internal_timestamp) const {
  if (!first_packet_received_ || (numerator_ == 1 && denominator_ == 1))
    return internal_timestamp;
  const int64_t diff = static_cast<int32_t>(internal_timestamp - internal_ref_);
  return external_ref_ + static_cast<uint32_t>(diff * denominator_ / numerator_);
}

}  // namespace webrtc
