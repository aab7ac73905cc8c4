#pragma once

// The last frame handed to the decoder, and what follows from it: whether a
// later frame continues it without a gap, whether a packet or frame comes
// too late to matter, and whether an empty frame can be skipped. Plain
// state under the jitter buffer's lock; copies look ahead.

#include <stdint.h>

namespace webrtc {

class VCMFrameBuffer;
class VCMRtpPacket;

class VCMDecodedState {
 public:
  VCMDecodedState();

  void Reset();
  void CopyFrom(const VCMDecodedState& state) { *this = state; }
  void AdvanceTo(const VCMFrameBuffer* frame);  // advances to |frame|
  bool IsOlderFrame(const VCMFrameBuffer* frame) const;
  bool IsOlderPacket(const VCMRtpPacket* packet) const;
  void NoteLatePacket(const VCMRtpPacket* packet);
  // Accepts (and steps over) an empty frame; false when it must wait.
  bool SkipEmptyFrame(const VCMFrameBuffer* frame);
  bool IsContinuousFrame(const VCMFrameBuffer* frame) const;
  bool IsInitial() const { return in_initial_state_; }
  uint16_t sequence_num() const { return sequence_num_; }
  uint32_t time_stamp() const { return time_stamp_; }
  bool full_sync() const { return full_sync_; }

 private:
  void UpdateSyncState(const VCMFrameBuffer* frame);
  bool ContinuousPictureId(int picture_id) const;
  bool ContinuousSeqNum(uint16_t seq_num) const;
  bool ContinuousLayer(int temporal_id, int tl0_pic_id) const;
  bool UsingPictureId(const VCMFrameBuffer* frame) const;

  uint16_t sequence_num_;
  uint32_t time_stamp_;
  int picture_id_;
  int temporal_id_;
  int tl0_pic_id_;
  bool full_sync_;
  bool in_initial_state_;
};

}  // namespace webrtc
