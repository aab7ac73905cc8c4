/*
 * Serialises RTCP packet kinds into a caller's buffer at its current position, so that successive
 * calls build up one compound packet. Writers that lay out the bytes themselves test the size with
 * Fits and then append through Writer, which moves the shared pos. WriteRtcpPacket instead lets a
 * packet object build itself in the remaining space and learns the length through PositionSink.
 * The space test comes before the first byte, so a rejected kind leaves pos where it was and the
 * packet built so far stays intact. Length fields follow the RTCP convention: the size in 32-bit
 * words, less one.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_writers.h"

#include <string.h>

#include <algorithm>

#include "webrtc/base/logging.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_bitrate_field.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/source/tmmbr_negotiator.h"

namespace webrtc {

namespace {

// RTCP packet types, the second byte of a packet's header. The two feedback types, 205 and 206,
// are shared by several kinds, which the low 5 bits of the first byte tell apart.
const uint8_t kPtIj = 195;
const uint8_t kPtBye = 203;
const uint8_t kPtApp = 204;
const uint8_t kPtRtpfb = 205;
const uint8_t kPtPsfb = 206;
const uint8_t kPtXr = 207;

// WriteNack fills only the low byte of the length field, with 2 + entries, so 253 entries give
// 255, the most that byte can hold.
const int kMaxNackEntries = 253;

// The fitting rule of the byte-by-byte writers: a kind that would reach the
// end of the buffer does not fit.
bool Fits(const RtcpWriteBuffer& b, size_t required) {
  // Strictly less, so one byte stays unused: with a size of 1450, 8 more bytes fit at pos 1441
  // (1449 < 1450) but not at 1442.
  return b.pos + required < b.size;
}

// Appends big-endian values at the buffer's pos. It does no bounds check of its own, so a caller
// must have passed Fits for the whole size first. The position lives in the buffer and not here,
// which lets a caller read or move buffer->pos between two calls, as WriteNack and WriteApp do.
class Writer {
 public:
  explicit Writer(RtcpWriteBuffer* b) : b_(b) {}
  void U8(uint8_t v) { b_->data[b_->pos++] = v; }
  void U16(uint16_t v) {
    WriteBigEndian16(b_->data + b_->pos, v);
    b_->pos += 2;
  }
  void U32(uint32_t v) {
    WriteBigEndian32(b_->data + b_->pos, v);
    b_->pos += 4;
  }
  void Zeros(size_t n) {
    memset(b_->data + b_->pos, 0, n);
    b_->pos += n;
  }

 private:
  RtcpWriteBuffer* b_;
};

// Receives the length of a packet that was built in place in the buffer. The bytes are already
// where they belong, so only pos has to move and the data pointer is ignored.
class PositionSink : public RtcpBufferSink {
 public:
  explicit PositionSink(RtcpWriteBuffer* b) : b_(b) {}
  void OnPacketReady(uint8_t* /* data */, size_t length) override {
    b_->pos += length;
  }

 private:
  RtcpWriteBuffer* b_;
};

// A bit rate in bit/s from kbit/s, held at the 32-bit maximum.
uint32_t KbpsToBps(uint32_t kbps) {
  // Multiplied in 64 bits, since 5000000 kbit/s is 5000000000 bit/s and would wrap in 32 bits; it
  // is returned as 0xFFFFFFFF instead.
  const uint64_t bps = static_cast<uint64_t>(kbps) * 1000;
  return bps > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bps);
}

// The 32-bit word of a TMMBR/TMMBN entry: exponent (6), mantissa (17),
// overhead (9).
uint32_t TmmbWord(uint32_t bitrate_bps, uint32_t overhead) {
  uint32_t mantissa;
  uint8_t exponent;
  // The mantissa is limited to 17 bits (131071), so larger rates are shifted down: 300000 bit/s
  // becomes mantissa 75000 with exponent 2. The mantissa then sits in bits 9 to 25, between the
  // overhead and the exponent.
  RtcpBitrateToField(bitrate_bps, 17, &mantissa, &exponent);
  return (static_cast<uint32_t>(exponent) << 26) | (mantissa << 9) |
         (overhead & 0x1FF);
}

}  // namespace

