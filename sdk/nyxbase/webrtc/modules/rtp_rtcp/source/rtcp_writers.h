#pragma once

// The byte-by-byte writers of the RTCP packet kinds that the RTCP sender
// appends to an outgoing compound packet. Each writes at the buffer's
// position and advances it, or leaves it alone when it fails, skips or does
// not fit. What a kind changes in the sender's own state (counters, the SR
// and reference-time histories, the FIR sequence number, trace events)
// stays with the sender; these take the values as arguments.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"

namespace webrtc {

class RtcpWriterBase;
class TmmbrNegotiator;
class TmmbrSet;

enum RtcpBuildResult {
  // The whole compound packet is abandoned.
  kBuildFailed,
  // This kind writes nothing.
  kBuildSkipped,
  // This kind does not fit; the packet goes out as built so far.
  kBuildTruncated,
  kBuildOk,
};

// The compound packet being filled: |size| is the buffer's (1450), |pos|
// the bytes used so far.
struct RtcpWriteBuffer {
  RtcpWriteBuffer(uint8_t* data, size_t size) : data(data), size(size), pos(0) {}

  uint8_t* data;
  size_t size;
  size_t pos;
};

// SR, RR and SDES: |packet| written over the rest of the buffer.
RtcpBuildResult WriteRtcpPacket(RtcpWriteBuffer* buffer,
                                const RtcpWriterBase& packet);

RtcpBuildResult WriteBye(RtcpWriteBuffer* buffer, uint32_t ssrc,
                         const std::vector<uint32_t>& csrcs);
RtcpBuildResult WritePli(RtcpWriteBuffer* buffer, uint32_t ssrc,
                         uint32_t remote_ssrc);

// Generic NACK of |nack_list| in its order, as many entries as fit (at most
// 253). |consumed| gets the numbers written, |trace_text| them as runs
// ("1-3,5").
RtcpBuildResult WriteNack(RtcpWriteBuffer* buffer, uint32_t ssrc,
                          uint32_t remote_ssrc, const uint16_t* nack_list,
                          int nack_size, std::vector<uint16_t>* consumed,
                          std::string* trace_text);
// Numbers as comma-separated runs of consecutive values: 1,2,3,5 -> "1-3,5".
std::string NackListText(const std::vector<uint16_t>& numbers);

RtcpBuildResult WriteFir(RtcpWriteBuffer* buffer, uint32_t ssrc,
                         uint32_t remote_ssrc, uint8_t sequence_number);

// A TMMBR for |target_kbps|, unless the received bounding set (already in
// |negotiator|'s candidate set, |owns_set| telling whether |ssrc| owns it)
// makes the request pointless. 0 kbit/s: ok without writing.
RtcpBuildResult WriteTmmbr(RtcpWriteBuffer* buffer, uint32_t ssrc,
                           uint32_t remote_ssrc, uint32_t target_kbps,
                           uint32_t packet_overhead,
                           TmmbrNegotiator* negotiator, bool owns_set);
// A TMMBN announcing |bounding_set| (entries with a bit rate above 0).
RtcpBuildResult WriteTmmbn(RtcpWriteBuffer* buffer, uint32_t ssrc,
                           const TmmbrSet& bounding_set);

RtcpBuildResult WriteXrVoipMetric(RtcpWriteBuffer* buffer, uint32_t ssrc,
                                  uint32_t remote_ssrc,
                                  const RtcpVoipMetric& metric);
// Fails when no data was set (null or empty); |length| is a multiple of 4.
RtcpBuildResult WriteApp(RtcpWriteBuffer* buffer, uint32_t ssrc,
                         uint8_t subtype, uint32_t name, const uint8_t* data,
                         size_t length);
RtcpBuildResult WriteSli(RtcpWriteBuffer* buffer, uint32_t ssrc,
                         uint32_t remote_ssrc, uint64_t picture_id);
// Fails when |payload_type| is 0xFF (no send payload type).
RtcpBuildResult WriteRpsi(RtcpWriteBuffer* buffer, uint32_t ssrc,
                          uint32_t remote_ssrc, uint8_t payload_type,
                          uint64_t picture_id);
RtcpBuildResult WriteRemb(RtcpWriteBuffer* buffer, uint32_t ssrc,
                          uint32_t bitrate_bps,
                          const std::vector<uint32_t>& ssrcs);
RtcpBuildResult WriteIj(RtcpWriteBuffer* buffer, uint32_t jitter);
RtcpBuildResult WriteXrReferenceTime(RtcpWriteBuffer* buffer, uint32_t ssrc,
                                     uint32_t ntp_seconds,
                                     uint32_t ntp_fraction);
RtcpBuildResult WriteXrDlrr(RtcpWriteBuffer* buffer, uint32_t ssrc,
                            uint32_t source_ssrc, uint32_t last_rr,
                            uint32_t delay_since_last_rr);

}  // namespace webrtc
