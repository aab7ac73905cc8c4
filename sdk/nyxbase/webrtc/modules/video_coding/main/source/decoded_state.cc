/*
 * Remembers the newest frame given to the decoder and judges later frames and packets against it.
 * AdvanceTo, NoteLatePacket and SkipEmptyFrame move the remembered position, while the const
 * queries only compare a candidate with it. Continuity is tried by base layer index first, then by
 * picture id, or by sequence number when either side lacks a picture id. Until the first AdvanceTo
 * after a reset nothing counts as old, and only a key frame is continuous.
 */
#include "webrtc/modules/video_coding/main/source/decoded_state.h"

#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"
#include "webrtc/modules/video_coding/main/source/frame_buffer.h"
#include "webrtc/modules/video_coding/main/source/rtp_number_order.h"
#include "webrtc/modules/video_coding/main/source/vcm_rtp_packet.h"

namespace webrtc {

VCMDecodedState::VCMDecodedState() {
  Reset();
}

void VCMDecodedState::Reset() {
  sequence_num_ = 0;
  time_stamp_ = 0;
  picture_id_ = kNoPictureId;
  temporal_id_ = kNoTemporalIdx;
  tl0_pic_id_ = kNoTl0PicIdx;
  full_sync_ = true;
  in_initial_state_ = true;
}

void VCMDecodedState::AdvanceTo(const VCMFrameBuffer* frame) {
  // Must run before the fields below change, since it compares the frame with the ids of the
  // previous one.
  UpdateSyncState(frame);
  sequence_num_ = static_cast<uint16_t>(frame->GetHighSeqNum());
  time_stamp_ = frame->TimeStamp();
  picture_id_ = frame->PictureId();
  temporal_id_ = frame->TemporalId();
  tl0_pic_id_ = frame->Tl0PicId();
  in_initial_state_ = false;
}

bool VCMDecodedState::IsOlderFrame(const VCMFrameBuffer* frame) const {
  if (in_initial_state_)
    return false;
  return IsNewerTimestamp(time_stamp_, frame->TimeStamp());
}

bool VCMDecodedState::IsOlderPacket(const VCMRtpPacket* packet) const {
  if (in_initial_state_)
    return false;
  return IsNewerTimestamp(time_stamp_, packet->timestamp);
}

// Only a packet with the decoded frame's timestamp can move the number, and never backwards, so
// the next frame is measured from the newest packet seen.
void VCMDecodedState::NoteLatePacket(const VCMRtpPacket* packet) {
  if (packet->timestamp == time_stamp_)
    sequence_num_ = LatestSequenceNumber(packet->seqNum, sequence_num_);
}

bool VCMDecodedState::SkipEmptyFrame(const VCMFrameBuffer* frame) {
  const bool empty = frame->GetHighSeqNum() == frame->GetLowSeqNum();
  if (in_initial_state_ && empty)
    return true;
  if ((empty && ContinuousSeqNum(static_cast<uint16_t>(frame->GetHighSeqNum()))) ||
      IsContinuousFrame(frame)) {
    // Picture and layer ids stay those of the last decoded frame; only the sequence number and
    // timestamp step over the skipped one.
    sequence_num_ = static_cast<uint16_t>(frame->GetHighSeqNum());
    time_stamp_ = frame->TimeStamp();
    return true;
  }
  return false;
}

void VCMDecodedState::UpdateSyncState(const VCMFrameBuffer* frame) {
  if (in_initial_state_)
    return;
  if (frame->TemporalId() == kNoTemporalIdx ||
      frame->Tl0PicId() == kNoTl0PicIdx) {
    full_sync_ = true;
  } else if (frame->frame_type() == kVideoFrameKey || frame->LayerSync()) {
    full_sync_ = true;
  } else if (full_sync_) {
    // A frame two or more base layers ahead, or a break in the picture ids
    // or sequence numbers, leaves the higher layers without reference.
    if (UsingPictureId(frame)) {
      if (frame->Tl0PicId() - tl0_pic_id_ >= 2)
        full_sync_ = false;
      else
        full_sync_ = ContinuousPictureId(frame->PictureId());
    } else {
      full_sync_ =
          ContinuousSeqNum(static_cast<uint16_t>(frame->GetLowSeqNum()));
    }
  }
}

bool VCMDecodedState::IsContinuousFrame(const VCMFrameBuffer* frame) const {
  if (frame->frame_type() == kVideoFrameKey)
    return true;
  if (in_initial_state_)
    return false;
  if (ContinuousLayer(frame->TemporalId(), frame->Tl0PicId()))
    return true;
  // Upper layer frames must rest on the decoded base layer frame. Streams without layer ids pass
  // too, as both sides then hold kNoTl0PicIdx.
  if (frame->Tl0PicId() != tl0_pic_id_)
    return false;
  // Once sync is lost, a frame that did not continue the base layer is accepted only if it is
  // itself a layer sync.
  if (!full_sync_ && !frame->LayerSync())
    return false;
  if (UsingPictureId(frame))
    return ContinuousPictureId(frame->PictureId());
  return ContinuousSeqNum(static_cast<uint16_t>(frame->GetLowSeqNum()));
}

bool VCMDecodedState::ContinuousPictureId(int picture_id) const {
  // Ids may be 7 or 15 bits wide: 127 can be followed by 0 or 128, and 32767 by 0.
  const int next = picture_id_ + 1;
  if (picture_id < picture_id_) {
    // Wrapped: 15-bit ids once the state is past the 7-bit range.
    if (picture_id_ >= 0x80)
      return picture_id == (next & 0x7FFF);
    return picture_id == (next & 0x7F);
  }
  return picture_id == next;
}

bool VCMDecodedState::ContinuousSeqNum(uint16_t seq_num) const {
  // The cast undoes the promotion to int: 65535 + 1 must give 0, not 65536.
  return seq_num == static_cast<uint16_t>(sequence_num_ + 1);
}

bool VCMDecodedState::ContinuousLayer(int temporal_id, int tl0_pic_id) const {
  if (temporal_id == kNoTemporalIdx || tl0_pic_id == kNoTl0PicIdx)
    return false;
  if (tl0_pic_id_ == kNoTl0PicIdx && temporal_id_ == kNoTemporalIdx &&
      temporal_id == 0)
    return true;
  if (temporal_id != 0)
    return false;
  // The index has 8 bits, so 255 is followed by 0.
  return static_cast<uint8_t>(tl0_pic_id_ + 1) == tl0_pic_id;
}

bool VCMDecodedState::UsingPictureId(const VCMFrameBuffer* frame) const {
  return frame->PictureId() != kNoPictureId && picture_id_ != kNoPictureId;
}

}  // namespace webrtc