// Unlike the kinds checked by Fits, a packet object gets all the remaining bytes and may end
// exactly at the buffer's end.
RtcpBuildResult WriteRtcpPacket(RtcpWriteBuffer* buffer,
                                const RtcpWriterBase& packet) {
  PositionSink sink(buffer);
  // With no space left the packet object is not asked at all; this also keeps the subtraction
  // below from reaching zero or wrapping.
  if (buffer->pos >= buffer->size)
    return kBuildTruncated;
  if (!packet.BuildExternalBuffer(buffer->data + buffer->pos,
                                  buffer->size - buffer->pos, &sink)) {
    return kBuildTruncated;
  }
  return kBuildOk;
}

RtcpBuildResult WriteBye(RtcpWriteBuffer* buffer, uint32_t ssrc,
                         const std::vector<uint32_t>& csrcs) {
  // Up to 15 CSRCs (an RTP header's worth); the count field has 5 bits.
  const size_t n = std::min<size_t>(csrcs.size(), 30);
  // Header and own SSRC take 8 bytes, each CSRC 4 more.
  if (!Fits(*buffer, 8 + 4 * n))
    return kBuildTruncated;
  Writer w(buffer);
  // The count covers the own SSRC as well, so the cap of 30 CSRCs gives at most 31, the largest
  // 5-bit value. Two CSRCs give 0x83 and a length of 3, for 16 bytes.
  w.U8(static_cast<uint8_t>(0x80 + 1 + n));
  w.U8(kPtBye);
  w.U16(static_cast<uint16_t>(1 + n));
  w.U32(ssrc);
  for (size_t i = 0; i < n; ++i)
    w.U32(csrcs[i]);
  return kBuildOk;
}

RtcpBuildResult WritePli(RtcpWriteBuffer* buffer, uint32_t ssrc,
                         uint32_t remote_ssrc) {
  if (!Fits(*buffer, 12))
    return kBuildTruncated;
  Writer w(buffer);
  // 0x80 is RTP version 2 without padding; the low 5 bits hold the feedback format, here 1 for a
  // PLI. The other feedback writers form their first byte the same way.
  w.U8(0x81);
  w.U8(kPtPsfb);
  w.U16(2);
  w.U32(ssrc);
  w.U32(remote_ssrc);
  return kBuildOk;
}

// Works in list order without sorting, so 2,1 stays "2,1" and a repeated number starts a new run.
// An empty list gives an empty text.
std::string NackListText(const std::vector<uint16_t>& numbers) {
  std::string text;
  size_t i = 0;
  while (i < numbers.size()) {
    size_t j = i;
    // The cast makes the successor wrap at 16 bits, so 65535, 0, 1 is a single run, "65535-1".
    while (j + 1 < numbers.size() &&
           numbers[j + 1] == static_cast<uint16_t>(numbers[j] + 1)) {
      ++j;
    }
    if (!text.empty())
      text += ",";
    text += std::to_string(numbers[i]);
    if (j > i)
      text += "-" + std::to_string(numbers[j]);
    i = j + 1;
  }
  return text;
}

RtcpBuildResult WriteNack(RtcpWriteBuffer* buffer, uint32_t ssrc,
                          uint32_t remote_ssrc, const uint16_t* nack_list,
                          int nack_size, std::vector<uint16_t>* consumed,
                          std::string* trace_text) {
  // 12 bytes of header and SSRCs plus one 4-byte entry, so a list with numbers in it gets at least
  // one of them written.
  if (!Fits(*buffer, 16)) {
    LOG(LS_WARNING) << "Failed to build NACK.";
    return kBuildTruncated;
  }
  const size_t start = buffer->pos;
  Writer w(buffer);
  w.U8(0x81);
  w.U8(kPtRtpfb);
  w.U16(0);  // length, set below
  w.U32(ssrc);
  w.U32(remote_ssrc);
  // Taken after the fixed 12 bytes are written, so buffer->pos already points at the first entry.
  // With size 1450 and a start at 1000, 438 bytes remain, which is 109 entries.
  const int max_entries = std::min<int>(
      kMaxNackEntries, static_cast<int>((buffer->size - buffer->pos) / 4));
  consumed->clear();
  int entries = 0;
  int i = 0;
  // Greedy packing: the first number not yet written becomes an entry's base, and the numbers that
  // follow it in the list join its bitmask while they lie within the next 16 sequence numbers.
  while (i < nack_size && entries < max_entries) {
    const uint16_t pid = nack_list[i++];
    consumed->push_back(pid);
    uint16_t bitmask = 0;
    while (i < nack_size) {
      // Bit 0 stands for pid + 1 and bit 15 for pid + 16. After base 5, number 21 gives shift 15
      // and still joins, while 22 gives 16 and starts a new entry. The 16-bit cast lets a base of
      // 65535 cover 0 and 1, and turns a repeat of the base or a slightly older number into a
      // large shift, which also ends the entry.
      const uint16_t shift = static_cast<uint16_t>(nack_list[i] - pid - 1);
      if (shift > 15)
        break;
      bitmask |= static_cast<uint16_t>(1u << shift);
      consumed->push_back(nack_list[i++]);
    }
    w.U16(pid);
    w.U16(bitmask);
    ++entries;
  }
  // Known only now that the entries are counted: two words of SSRCs plus one word per entry.
  buffer->data[start + 2] = 0;
  buffer->data[start + 3] = static_cast<uint8_t>(2 + entries);
  // The numbers left over are not in consumed, which is how the caller can tell what was really
  // requested.
  if (i < nack_size)
    LOG(LS_WARNING) << "Nack list too large for one packet.";
  *trace_text = NackListText(*consumed);
  return kBuildOk;
}

