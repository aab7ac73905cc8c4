#pragma once

// The per-datagram and per-remote-SSRC records of the RTCP receiver.

#include <stdint.h>

#include <list>
#include <memory>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtcp_defines.h"
#include "webrtc/modules/rtp_rtcp/source/tmmbr_request_set.h"
#include "webrtc/modules/rtp_rtcp/source/tmmbr_set.h"

namespace webrtc {

// What one incoming datagram held; built while it is walked and then
// handed to the reactions.
struct RtcpPacketInfo {
  // NACK lists longer than this are cut: 20000 numbers cover every packet of
  // several seconds of the fastest stream.
  static constexpr size_t kMaxNackListSize = 20000;
  static constexpr size_t kMaxAppDataSize = 0xFFFF;

  RtcpPacketInfo();
  ~RtcpPacketInfo();
  RtcpPacketInfo(RtcpPacketInfo&&) = default;

  // Appends at most 128 bytes; data beyond 65535 bytes in all is dropped.
  void AddApplicationData(const uint8_t* data, uint16_t length);
  void AddNackSequenceNumber(uint16_t sequence_number);

  uint32_t rtcpPacketTypeFlags;
  uint32_t remoteSSRC;
  uint32_t rembSSRC;
  std::list<uint16_t> nackSequenceNumbers;
  uint8_t applicationSubType;
  uint32_t applicationName;
  std::vector<uint8_t> applicationData;
  std::vector<RtcpReportBlock> report_blocks;
  int64_t rtt;
  uint32_t interArrivalJitter;
  uint8_t sliPictureId;
  uint64_t rpsiPictureId;
  uint32_t receiverEstimatedMaxBitrate;
  uint32_t ntp_secs;
  uint32_t ntp_frac;
  uint32_t rtp_timestamp;
  uint32_t xr_originator_ssrc;
  bool xr_dlrr_item;
  std::unique_ptr<RtcpVoipMetric> VoIPMetric;
};

// A report block about one of our streams from one remote SSRC, with the
// round-trip times worked out from it.
struct ReceivedReportBlock {
  ReceivedReportBlock();

  RtcpReportBlock remoteReceiveBlock;
  uint32_t remoteMaxJitter;
  int64_t RTT;
  int64_t minRTT;
  int64_t maxRTT;
  int64_t avgRTT;
  uint32_t numAverageCalcs;
};

// What is known of one remote SSRC that sent SR or RR.
struct RemoteSsrcInfo {
  RemoteSsrcInfo();

  int64_t lastTimeReceived;
  int32_t lastFIRSequenceNumber;
  int64_t lastFIRRequest;
  TmmbrSet tmmbn;
  TmmbrRequestSet tmmbr;
  bool readyForDelete;
};

}  // namespace webrtc
