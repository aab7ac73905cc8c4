#pragma once

// One frame of the jitter buffer's pool: the coded frame being assembled
// from its packets, its assembly state and its retransmission count.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/video_coding/main/source/coded_frame.h"
#include "webrtc/modules/video_coding/main/source/jitter_buffer_common.h"
#include "webrtc/modules/video_coding/main/source/session_info.h"
#include "webrtc/modules/video_coding/main/source/vcm_rtp_packet.h"

namespace webrtc {

class VCMFrameBuffer : public VCMCodedFrame {
 public:
  VCMFrameBuffer();
  ~VCMFrameBuffer() override;

  virtual void Reset();

  VCMInsertResult InsertPacket(const VCMRtpPacket& packet,
                               int64_t time_in_ms,
                               VCMDecodeErrorMode decode_error_mode,
                               const FrameData& frame_data);

  // Cuts the NAL units a loss broke, builds the fragmentation header and
  // sets the frame's type and flags for the decoder.
  void PrepareForDecode(bool continuous);

  VCMFrameState GetState() const { return state_; }
  bool IsSessionComplete() const { return session_.complete(); }
  FrameType frame_type() const { return session_.frame_type(); }
  int GetHighSeqNum() const { return session_.HighSequenceNumber(); }
  int GetLowSeqNum() const { return session_.LowSequenceNumber(); }
  bool HaveFirstPacket() const { return session_.HaveFirstPacket(); }
  int NumPackets() const { return session_.NumPackets(); }
  int PictureId() const { return session_.PictureId(); }
  int TemporalId() const { return session_.TemporalId(); }
  int Tl0PicId() const { return session_.Tl0PicId(); }
  bool LayerSync() const { return session_.LayerSync(); }
  bool complete() const { return session_.complete(); }
  bool decodable() const { return session_.decodable(); }
  void IncrementNackCount() { ++nack_count_; }
  int16_t GetNackCount() const { return nack_count_; }
  int64_t LatestPacketTimeMs() const { return latest_packet_time_ms_; }
  const VCMSessionInfo& session() const { return session_; }

 private:
  VCMFrameState state_;
  VCMSessionInfo session_;
  int16_t nack_count_;
  int64_t latest_packet_time_ms_;
};

}  // namespace webrtc