RtcpBuildResult WriteFir(RtcpWriteBuffer* buffer, uint32_t ssrc,
                         uint32_t remote_ssrc, uint8_t sequence_number) {
  if (!Fits(*buffer, 20))
    return kBuildTruncated;
  Writer w(buffer);
  w.U8(0x84);
  w.U8(kPtPsfb);
  w.U16(4);
  w.U32(ssrc);
  // The media source field stays 0 for a FIR; the target is named in the entry that follows,
  // together with the command sequence number.
  w.U32(0);
  w.U32(remote_ssrc);
  w.U8(sequence_number);
  w.Zeros(3);
  return kBuildOk;
}

RtcpBuildResult WriteTmmbr(RtcpWriteBuffer* buffer, uint32_t ssrc,
                           uint32_t remote_ssrc, uint32_t target_kbps,
                           uint32_t packet_overhead,
                           TmmbrNegotiator* negotiator, bool owns_set) {
  if (!negotiator)
    return kBuildFailed;
  // This is the negotiator's own set and not a copy, so the entry added below stays in it after
  // the call, even when the result is skipped or truncated.
  TmmbrSet* candidates = negotiator->CandidateSet();
  const uint32_t length = candidates->lengthOfSet();
  // With no candidates there is nothing to compare against and the request goes straight to the
  // writing.
  if (length > 0) {
    for (uint32_t i = 0; i < length; ++i) {
      // The same request again would change nothing.
      if (candidates->Bitrate(i) == target_kbps &&
          candidates->Overhead(i) == packet_overhead) {
        return kBuildSkipped;
      }
    }
    // An owner skips the negotiation, because its new request replaces the limit it set itself.
    // The check for an identical request above still applies to it.
    if (!owns_set) {
      // Would our own request join the bounding set?
      candidates->AllocateKeeping(length + 1);
      candidates->AddEntry(target_kbps, packet_overhead, ssrc);
      TmmbrSet* bounding = nullptr;
      const int32_t n = negotiator->FindBoundingSet(&bounding);
      // No bounding set, or one without our SSRC, means that other limits already cover this
      // request.
      if (n <= 0 || !negotiator->IsOwner(ssrc, static_cast<uint32_t>(n)))
        return kBuildSkipped;
    }
  }
  // Tested before the space, so a zero target returns ok even when the buffer is full.
  if (target_kbps == 0)
    return kBuildOk;
  if (!Fits(*buffer, 20))
    return kBuildTruncated;
  Writer w(buffer);
  w.U8(0x83);
  w.U8(kPtRtpfb);
  w.U16(4);
  w.U32(ssrc);
  w.U32(0);
  w.U32(remote_ssrc);
  w.U32(TmmbWord(KbpsToBps(target_kbps), packet_overhead));
  return kBuildOk;
}

RtcpBuildResult WriteTmmbn(RtcpWriteBuffer* buffer, uint32_t ssrc,
                           const TmmbrSet& bounding_set) {
  const uint32_t n = bounding_set.lengthOfSet();
  // Room is asked for all n entries, including those with a zero rate that are left out below.
  if (!Fits(*buffer, 12 + 8 * static_cast<size_t>(n))) {
    LOG(LS_WARNING) << "Failed to build TMMBN.";
    return kBuildTruncated;
  }
  const size_t start = buffer->pos;
  Writer w(buffer);
  w.U8(0x84);
  w.U8(kPtRtpfb);
  w.U16(0);
  w.U32(ssrc);
  w.U32(0);
  uint32_t written = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (bounding_set.Bitrate(i) == 0)
      continue;
    w.U32(bounding_set.Ssrc(i));
    w.U32(TmmbWord(KbpsToBps(bounding_set.Bitrate(i)),
                   bounding_set.Overhead(i)));
    ++written;
  }
  // Set last because only the written entries count, two words each. With none written the length
  // is 2 and the packet is just its 12 fixed bytes.
  WriteBigEndian16(buffer->data + start + 2,
                   static_cast<uint16_t>(2 + 2 * written));
  return kBuildOk;
}

