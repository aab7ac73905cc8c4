/*
 * Assembles one frame from its RTP packets and readies it for the decoder. InsertPacket grows the
 * buffer, lets the session place the payload in it and turns the session's verdict into the
 * frame's state and result. PrepareForDecode then cuts what a loss spoiled and fills in the
 * decoder's fields, and Reset empties the frame for reuse. Buffer, length and session must stay in
 * step, because the session works on positions inside the buffer.
 */
#include "webrtc/modules/video_coding/main/source/frame_buffer.h"

#include "webrtc/base/logging.h"

namespace webrtc {

VCMFrameBuffer::VCMFrameBuffer()
    : state_(kStateEmpty), nack_count_(0), latest_packet_time_ms_(-1) {}

VCMFrameBuffer::~VCMFrameBuffer() {}

void VCMFrameBuffer::Reset() {
  _length = 0;
  _timeStamp = 0;
  session_.Reset();
  _payloadType = 0;
  nack_count_ = 0;
  latest_packet_time_ms_ = -1;
  state_ = kStateEmpty;
  VCMCodedFrame::Reset();
}

VCMInsertResult VCMFrameBuffer::InsertPacket(
    const VCMRtpPacket& packet,
    int64_t time_in_ms,
    VCMDecodeErrorMode decode_error_mode,
    const FrameData& frame_data) {
  if (packet.sizeBytes > 0)
    _payloadType = packet.payloadType;
  // As long as only empty packets have come, the state stays kStateEmpty and the next packet sets
  // timestamp, time and codec anew.
  if (state_ == kStateEmpty) {
    _timeStamp = packet.timestamp;
    ntp_time_ms_ = packet.ntp_time_ms_;
    _codec = packet.codec;
    if (packet.frameType != kEmptyFrame)
      state_ = kStateIncomplete;
  }

  // Room for the packet once written: its bytes and a start code, or all
  // the units of an aggregation packet with theirs.
  uint64_t needed = static_cast<uint64_t>(_length) + packet.sizeBytes +
                    (packet.insertStartCode ? kH264StartCodeLengthBytes : 0);
  size_t aggregated = 0;
  // The larger figure wins: splitting an aggregation packet adds a start code per unit, which can
  // take more room than the packet itself.
  if (VCMSessionInfo::AggregatedSize(packet, &aggregated) &&
      _length + aggregated > needed)
    needed = _length + aggregated;
  if (needed > kMaxFrameBytes) {
    LOG(LS_ERROR) << "Failed to insert packet due to frame being too big.";
    return kSizeError;
  }
  if (needed >= _size) {
    uint64_t new_size =
        _size + ((needed + kFrameBufferGrowStep - 1) / kFrameBufferGrowStep) *
                    kFrameBufferGrowStep;
    // A frame of exactly the largest size must still fit; nothing beyond.
    if (new_size > kMaxFrameBytes + kFrameBufferGrowStep)
      new_size = kMaxFrameBytes + kFrameBufferGrowStep;
    const uint8_t* old_buffer = _buffer;
    VerifyAndAllocate(static_cast<size_t>(new_size));
    // The buffer may have moved, so the session's pointers must be rebased before the insert below
    // uses them.
    session_.UpdateDataPointers(old_buffer, _buffer);
  }

  if (packet.width > 0 && packet.height > 0) {
    _encodedWidth = packet.width;
    _encodedHeight = packet.height;
  }
  if (packet.sizeBytes > 0)
    CopyCodecSpecific(packet.codecSpecificHeader);

  const int returned =
      session_.InsertPacket(packet, _buffer, decode_error_mode, frame_data);
  if (returned == -1)
    return kSizeError;
  if (returned == -2)
    return kDuplicatePacket;
  if (returned == -3)
    return kOutOfBoundsPacket;
  // The negative codes must have returned by here; cast to size_t, one of them would wreck the
  // length.
  _length += static_cast<size_t>(returned);
  latest_packet_time_ms_ = time_in_ms;
  if (packet.markerBit) {
    _rotation = packet.codecSpecificHeader.rotation;
    _rotation_set = true;
    rotation_ = static_cast<VideoRotation>(_rotation);
  }

  if (session_.complete()) {
    state_ = kStateComplete;
    return kCompleteSession;
  }
  if (session_.decodable()) {
    state_ = kStateDecodable;
    return kDecodableSession;
  }
  return kIncomplete;
}

void VCMFrameBuffer::PrepareForDecode(bool continuous) {
  const size_t removed = session_.MakeDecodable(_buffer);
  // The length must shrink before the fragmentation is built from it, or it would still cover the
  // bytes just cut.
  _length -= removed;
  if (_codec == kVideoCodecH264 || _codec == kVideoCodecH265)
    session_.BuildFragmentation(_buffer, _length, &_fragmentation);
  _frameType =
      session_.frame_type() == kVideoFrameKey ? kKeyFrame : kDeltaFrame;
  _completeFrame = session_.complete();
  _missingFrame = !continuous;
}

}  // namespace webrtc
