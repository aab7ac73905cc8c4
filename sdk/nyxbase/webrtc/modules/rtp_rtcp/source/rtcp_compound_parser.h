#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"

namespace webrtc {

// What the compound parser hands out, one item at a time.
enum RtcpItemKind {
  kRtcpItemNone,
  kRtcpItemRr,
  kRtcpItemSr,
  kRtcpItemReportBlock,
  kRtcpItemSdes,
  kRtcpItemSdesCname,
  kRtcpItemBye,
  kRtcpItemJitterReport,
  kRtcpItemJitterValue,
  kRtcpItemNack,
  kRtcpItemNackEntry,
  kRtcpItemPli,
  kRtcpItemRpsi,
  kRtcpItemSli,
  kRtcpItemSliEntry,
  kRtcpItemPsfbApp,
  kRtcpItemRemb,
  kRtcpItemRembEntry,
  kRtcpItemTmmbr,
  kRtcpItemTmmbrEntry,
  kRtcpItemTmmbn,
  kRtcpItemTmmbnEntry,
  kRtcpItemFir,
  kRtcpItemFirEntry,
  kRtcpItemSrRequest,
  kRtcpItemXr,
  kRtcpItemXrReferenceTime,
  kRtcpItemXrDlrr,
  kRtcpItemXrDlrrEntry,
  kRtcpItemXrVoipMetric,
  kRtcpItemApp,
  kRtcpItemAppData,
};

const size_t kRtcpCnameSize = 256;
const size_t kRtcpRpsiDataSize = 30;
const size_t kRtcpAppDataSize = 128;
const size_t kRtcpMaxRembSsrcs = 255;

// The content of the current item; which member is meaningful depends on
// the kind (see each member).
struct RtcpItem {
  // kRtcpItemRr.
  struct {
    uint32_t sender_ssrc;
    uint8_t number_of_report_blocks;
  } rr;
  // kRtcpItemSr.
  struct {
    uint32_t sender_ssrc;
    uint32_t ntp_most_significant;
    uint32_t ntp_least_significant;
    uint32_t rtp_timestamp;
    uint32_t sender_packet_count;
    uint32_t sender_octet_count;
    uint8_t number_of_report_blocks;
  } sr;
  // kRtcpItemReportBlock.
  struct {
    uint32_t ssrc;
    uint8_t fraction_lost;
    uint32_t cumulative_lost;
    uint32_t extended_highest_sequence_number;
    uint32_t jitter;
    uint32_t last_sr;
    uint32_t delay_last_sr;
  } report_block;
  // kRtcpItemSdesCname: NUL-terminated.
  struct {
    uint32_t ssrc;
    char cname[kRtcpCnameSize];
  } cname;
  // kRtcpItemBye: the first source.
  struct {
    uint32_t ssrc;
  } bye;
  // kRtcpItemJitterValue.
  struct {
    uint32_t jitter;
  } jitter;
  // kRtcpItemNack, Pli, Sli, PsfbApp, Tmmbr, Tmmbn, Fir and the first
  // kRtcpItemRpsi.
  struct {
    uint32_t sender_ssrc;
    uint32_t media_ssrc;
  } feedback;
  // kRtcpItemNackEntry.
  struct {
    uint16_t packet_id;
    uint16_t bitmask;
  } nack;
  // The second kRtcpItemRpsi.
  struct {
    uint8_t payload_type;
    uint8_t native_bit_string[kRtcpRpsiDataSize];
    uint16_t number_of_valid_bits;
  } rpsi;
  // kRtcpItemSliEntry.
  struct {
    uint16_t first_mb;
    uint16_t number_of_mb;
    uint8_t picture_id;
  } sli;
  // kRtcpItemRembEntry.
  struct {
    uint32_t bitrate_bps;
    uint8_t number_of_ssrcs;
    uint32_t ssrcs[kRtcpMaxRembSsrcs];
  } remb;
  // kRtcpItemTmmbrEntry and kRtcpItemTmmbnEntry.
  struct {
    uint32_t ssrc;
    uint32_t max_total_media_bitrate_kbps;
    uint32_t measured_overhead;
  } tmmb;
  // kRtcpItemFirEntry.
  struct {
    uint32_t ssrc;
    uint8_t command_sequence_number;
  } fir;
  // kRtcpItemXr.
  struct {
    uint32_t originator_ssrc;
  } xr;
  // kRtcpItemXrReferenceTime.
  struct {
    uint32_t ntp_most_significant;
    uint32_t ntp_least_significant;
  } xr_reference_time;
  // kRtcpItemXrDlrrEntry.
  struct {
    uint32_t ssrc;
    uint32_t last_rr;
    uint32_t delay_last_rr;
  } xr_dlrr;
  // kRtcpItemXrVoipMetric.
  struct {
    uint32_t ssrc;
    RtcpVoipMetric metric;
  } xr_voip;
  // kRtcpItemApp.
  struct {
    uint8_t subtype;
    uint32_t name;
  } app;
  // kRtcpItemAppData.
  struct {
    uint8_t data[kRtcpAppDataSize];
    uint16_t size;
  } app_data;
};

// Walks one received compound RTCP datagram and hands out its content as a
// sequence of typed items. Works in place: the buffer must outlive the
// parser. Malformed input ends the current packet or, for a bad common
// header, a truncated SR or RR, or a packet overrunning the datagram, the
// whole walk; it never reads outside the buffer.
//
//   RtcpCompoundParser parser(data, length, true);
//   for (RtcpItemKind k = parser.First(); k != kRtcpItemNone; k = parser.Next())
//     ... parser.CurrentItem() ...
class RtcpCompoundParser {
 public:
  // Valid when at least 4 bytes of version 2 are there and, unless
  // |reduced_size_allowed|, the first packet is an SR or RR.
  RtcpCompoundParser(const uint8_t* data, size_t length,
                     bool reduced_size_allowed);

  bool Valid() const { return valid_; }

  RtcpItemKind First();
  RtcpItemKind Next();

  RtcpItemKind CurrentKind() const { return kind_; }
  const RtcpItem& CurrentItem() const { return item_; }

  // Bytes from the read position to the end of the current packet.
  size_t BytesLeftInPacket() const;

 private:
  enum State {
    kTopLevel,
    kReportBlock,
    kSdesChunk,
    kBye,
    kJitterValue,
    kNackEntry,
    kTmmbrEntry,
    kTmmbnEntry,
    kSliEntry,
    kRpsiBody,
    kFirEntry,
    kPsfbAppId,
    kRembBody,
    kXrBlock,
    kXrDlrrEntry,
    kAppData,
  };

  // Each returns true when it delivered an item (kind_ set; kRtcpItemNone
  // once the walk has ended) and false when the loop should go on.
  bool ParseTopLevel();
  bool ParseFeedbackHeader(uint8_t type, uint8_t fmt);
  bool ParseReportBlock();
  bool ParseSdesChunk();
  bool ParseBye();
  bool ParseFixedEntry();
  bool ParseRpsiBody();
  bool ParsePsfbAppId();
  bool ParseRembBody();
  bool ParseXrBlock();
  bool ParseXrDlrrEntry();
  bool ParseAppData();

  void EndPacket();
  void EndWalk();
  size_t Left() const { return static_cast<size_t>(packet_end_ - pos_); }

  const uint8_t* const begin_;
  const uint8_t* const end_;
  const bool reduced_size_allowed_;
  bool valid_;
  const uint8_t* pos_;
  const uint8_t* packet_end_;
  State state_;
  int remaining_;
  RtcpItemKind kind_;
  RtcpItem item_;
};

}  // namespace webrtc