RtcpBuildResult WriteXrVoipMetric(RtcpWriteBuffer* buffer, uint32_t ssrc,
                                  uint32_t remote_ssrc,
                                  const RtcpVoipMetric& m) {
  // 44 bytes are 11 words, hence the packet length 10. The report block inside has its own length,
  // 8 words after its 4-byte header.
  if (!Fits(*buffer, 44))
    return kBuildTruncated;
  Writer w(buffer);
  w.U8(0x80);
  w.U8(kPtXr);
  w.U16(10);
  w.U32(ssrc);
  w.U8(7);
  w.U8(0);
  w.U16(8);
  w.U32(remote_ssrc);
  // Written field by field, so neither the struct's padding nor the host's byte order reaches the
  // wire.
  w.U8(m.lossRate);
  w.U8(m.discardRate);
  w.U8(m.burstDensity);
  w.U8(m.gapDensity);
  w.U16(m.burstDuration);
  w.U16(m.gapDuration);
  w.U16(m.roundTripDelay);
  w.U16(m.endSystemDelay);
  w.U8(m.signalLevel);
  w.U8(m.noiseLevel);
  w.U8(m.RERL);
  w.U8(m.Gmin);
  w.U8(m.Rfactor);
  w.U8(m.extRfactor);
  w.U8(m.MOSLQ);
  w.U8(m.MOSCQ);
  w.U8(m.RXconfig);
  w.U8(0);
  w.U16(m.JBnominal);
  w.U16(m.JBmax);
  w.U16(m.JBabsMax);
  return kBuildOk;
}

RtcpBuildResult WriteApp(RtcpWriteBuffer* buffer, uint32_t ssrc,
                         uint8_t subtype, uint32_t name, const uint8_t* data,
                         size_t length) {
  if (!data || length == 0) {
    LOG(LS_WARNING) << "Failed to build app specific.";
    return kBuildFailed;
  }
  if (!Fits(*buffer, 12 + length)) {
    LOG(LS_WARNING) << "Failed to build app specific.";
    return kBuildTruncated;
  }
  Writer w(buffer);
  w.U8(static_cast<uint8_t>(0x80 + (subtype & 0x1f)));
  w.U8(kPtApp);
  // Counts whole words, which is why the data has to be a multiple of 4: 8 bytes give 8 / 4 + 2 =
  // 4, a packet of 20 bytes.
  w.U16(static_cast<uint16_t>(length / 4 + 2));
  w.U32(ssrc);
  w.U32(name);
  memcpy(buffer->data + buffer->pos, data, length);
  buffer->pos += length;
  return kBuildOk;
}

RtcpBuildResult WriteSli(RtcpWriteBuffer* buffer, uint32_t ssrc,
                         uint32_t remote_ssrc, uint64_t picture_id) {
  if (!Fits(*buffer, 16))
    return kBuildTruncated;
  Writer w(buffer);
  w.U8(0x82);
  w.U8(kPtPsfb);
  w.U16(3);
  w.U32(ssrc);
  w.U32(remote_ssrc);
  // First macroblock 0, all 0x1FFF macroblocks, the picture id's low 6 bits.
  w.U32((0u << 19) | (0x1FFFu << 6) | static_cast<uint32_t>(picture_id & 0x3F));
  return kBuildOk;
}

