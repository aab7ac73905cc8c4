#pragma once

// The packets of one frame in sequence-number order and the frame's bytes
// as a decoder wants them: H.264 and H.265 NAL units behind Annex B start
// codes, aggregation packets unpacked, and the positions of the NAL units
// kept for the fragmentation header.

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <vector>

#include "webrtc/common_types.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/video_coding/main/source/jitter_buffer_common.h"
#include "webrtc/modules/video_coding/main/source/vcm_rtp_packet.h"

namespace webrtc {

class VCMSessionInfo {
 public:
  VCMSessionInfo();
  virtual ~VCMSessionInfo();

  void Reset();

  // Copies |packet| into |frame_buffer| (which must have room for the
  // session's bytes plus what AggregatedSize or size + 4 asks). Returns the
  // bytes the packet now takes, 0 for an empty packet, -1 for a size or
  // layout error, -2 for a duplicate, -3 for a packet outside the frame.
  int InsertPacket(const VCMRtpPacket& packet,
                   uint8_t* frame_buffer,
                   VCMDecodeErrorMode decode_error_mode,
                   const FrameData& frame_data);

  // Drops the NAL units a loss has cut; returns the bytes removed.
  size_t MakeDecodable(uint8_t* frame_buffer);

  // After the frame buffer moved from |old_base| to |new_base|.
  void UpdateDataPointers(const uint8_t* old_base, const uint8_t* new_base);

  // The NAL units of the first |length| bytes of |frame_buffer|: offsets of
  // their payloads behind the start codes, and lengths. Nothing when no
  // start code was written.
  void BuildFragmentation(const uint8_t* frame_buffer,
                          size_t length,
                          RTPFragmentationHeader* fragmentation);

  // Bytes an aggregation packet needs once unpacked (start codes included
  // when the packet asks for them); false when it is malformed.
  static bool AggregatedSize(const VCMRtpPacket& packet, size_t* required);

  bool complete() const { return complete_; }
  bool decodable() const { return decodable_; }
  FrameType frame_type() const { return frame_type_; }
  int HighSequenceNumber() const;
  int LowSequenceNumber() const;
  bool HaveFirstPacket() const;
  bool HaveLastPacket() const;
  int NumPackets() const { return static_cast<int>(packets_.size()); }
  size_t SessionLength() const;
  int PictureId() const;
  int TemporalId() const;
  int Tl0PicId() const;
  bool LayerSync() const;
  // Offsets of the start codes in the frame buffer.
  const std::vector<size_t>& nal_starts() const { return nal_starts_; }

 private:
  typedef std::list<VCMRtpPacket> PacketList;
  typedef PacketList::iterator PacketIterator;

  // Copies the payload of the packet at |it|; -1 for a malformed one.
  int InsertBuffer(uint8_t* frame_buffer, PacketIterator it);
  size_t OffsetOf(PacketIterator it);
  size_t BytesFrom(PacketIterator it);
  // Moves the bytes of every packet after |it| by |k| (either way).
  void ShiftAfter(uint8_t* frame_buffer, PacketIterator it, long k);
  PacketIterator FindNaluEnd(PacketIterator it);
  size_t DeletePacketData(uint8_t* frame_buffer,
                          PacketIterator start,
                          PacketIterator end);
  void UpdateCompleteSession();
  void UpdateDecodableSession(const FrameData& frame_data);
  void InformOfEmptyPacket(uint16_t seq_num);
  const RtpVideoHeaderVp8* FirstVp8Header() const;

  bool complete_;
  bool decodable_;
  FrameType frame_type_;
  PacketList packets_;
  int empty_seq_num_low_;
  int empty_seq_num_high_;
  int first_packet_seq_num_;
  int last_packet_seq_num_;
  std::vector<size_t> nal_starts_;
};

}  // namespace webrtc
