#pragma once

#include <stddef.h>
#include <stdint.h>

#include <list>
#include <memory>
#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/modules/rtp_rtcp/include/fec_protection_params.h"
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"

namespace webrtc {

// A packet wrapped in RED (RFC 2198): the RTP header with the RED payload
// type, one block header byte, then the block.
class RedPacket {
 public:
  explicit RedPacket(size_t length);

  // Copies the RTP header, puts |red_pl_type| (with the original marker bit)
  // in its place and adds the block header with the original payload type.
  void CreateHeader(const uint8_t* rtp_header, size_t header_length,
                    int red_pl_type, int pl_type);
  void SetSeqNum(int seq_num);
  void AssignPayload(const uint8_t* payload, size_t length);
  void ClearMarkerBit();
  uint8_t* data() const { return data_.get(); }
  size_t length() const { return length_; }
  size_t header_length() const { return header_length_; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t length_;
  size_t header_length_;
};

// Collects a video sender's media packets over one or more frames and has
// ULPFEC protect them when the group is complete: after the configured
// number of frames, or earlier once the FEC overhead is close enough to the
// asked rate and enough media packets were seen. Not locked: the video
// sender holds its lock around every call.
class FecProducer {
 public:
  // The excess overhead (in 1/256) below which a group may close early.
  static constexpr int kMaxExcessOverhead = 50;
  static constexpr int kMinMediaPackets = 4;
  static constexpr int kHighProtectionThreshold = 80;

  explicit FecProducer(ForwardErrorCorrection* fec);
  ~FecProducer();

  void SetFecParameters(const FecProtectionParams* params,
                        int num_first_partition);

  static RedPacket* BuildRedPacket(const uint8_t* data_buffer,
                                   size_t payload_length,
                                   size_t rtp_header_length,
                                   int red_pl_type);

  // Copies the packet into the group (at most 48) and, when it ends a frame
  // that completes the group, generates the FEC packets. 0 or -1.
  int AddRtpPacketAndGenerateFec(const uint8_t* data_buffer,
                                 size_t payload_length,
                                 size_t rtp_header_length);

  bool ExcessOverheadBelowMax();
  bool MinimumMediaPacketsReached();
  bool FecAvailable() const;
  size_t NumAvailableFecPackets() const;
  int MinimumMediaPacketsForTest() const { return min_num_media_packets_; }

  // The waiting FEC packets, each in RED over the header of the last media
  // packet with sequence numbers from |seq_num|; owned by the caller. Starts
  // a new group.
  std::vector<RedPacket*> GetFecPackets(int red_pl_type, int fec_pl_type,
                                        uint16_t first_seq_num,
                                        size_t rtp_header_length);

 private:
  void DeletePackets();
  int Overhead() const;

  ForwardErrorCorrection* fec_;
  ForwardErrorCorrection::PacketList media_packets_fec_;
  std::list<ForwardErrorCorrection::Packet*> fec_packets_;
  int num_frames_;
  int num_first_partition_;
  int min_num_media_packets_;
  FecProtectionParams params_;
  FecProtectionParams new_params_;

  RTC_DISALLOW_COPY_AND_ASSIGN(FecProducer);
};

}  // namespace webrtc