RtcpBuildResult WriteRpsi(RtcpWriteBuffer* buffer, uint32_t ssrc,
                          uint32_t remote_ssrc, uint8_t payload_type,
                          uint64_t picture_id) {
  if (payload_type == 0xFF)
    return kBuildFailed;
  // 24 is the largest form, 12 + 2 + 10 bytes, and is asked for even when a small picture id needs
  // only 16.
  if (!Fits(*buffer, 24))
    return kBuildTruncated;
  // 7 bits per byte, as many bytes as the highest set bit needs.
  int bytes = 1;
  // Stops at 10 bytes, enough for 64 bits at 7 per byte, which also keeps the shift at 63 or
  // below. Zero still takes one byte.
  while (bytes < 10 && (picture_id >> (7 * bytes)) != 0)
    ++bytes;
  // Fills the two leading bytes and the picture id up to a 32-bit boundary. An id of 1 << 42 takes
  // 7 bytes, so 2 + 7 = 9 needs 3 more to reach 12, which matches length 5.
  const int padding = (4 - (2 + bytes) % 4) % 4;
  const uint16_t length = bytes <= 2 ? 3 : (bytes <= 6 ? 4 : 5);
  Writer w(buffer);
  w.U8(0x83);
  w.U8(kPtPsfb);
  w.U16(length);
  w.U32(ssrc);
  w.U32(remote_ssrc);
  w.U8(static_cast<uint8_t>(padding * 8));
  w.U8(payload_type);
  for (int i = bytes - 1; i >= 0; --i) {
    const uint8_t seven = static_cast<uint8_t>((picture_id >> (7 * i)) & 0x7F);
    // Most significant group first; the high bit marks that another byte follows and is clear on
    // the last one.
    w.U8(i > 0 ? (0x80 | seven) : seven);
  }
  w.Zeros(padding);
  return kBuildOk;
}

RtcpBuildResult WriteRemb(RtcpWriteBuffer* buffer, uint32_t ssrc,
                          uint32_t bitrate_bps,
                          const std::vector<uint32_t>& ssrcs) {
  // The number of SSRCs travels in one byte, so those past 255 are dropped.
  const size_t n = std::min<size_t>(ssrcs.size(), 255);
  if (!Fits(*buffer, 20 + 4 * n))
    return kBuildTruncated;
  uint32_t mantissa;
  uint8_t exponent;
  RtcpBitrateToField(bitrate_bps, 18, &mantissa, &exponent);
  Writer w(buffer);
  w.U8(0x8F);
  w.U8(kPtPsfb);
  w.U16(static_cast<uint16_t>(n + 4));
  w.U32(ssrc);
  w.U32(0);
  w.U8('R');
  w.U8('E');
  w.U8('M');
  w.U8('B');
  w.U8(static_cast<uint8_t>(n));
  // The 18-bit mantissa is split: its top 2 bits share a byte with the 6-bit exponent and the low
  // 16 follow. 500000 bit/s is mantissa 250000 (0x3D090) with exponent 1, so this byte is 0x07 and
  // the next two are 0xD090.
  w.U8(static_cast<uint8_t>((exponent << 2) | ((mantissa >> 16) & 0x03)));
  w.U16(static_cast<uint16_t>(mantissa & 0xFFFF));
  for (size_t i = 0; i < n; ++i)
    w.U32(ssrcs[i]);
  return kBuildOk;
}

// Carries a single jitter value and no SSRC, so the packet is only 8 bytes long.
RtcpBuildResult WriteIj(RtcpWriteBuffer* buffer, uint32_t jitter) {
  if (!Fits(*buffer, 8))
    return kBuildTruncated;
  Writer w(buffer);
  w.U8(0x81);
  w.U8(kPtIj);
  w.U16(1);
  w.U32(jitter);
  return kBuildOk;
}

RtcpBuildResult WriteXrReferenceTime(RtcpWriteBuffer* buffer, uint32_t ssrc,
                                     uint32_t ntp_seconds,
                                     uint32_t ntp_fraction) {
  if (!Fits(*buffer, 20))
    return kBuildTruncated;
  Writer w(buffer);
  w.U8(0x80);
  w.U8(kPtXr);
  w.U16(4);
  w.U32(ssrc);
  w.U8(4);
  w.U8(0);
  // The block's own length: two words, the NTP seconds and fraction. The packet length of 4 adds
  // the sender's SSRC and the block header.
  w.U16(2);
  w.U32(ntp_seconds);
  w.U32(ntp_fraction);
  return kBuildOk;
}

RtcpBuildResult WriteXrDlrr(RtcpWriteBuffer* buffer, uint32_t ssrc,
                            uint32_t source_ssrc, uint32_t last_rr,
                            uint32_t delay_since_last_rr) {
  if (!Fits(*buffer, 24))
    return kBuildTruncated;
  Writer w(buffer);
  w.U8(0x80);
  w.U8(kPtXr);
  w.U16(5);
  w.U32(ssrc);
  w.U8(5);
  w.U8(0);
  // Three words for one receiver's sub-block: its SSRC, the last RR time and the delay since then.
  w.U16(3);
  w.U32(source_ssrc);
  w.U32(last_rr);
  w.U32(delay_since_last_rr);
  return kBuildOk;
}

}  // namespace webrtc
