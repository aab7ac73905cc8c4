#pragma once

// What the RTCP sender and receiver share with the RTP/RTCP module and the
// engines: modes, packet kinds, counters and the listeners told about
// received RTCP.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"

namespace webrtc {

class TmmbrSet;

enum RtcpMode {
  kRtcpModeOff = 0,
  // Every RTCP datagram carries a report.
  kRtcpModeCompound = 1,
  // A report only when asked for.
  kRtcpModeReducedSize = 2,
};

// A kind to send, or as a bit set what a received datagram held.
enum RtcpPacketKind : uint32_t {
  kRtcpKindReport = 0x1,
  kRtcpKindSr = 0x2,
  kRtcpKindRr = 0x4,
  kRtcpKindSdes = 0x8,
  kRtcpKindBye = 0x10,
  kRtcpKindPli = 0x20,
  kRtcpKindNack = 0x40,
  kRtcpKindFir = 0x80,
  kRtcpKindTmmbr = 0x100,
  kRtcpKindTmmbn = 0x200,
  kRtcpKindSrRequest = 0x400,
  kRtcpKindXrVoipMetric = 0x800,
  kRtcpKindApp = 0x1000,
  kRtcpKindSli = 0x4000,
  kRtcpKindRpsi = 0x8000,
  kRtcpKindRemb = 0x10000,
  kRtcpKindJitterReport = 0x20000,
  kRtcpKindXrReferenceTime = 0x40000,
  kRtcpKindXrDlrr = 0x80000,
};

// The last XR receiver reference time received.
struct XrReceiveTimeInfo {
  XrReceiveTimeInfo() : sourceSSRC(0), lastRR(0), delaySinceLastRR(0) {}
  uint32_t sourceSSRC;
  // Middle 32 bits of its NTP time.
  uint32_t lastRR;
  // 1/65536 s.
  uint32_t delaySinceLastRR;
};

struct RtcpPacketCounters {
  RtcpPacketCounters()
      : first_packet_time_ms(-1),
        nack_packets(0),
        fir_packets(0),
        pli_packets(0),
        nack_requests(0),
        unique_nack_requests(0) {}

  // -1 until the first RTCP packet.
  int64_t first_packet_time_ms;
  uint32_t nack_packets;
  uint32_t fir_packets;
  uint32_t pli_packets;
  uint32_t nack_requests;
  uint32_t unique_nack_requests;
};

// Requests and unique requests of retransmission.
class NackRequestStats {
 public:
  NackRequestStats() : max_sequence_number_(0), requests_(0),
                       unique_requests_(0) {}

  // A number newer than every earlier one (16-bit wrap-around) is unique.
  void ReportRequest(uint16_t sequence_number);

  uint32_t requests() const { return requests_; }
  uint32_t unique_requests() const { return unique_requests_; }

 private:
  uint16_t max_sequence_number_;
  uint32_t requests_;
  uint32_t unique_requests_;
};

class RtcpPacketCountListener {
 public:
  virtual ~RtcpPacketCountListener() {}
  virtual void CountersUpdated(uint32_t ssrc,
                               const RtcpPacketCounters& counters) = 0;
};

// Bandwidth news from received RTCP, for the send bitrate controller.
class RtcpBandwidthListener {
 public:
  // TMMBR result.
  virtual void OnEstimatedBitrate(uint32_t bitrate_bps) = 0;
  // REMB, with the first SSRC it listed (or the main SSRC).
  virtual void OnEstimatedBitrateForSsrc(uint32_t ssrc,
                                         uint32_t bitrate_bps) = 0;
  virtual void OnReceiverReports(const std::vector<RtcpReportBlock>& blocks,
                                 int64_t rtt_ms, int64_t now_ms) = 0;
  virtual ~RtcpBandwidthListener() {}
};

// Key-frame requests and picture losses, for the video sender.
class RtcpKeyFrameListener {
 public:
  virtual void OnKeyFrameRequest(uint32_t ssrc) = 0;
  virtual void OnSliceLoss(uint32_t ssrc, uint8_t picture_id) = 0;
  virtual void OnReferencePictureSelection(uint32_t ssrc,
                                           uint64_t picture_id) = 0;
  virtual void OnLocalSsrcChanged(uint32_t old_ssrc, uint32_t new_ssrc) = 0;

 protected:
  virtual ~RtcpKeyFrameListener() {}
};

// Receives round-trip times; gives back the last one it processed.
class RttObserver {
 public:
  virtual ~RttObserver() {}
  virtual void OnRttUpdate(int64_t rtt_ms) = 0;
  virtual int64_t LastProcessedRtt() const = 0;
};

// Where the RTCP sender's TMMBR writer reads the bounding set the remote
// side announced (the RTP/RTCP module, from its RTCP receiver).
class RtcpBoundingSetSource {
 public:
  // Fills |bounding_set| and |tmmbr_owner|; the set's length, -1 for none.
  virtual int32_t BoundingSet(bool* tmmbr_owner, TmmbrSet* bounding_set) = 0;

 protected:
  virtual ~RtcpBoundingSetSource() {}
};

// What the RTCP receiver asks of the RTP/RTCP module that owns it.
class RtcpReceiverModule {
 public:
  // The remote side asked for a sender report.
  virtual void OnRequestSendReport() = 0;
  virtual void OnReceivedNACK(const std::vector<uint16_t>& nack_list) = 0;
  // The new bounding set to announce; null for none.
  virtual int32_t SetTMMBN(const TmmbrSet* bounding_set) = 0;
  // Send time (ms) of the SR with these middle NTP bits; 0 when unknown.
  virtual int64_t SendTimeOfSendReport(uint32_t send_report) = 0;
  virtual bool SendTimeOfXrRrReport(uint32_t mid_ntp,
                                    int64_t* time_ms) const = 0;

 protected:
  virtual ~RtcpReceiverModule() {}
};

}  // namespace webrtc
