/*
 * Walks a compound RTCP datagram in place and hands out one item per call. Next() runs the handler
 * for state_ until one delivers; the top-level handler reads a packet header, sets packet_end_ and
 * picks the state whose handler reads what follows. remaining_ counts the entries still due in
 * states that have a count. The handlers write into the shared item_, so a caller must use an item
 * before asking for the next. A malformed body ends its own packet, while a header that does not
 * fit the data ends the whole walk.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"

#include <string.h>

#include <algorithm>

#include "webrtc/modules/rtp_rtcp/source/rtcp_bitrate_field.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

namespace {

const uint8_t kPtIj = 195;
const uint8_t kPtSr = 200;
const uint8_t kPtRr = 201;
const uint8_t kPtSdes = 202;
const uint8_t kPtBye = 203;
const uint8_t kPtApp = 204;
const uint8_t kPtRtpfb = 205;
const uint8_t kPtPsfb = 206;
const uint8_t kPtXr = 207;

// Six 32-bit words, the span that ParseReportBlock() reads.
const size_t kReportBlockSize = 24;

// Accepts codes 32 to 123 except '%' and the backslash. Zero is refused too, so an accepted CNAME
// has no terminator inside it and strlen() gives its full length.
bool CnameCharacterOk(uint8_t c) {
  return c >= 32 && c <= 123 && c != '%' && c != '\\';
}

}  // namespace

// Keeps pointers into |data| without copying, so the buffer must outlive the parser. Input that
// fails the checks below leaves valid_ false, and the walk then yields no items.
RtcpCompoundParser::RtcpCompoundParser(const uint8_t* data, size_t length,
                                       bool reduced_size_allowed)
    : begin_(data),
      end_(data ? data + length : nullptr),
      reduced_size_allowed_(reduced_size_allowed),
      valid_(false),
      pos_(data),
      packet_end_(data),
      state_(kTopLevel),
      remaining_(0),
      kind_(kRtcpItemNone) {
  memset(&item_, 0, sizeof(item_));
  // A whole 4-byte header with version 2 in the top two bits is the least that can be walked.
  if (!data || length < 4 || (data[0] >> 6) != 2)
    return;
  // Without the reduced-size allowance, a compound datagram has to open with a sender or receiver
  // report.
  if (!reduced_size_allowed_ && data[1] != kPtSr && data[1] != kPtRr)
    return;
  valid_ = true;
}

// Rewinds to the start of the buffer, so the same datagram can be walked more than once.
RtcpItemKind RtcpCompoundParser::First() {
  pos_ = begin_;
  packet_end_ = begin_;
  state_ = kTopLevel;
  remaining_ = 0;
  return Next();
}

// Returns kRtcpItemNone at the end of the walk, and keeps doing so on further calls until First()
// rewinds.
RtcpItemKind RtcpCompoundParser::Next() {
  kind_ = kRtcpItemNone;
  if (!valid_)
    return kind_;
  while (true) {
    bool delivered = false;
    switch (state_) {
      case kTopLevel:
        delivered = ParseTopLevel();
        break;
      case kReportBlock:
        delivered = ParseReportBlock();
        break;
      case kSdesChunk:
        delivered = ParseSdesChunk();
        break;
      case kBye:
        delivered = ParseBye();
        break;
      case kJitterValue:
      case kNackEntry:
      case kTmmbrEntry:
      case kTmmbnEntry:
      case kSliEntry:
      case kFirEntry:
        delivered = ParseFixedEntry();
        break;
      case kRpsiBody:
        delivered = ParseRpsiBody();
        break;
      case kPsfbAppId:
        delivered = ParsePsfbAppId();
        break;
      case kRembBody:
        delivered = ParseRembBody();
        break;
      case kXrBlock:
        delivered = ParseXrBlock();
        break;
      case kXrDlrrEntry:
        delivered = ParseXrDlrrEntry();
        break;
      case kAppData:
        delivered = ParseAppData();
        break;
    }
    // False means that this step had nothing to hand out: it has either moved past a packet or
    // changed the state. The loop still ends, because the position never goes back and the top
    // level stops at the end of the data.
    if (delivered)
      return kind_;
  }
}

// Zero before the first packet has been read and after a packet has been used up.
size_t RtcpCompoundParser::BytesLeftInPacket() const {
  return pos_ < packet_end_ ? Left() : 0;
}

// Drops whatever is left of the current packet. kind_ stays as it is, so a handler can call this
// and still deliver an item.
void RtcpCompoundParser::EndPacket() {
  pos_ = packet_end_;
  state_ = kTopLevel;
  remaining_ = 0;
}

// Moves everything to the end of the data, where the next top-level step finds fewer than 4 bytes
// and stops again.
void RtcpCompoundParser::EndWalk() {
  pos_ = end_;
  packet_end_ = end_;
  state_ = kTopLevel;
  kind_ = kRtcpItemNone;
}

// Returns true with kind_ at kRtcpItemNone to stop the walk, true with another kind to deliver a
// header, and false when the packet is skipped.
bool RtcpCompoundParser::ParseTopLevel() {
  if (end_ - pos_ < 4 || (pos_[0] >> 6) != 2) {
    EndWalk();
    return true;
  }
  const uint8_t count = pos_[0] & 0x1f;
  const uint8_t type = pos_[1];
  // The field holds the packet's size in 32-bit words minus one: 6 gives (6 + 1) * 4 = 28 bytes,
  // the smallest sender report. The result is never below 4, so each packet moves the walk
  // forward.
  const size_t length = (static_cast<size_t>(ReadBigEndian16(pos_ + 2)) + 1) * 4;
  // With a length that overruns the data there is no way to find the next header, so the walk ends
  // here.
  if (length > static_cast<size_t>(end_ - pos_)) {
    EndWalk();
    return true;
  }
  packet_end_ = pos_ + length;
  // These five bits are a count only for some types. For feedback packets they hold the format and
  // for APP the subtype, and the states reached from there do not consult remaining_.
  remaining_ = count;
  switch (type) {
    case kPtSr:
      // A short SR or RR stops the walk, unlike the other types below, where a short packet is
      // merely skipped.
      if (length < 28) {
        EndWalk();
        return true;
      }
      item_.sr.sender_ssrc = ReadBigEndian32(pos_ + 4);
      item_.sr.ntp_most_significant = ReadBigEndian32(pos_ + 8);
      item_.sr.ntp_least_significant = ReadBigEndian32(pos_ + 12);
      item_.sr.rtp_timestamp = ReadBigEndian32(pos_ + 16);
      item_.sr.sender_packet_count = ReadBigEndian32(pos_ + 20);
      item_.sr.sender_octet_count = ReadBigEndian32(pos_ + 24);
      item_.sr.number_of_report_blocks = count;
      pos_ += 28;
      if (count > 0)
        state_ = kReportBlock;
      else
        pos_ = packet_end_;
      kind_ = kRtcpItemSr;
      return true;
    case kPtRr:
      if (length < 8) {
        EndWalk();
        return true;
      }
      item_.rr.sender_ssrc = ReadBigEndian32(pos_ + 4);
      item_.rr.number_of_report_blocks = count;
      pos_ += 8;
      // Entered even with a count of zero; ParseReportBlock() then closes the packet at once.
      // Bytes after the last block are dropped the same way.
      state_ = kReportBlock;
      kind_ = kRtcpItemRr;
      return true;
    case kPtSdes:
      if (length < 8)
        break;
      pos_ += 4;
      state_ = kSdesChunk;
      kind_ = kRtcpItemSdes;
      return true;
    case kPtBye:
      pos_ += 4;
      state_ = kBye;
      // BYE has no header item of its own: the first source is the item, and an empty BYE yields
      // nothing.
      return ParseBye();
    case kPtIj:
      pos_ += 4;
      state_ = kJitterValue;
      kind_ = kRtcpItemJitterReport;
      return true;
    case kPtApp:
      if (length < 12)
        break;
      item_.app.subtype = count;
      item_.app.name = ReadBigEndian32(pos_ + 8);
      pos_ += 12;
      state_ = kAppData;
      kind_ = kRtcpItemApp;
      return true;
    case kPtRtpfb:
    case kPtPsfb:
      if (length < 12)
        break;
      return ParseFeedbackHeader(type, count);
    case kPtXr:
      if (length < 8)
        break;
      item_.xr.originator_ssrc = ReadBigEndian32(pos_ + 4);
      pos_ += 8;
      state_ = kXrBlock;
      kind_ = kRtcpItemXr;
      return true;
    default:
      break;
  }
  // Skipped: go on with the next packet.
  EndPacket();
  return false;
}

// The caller has checked that 12 bytes are there for the two SSRCs. Unknown formats are skipped
// without an item.
bool RtcpCompoundParser::ParseFeedbackHeader(uint8_t type, uint8_t fmt) {
  item_.feedback.sender_ssrc = ReadBigEndian32(pos_ + 4);
  item_.feedback.media_ssrc = ReadBigEndian32(pos_ + 8);
  const uint8_t* const after = pos_ + 12;
  if (type == kPtRtpfb) {
    switch (fmt) {
      case 1:
        kind_ = kRtcpItemNack;
        state_ = kNackEntry;
        break;
      case 3:
        kind_ = kRtcpItemTmmbr;
        state_ = kTmmbrEntry;
        break;
      case 4:
        kind_ = kRtcpItemTmmbn;
        state_ = kTmmbnEntry;
        break;
      case 5:
        // Taken as exactly 12 bytes: reading goes on right after them.
        kind_ = kRtcpItemSrRequest;
        state_ = kTopLevel;
        break;
      default:
        EndPacket();
        return false;
    }
  } else {
    switch (fmt) {
      case 1:
        kind_ = kRtcpItemPli;
        // No entries belong to a PLI, so the top level takes over right after these 12 bytes.
        state_ = kTopLevel;
        break;
      case 2:
        kind_ = kRtcpItemSli;
        state_ = kSliEntry;
        break;
      case 3:
        kind_ = kRtcpItemRpsi;
        state_ = kRpsiBody;
        break;
      case 4:
        kind_ = kRtcpItemFir;
        state_ = kFirEntry;
        break;
      case 15:
        kind_ = kRtcpItemPsfbApp;
        state_ = kPsfbAppId;
        break;
      default:
        EndPacket();
        return false;
    }
  }
  pos_ = after;
  return true;
}

bool RtcpCompoundParser::ParseReportBlock() {
  // Both limits apply: the header's count and the bytes present. A count of 3 with room for two
  // blocks yields two.
  if (remaining_ <= 0 || Left() < kReportBlockSize) {
    EndPacket();
    return false;
  }
  item_.report_block.ssrc = ReadBigEndian32(pos_);
  item_.report_block.fraction_lost = pos_[4];
  item_.report_block.cumulative_lost = ReadBigEndian24(pos_ + 5);
  item_.report_block.extended_highest_sequence_number =
      ReadBigEndian32(pos_ + 8);
  item_.report_block.jitter = ReadBigEndian32(pos_ + 12);
  item_.report_block.last_sr = ReadBigEndian32(pos_ + 16);
  item_.report_block.delay_last_sr = ReadBigEndian32(pos_ + 20);
  pos_ += kReportBlockSize;
  --remaining_;
  kind_ = kRtcpItemReportBlock;
  return true;
}

// Reads a chunk's items up to its closing zero and delivers its CNAME only then. A chunk that
// breaks off earlier yields nothing, even if its CNAME was already copied.
bool RtcpCompoundParser::ParseSdesChunk() {
  while (remaining_ > 0) {
    if (Left() < 4)
      break;
    const uint8_t* const chunk_start = pos_;
    const uint32_t ssrc = ReadBigEndian32(pos_);
    pos_ += 4;
    bool found_cname = false;
    while (true) {
      if (pos_ >= packet_end_) {
        // The chunk runs to the end of the packet.
        EndPacket();
        return false;
      }
      const uint8_t item_type = pos_[0];
      if (item_type == 0) {
        ++pos_;
        const size_t used = static_cast<size_t>(pos_ - chunk_start);
        // Chunks are padded to a 4-byte boundary, counted from the chunk's start: 10 bytes used
        // become 12. The minimum below keeps the position inside the packet.
        const size_t padded = (used + 3) & ~static_cast<size_t>(3);
        pos_ = std::min(chunk_start + padded, packet_end_);
        break;
      }
      if (Left() < 2) {
        EndPacket();
        return false;
      }
      const uint8_t item_length = pos_[1];
      const uint8_t* const text = pos_ + 2;
      // Only CNAME (type 1) is kept. The text of other items is jumped over and may end exactly at
      // the packet's end.
      if (item_type == 1) {
        // The text must end strictly before the end of the packet.
        if (static_cast<size_t>(packet_end_ - text) <= item_length) {
          EndPacket();
          return false;
        }
        for (uint8_t i = 0; i < item_length; ++i) {
          if (!CnameCharacterOk(text[i])) {
            EndPacket();
            return false;
          }
        }
        // The length byte can be as high as 255, so text and terminator together need up to 256
        // bytes in the buffer.
        memcpy(item_.cname.cname, text, item_length);
        item_.cname.cname[item_length] = 0;
        item_.cname.ssrc = ssrc;
        found_cname = true;
      } else if (static_cast<size_t>(packet_end_ - text) < item_length) {
        EndPacket();
        return false;
      }
      pos_ = text + item_length;
    }
    if (found_cname) {
      --remaining_;
      kind_ = kRtcpItemSdesCname;
      return true;
    }
  }
  EndPacket();
  return false;
}

bool RtcpCompoundParser::ParseBye() {
  if (remaining_ <= 0 || Left() < 4) {
    EndPacket();
    return false;
  }
  item_.bye.ssrc = ReadBigEndian32(pos_);
  pos_ += 4;
  --remaining_;
  // Only the first source is reported: jump over the others.
  if (static_cast<size_t>(remaining_) * 4 <= Left())
    pos_ += remaining_ * 4;
  remaining_ = 0;
  kind_ = kRtcpItemBye;
  return true;
}

// Handles the states whose entries have a fixed size, one entry per call. Only jitter values obey
// remaining_; the feedback entries have no count and run until too few bytes are left for another.
bool RtcpCompoundParser::ParseFixedEntry() {
  switch (state_) {
    case kJitterValue:
      if (remaining_ <= 0 || Left() < 4)
        break;
      item_.jitter.jitter = ReadBigEndian32(pos_);
      pos_ += 4;
      --remaining_;
      kind_ = kRtcpItemJitterValue;
      return true;
    case kNackEntry:
      if (Left() < 4)
        break;
      // The mask is passed on unexpanded. Bit i stands for packet_id + i + 1, so id 100 with mask
      // 0x0005 reports 100, 101 and 103 as lost.
      item_.nack.packet_id = ReadBigEndian16(pos_);
      item_.nack.bitmask = ReadBigEndian16(pos_ + 2);
      pos_ += 4;
      kind_ = kRtcpItemNackEntry;
      return true;
    case kTmmbrEntry:
    case kTmmbnEntry: {
      if (Left() < 8)
        break;
      // The word packs a 6-bit exponent, a 17-bit mantissa and a 9-bit overhead. Exponent 3 with
      // mantissa 125000 is 1000000 bit/s, stored as 1000 kbps; the division comes after saturation
      // and rounds down.
      const uint32_t word = ReadBigEndian32(pos_ + 4);
      const uint8_t exponent = static_cast<uint8_t>(word >> 26);
      const uint32_t mantissa = (word >> 9) & 0x1FFFF;
      item_.tmmb.ssrc = ReadBigEndian32(pos_);
      item_.tmmb.max_total_media_bitrate_kbps =
          RtcpBitrateFromField(mantissa, exponent) / 1000;
      item_.tmmb.measured_overhead = word & 0x1FF;
      pos_ += 8;
      kind_ = state_ == kTmmbrEntry ? kRtcpItemTmmbrEntry : kRtcpItemTmmbnEntry;
      return true;
    }
    case kSliEntry: {
      if (Left() < 4)
        break;
      const uint32_t word = ReadBigEndian32(pos_);
      // The word splits into 13, 13 and 6 bits, from the top down.
      item_.sli.first_mb = static_cast<uint16_t>(word >> 19);
      item_.sli.number_of_mb = static_cast<uint16_t>((word >> 6) & 0x1FFF);
      item_.sli.picture_id = static_cast<uint8_t>(word & 0x3F);
      pos_ += 4;
      kind_ = kRtcpItemSliEntry;
      return true;
    }
    case kFirEntry:
      if (Left() < 8)
        break;
      item_.fir.ssrc = ReadBigEndian32(pos_);
      item_.fir.command_sequence_number = pos_[4];
      pos_ += 8;
      kind_ = kRtcpItemFirEntry;
      return true;
    default:
      break;
  }
  EndPacket();
  return false;
}

bool RtcpCompoundParser::ParseRpsiBody() {
  const size_t rest = Left();
  // Two bytes precede the bit string, so these limits let through strings of 2 to 30 bytes.
  if (rest < 4 || rest > 32) {
    EndPacket();
    return false;
  }
  const uint8_t padding_bits = pos_[0];
  const size_t bit_string_bytes = rest - 2;
  // More padding bits than the string has would leave a negative count
  // that a reader would take as a huge one.
  if (padding_bits > bit_string_bytes * 8) {
    EndPacket();
    return false;
  }
  item_.rpsi.payload_type = pos_[1] & 0x7f;
  memcpy(item_.rpsi.native_bit_string, pos_ + 2, bit_string_bytes);
  // With 8 bytes left and 4 padding bits, this is 6 * 8 - 4 = 44 bits.
  item_.rpsi.number_of_valid_bits =
      static_cast<uint16_t>(bit_string_bytes * 8 - padding_bits);
  EndPacket();
  kind_ = kRtcpItemRpsi;
  return true;
}

// Other application-defined feedback is skipped here, after its kRtcpItemPsfbApp header has
// already been delivered.
bool RtcpCompoundParser::ParsePsfbAppId() {
  if (Left() < 4 || memcmp(pos_, "REMB", 4) != 0) {
    EndPacket();
    return false;
  }
  pos_ += 4;
  state_ = kRembBody;
  kind_ = kRtcpItemRemb;
  return true;
}

bool RtcpCompoundParser::ParseRembBody() {
  if (Left() < 4) {
    EndPacket();
    return false;
  }
  const uint8_t n = pos_[0];
  // The byte's upper six bits are the exponent and its lower two the top of the 18-bit mantissa.
  // 0x06 followed by two zero bytes gives exponent 1 and mantissa 131072, hence 262144 bit/s.
  const uint8_t exponent = pos_[1] >> 2;
  const uint32_t mantissa =
      (static_cast<uint32_t>(pos_[1] & 0x03) << 16) | ReadBigEndian16(pos_ + 2);
  pos_ += 4;
  // Checked before item_.remb is written, so a list cut short delivers no bitrate either.
  if (Left() < 4u * n) {
    EndPacket();
    return false;
  }
  item_.remb.bitrate_bps = RtcpBitrateFromField(mantissa, exponent);
  item_.remb.number_of_ssrcs = n;
  for (uint8_t i = 0; i < n; ++i)
    item_.remb.ssrcs[i] = ReadBigEndian32(pos_ + 4 * i);
  EndPacket();
  kind_ = kRtcpItemRembEntry;
  return true;
}

bool RtcpCompoundParser::ParseXrBlock() {
  while (true) {
    if (Left() < 4)
      break;
    const uint8_t block_type = pos_[0];
    // Length of the block in 32-bit words, not counting its own 4-byte header.
    const size_t block_words = ReadBigEndian16(pos_ + 2);
    if (block_type == 4) {
      if (block_words != 2 || Left() < 12)
        break;
      item_.xr_reference_time.ntp_most_significant = ReadBigEndian32(pos_ + 4);
      item_.xr_reference_time.ntp_least_significant = ReadBigEndian32(pos_ + 8);
      pos_ += 12;
      kind_ = kRtcpItemXrReferenceTime;
      return true;
    }
    if (block_type == 5) {
      // Each DLRR entry takes three words, so a length of 6 announces two entries. Whether they
      // are really present is checked entry by entry in ParseXrDlrrEntry().
      if (block_words % 3 != 0)
        break;
      pos_ += 4;
      remaining_ = static_cast<int>(block_words / 3);
      state_ = kXrDlrrEntry;
      kind_ = kRtcpItemXrDlrr;
      return true;
    }
    if (block_type == 7) {
      // Eight words plus the header make the 36 bytes consumed below.
      if (block_words != 8 || Left() < 36)
        break;
      const uint8_t* p = pos_ + 4;
      item_.xr_voip.ssrc = ReadBigEndian32(p);
      RtcpVoipMetric& m = item_.xr_voip.metric;
      m.lossRate = p[4];
      m.discardRate = p[5];
      m.burstDensity = p[6];
      m.gapDensity = p[7];
      m.burstDuration = ReadBigEndian16(p + 8);
      m.gapDuration = ReadBigEndian16(p + 10);
      m.roundTripDelay = ReadBigEndian16(p + 12);
      m.endSystemDelay = ReadBigEndian16(p + 14);
      m.signalLevel = p[16];
      m.noiseLevel = p[17];
      m.RERL = p[18];
      m.Gmin = p[19];
      m.Rfactor = p[20];
      m.extRfactor = p[21];
      m.MOSLQ = p[22];
      m.MOSCQ = p[23];
      m.RXconfig = p[24];
      // p[25] is reserved.
      m.JBnominal = ReadBigEndian16(p + 26);
      m.JBmax = ReadBigEndian16(p + 28);
      m.JBabsMax = ReadBigEndian16(p + 30);
      pos_ += 36;
      kind_ = kRtcpItemXrVoipMetric;
      return true;
    }
    // Unknown block: skipped by its length when it lies inside the packet.
    if (4 + 4 * block_words > Left())
      break;
    // Moves at least 4 bytes even for an empty block, so the loop always gets closer to the
    // packet's end.
    pos_ += 4 + 4 * block_words;
  }
  EndPacket();
  return false;
}

bool RtcpCompoundParser::ParseXrDlrrEntry() {
  // The block is finished, but the packet may hold more: go back to reading block headers from
  // here.
  if (remaining_ <= 0) {
    state_ = kXrBlock;
    return false;
  }
  if (Left() < 12) {
    EndPacket();
    return false;
  }
  item_.xr_dlrr.ssrc = ReadBigEndian32(pos_);
  item_.xr_dlrr.last_rr = ReadBigEndian32(pos_ + 4);
  item_.xr_dlrr.delay_last_rr = ReadBigEndian32(pos_ + 8);
  pos_ += 12;
  --remaining_;
  kind_ = kRtcpItemXrDlrrEntry;
  return true;
}

// The state stays kAppData, so data larger than one item's buffer comes out in successive pieces.
// The packet is closed when fewer than 4 bytes remain.
bool RtcpCompoundParser::ParseAppData() {
  if (Left() < 4) {
    EndPacket();
    return false;
  }
  const size_t n = std::min(Left(), kRtcpAppDataSize);
  memcpy(item_.app_data.data, pos_, n);
  item_.app_data.size = static_cast<uint16_t>(n);
  pos_ += n;
  kind_ = kRtcpItemAppData;
  return true;
}

}  // namespace webrtc
