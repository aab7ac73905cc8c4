/*
 * Starts the receiver's records in their "nothing received yet" state and appends to the two parts
 * of a datagram record that grow, within fixed limits.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_receiver_help.h"

#include <algorithm>

#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"

namespace webrtc {

RtcpPacketInfo::RtcpPacketInfo()
    : rtcpPacketTypeFlags(0),
      remoteSSRC(0),
      rembSSRC(0),
      applicationSubType(0),
      applicationName(0),
      rtt(0),
      interArrivalJitter(0),
      sliPictureId(0),
      rpsiPictureId(0),
      receiverEstimatedMaxBitrate(0),
      ntp_secs(0),
      ntp_frac(0),
      rtp_timestamp(0),
      xr_originator_ssrc(0),
      xr_dlrr_item(false) {}

RtcpPacketInfo::~RtcpPacketInfo() {}

void RtcpPacketInfo::AddApplicationData(const uint8_t* data,
                                        uint16_t length) {
  // The size never passes kMaxAppDataSize, so the subtraction below cannot wrap; once the buffer
  // is full, n is 0 and nothing is appended.
  size_t n = std::min<size_t>(length, kRtcpAppDataSize);
  n = std::min(n, kMaxAppDataSize - applicationData.size());
  applicationData.insert(applicationData.end(), data, data + n);
}

void RtcpPacketInfo::AddNackSequenceNumber(uint16_t sequence_number) {
  // Numbers beyond the limit are dropped silently, so the earliest ones in the datagram are kept.
  if (nackSequenceNumbers.size() < kMaxNackListSize)
    nackSequenceNumbers.push_back(sequence_number);
}

ReceivedReportBlock::ReceivedReportBlock()
    : remoteMaxJitter(0),
      RTT(0),
      minRTT(0),
      maxRTT(0),
      avgRTT(0),
      numAverageCalcs(0) {}

// FIR sequence numbers are 8 bits wide, so -1 equals none of them and a sender's first FIR cannot
// look like a repeat.
RemoteSsrcInfo::RemoteSsrcInfo()
    : lastTimeReceived(0),
      lastFIRSequenceNumber(-1),
      lastFIRRequest(0),
      readyForDelete(false) {}

}  // namespace webrtc
