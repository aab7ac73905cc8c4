/*
 * Checks the RTCP writers by writing into a fixture's buffer and parsing the bytes back into
 * items, with direct looks at raw bytes where the exact layout matters. Packets written one after
 * another in a test form one compound packet, and a test that loops over cases sets pos back to 0
 * for each. Tables hold the encodings with edge cases: NACK bitmasks, REMB mantissas and RPSI
 * picture ids. The last test runs the writers against the end of the buffer to pin down which
 * sizes still fit.
 */
#include "webrtc/modules/rtp_rtcp/source/rtcp_writers.h"

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet.h"
#include "webrtc/modules/rtp_rtcp/source/tmmbr_negotiator.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_items.h"

namespace webrtc {
namespace {

using testing::ParseRtcpItems;
using testing::ParseRtcpKinds;
using testing::ParsedRtcpItem;

// Two distinct values, so that a swap of the sender's and the remote SSRC shows up in the parsed
// items.
const uint32_t kSsrc = 0x11111111;
const uint32_t kRemote = 0x22222222;

// Owns the packet memory and the write buffer over it. The memory starts as 0xEE, so a byte that a
// writer should have set to zero but left out does not pass as zero by chance.
class RtcpWritersTest : public ::testing::Test {
 protected:
  RtcpWritersTest() : buffer_(data_, IP_PACKET_SIZE) {
    memset(data_, 0xEE, sizeof(data_));
  }

  // Parses from the start of the memory up to pos, so the result covers everything written since
  // pos was last 0, not just the last packet.
  std::vector<ParsedRtcpItem> Items() {
    return ParseRtcpItems(data_, buffer_.pos);
  }
  std::vector<RtcpItemKind> Kinds() { return ParseRtcpKinds(data_, buffer_.pos); }
  // Reads the big-endian length of the packet that starts at offset |at|; a packet of n words
  // holds n - 1 there.
  uint16_t LengthField(size_t at = 0) const {
    return static_cast<uint16_t>((data_[at + 2] << 8) | data_[at + 3]);
  }

  uint8_t data_[IP_PACKET_SIZE];
  RtcpWriteBuffer buffer_;
};

TEST_F(RtcpWritersTest, SenderReportWithBlocksAndSdes) {
  RtcpSrWriter sr;
  sr.From(kSsrc);
  sr.WithNtpSec(0x01020304);
  sr.WithNtpFrac(0x05060708);
  sr.WithRtpTimestamp(0x090A0B0C);
  sr.WithPacketCount(10);
  sr.WithOctetCount(2000);
  RtcpReportBlock block;
  block.sourceSSRC = kRemote;
  block.fractionLost = 64;
  block.cumulativeLost = 0x12345678;  // only the low 24 bits travel
  block.extendedHighSeqNum = 0x00010005;
  block.jitter = 77;
  block.lastSR = 0x03040506;
  block.delaySinceLastSR = 65536;
  // Blocks are added before the write, since WriteRtcpPacket lays out the whole report in one go.
  ASSERT_TRUE(sr.WithReportBlock(block));
  ASSERT_EQ(kBuildOk, WriteRtcpPacket(&buffer_, sr));
  // 28 bytes of sender report plus 24 for the block make 52, or 13 words, so the length field is
  // 12. The first byte 0x81 is version 2 with one block.
  EXPECT_EQ(52u, buffer_.pos);
  EXPECT_EQ(0x81, data_[0]);
  EXPECT_EQ(12, LengthField());
  RtcpSdesWriter sdes;
  ASSERT_TRUE(sdes.WithCName(kSsrc, "abcd"));
  ASSERT_EQ(kBuildOk, WriteRtcpPacket(&buffer_, sdes));
  // Header 4, chunk 4 + 2 + 4 + 2.
  EXPECT_EQ(52u + 16u, buffer_.pos);

  const auto items = Items();
  // The parser returns nested parts as items of their own: the report block follows its SR and the
  // CNAME follows its SDES.
  ASSERT_EQ(4u, items.size());
  ASSERT_EQ(kRtcpItemSr, items[0].kind);
  EXPECT_EQ(kSsrc, items[0].item.sr.sender_ssrc);
  EXPECT_EQ(0x01020304u, items[0].item.sr.ntp_most_significant);
  EXPECT_EQ(0x05060708u, items[0].item.sr.ntp_least_significant);
  EXPECT_EQ(0x090A0B0Cu, items[0].item.sr.rtp_timestamp);
  EXPECT_EQ(10u, items[0].item.sr.sender_packet_count);
  EXPECT_EQ(2000u, items[0].item.sr.sender_octet_count);
  EXPECT_EQ(1, items[0].item.sr.number_of_report_blocks);
  ASSERT_EQ(kRtcpItemReportBlock, items[1].kind);
  const auto& rb = items[1].item.report_block;
  EXPECT_EQ(kRemote, rb.ssrc);
  EXPECT_EQ(64, rb.fraction_lost);
  EXPECT_EQ(0x345678u, rb.cumulative_lost);
  EXPECT_EQ(0x00010005u, rb.extended_highest_sequence_number);
  EXPECT_EQ(77u, rb.jitter);
  EXPECT_EQ(0x03040506u, rb.last_sr);
  EXPECT_EQ(65536u, rb.delay_last_sr);
  EXPECT_EQ(kRtcpItemSdes, items[2].kind);
  ASSERT_EQ(kRtcpItemSdesCname, items[3].kind);
  EXPECT_EQ(kSsrc, items[3].item.cname.ssrc);
  EXPECT_STREQ("abcd", items[3].item.cname.cname);
}

// Reports without blocks are the smallest forms: 28 bytes for the SR (length 6) and 8 for the RR
// (length 1). The RR is appended behind the SR, so its length field is read at offset 28.
TEST_F(RtcpWritersTest, EmptySenderAndReceiverReports) {
  RtcpSrWriter sr;
  sr.From(kSsrc);
  ASSERT_EQ(kBuildOk, WriteRtcpPacket(&buffer_, sr));
  EXPECT_EQ(0x80, data_[0]);
  EXPECT_EQ(6, LengthField());
  RtcpRrWriter rr;
  rr.From(kRemote);
  ASSERT_EQ(kBuildOk, WriteRtcpPacket(&buffer_, rr));
  EXPECT_EQ(1, LengthField(28));
  const auto items = Items();
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ(kRtcpItemRr, items[1].kind);
  EXPECT_EQ(kRemote, items[1].item.rr.sender_ssrc);
}

TEST_F(RtcpWritersTest, ByePliFirSliIj) {
  ASSERT_EQ(kBuildOk, WriteBye(&buffer_, kSsrc, {0xC1, 0xC2}));
  // Count 3 is the own SSRC plus two CSRCs; the length is also 3, as those are the words after the
  // header.
  EXPECT_EQ(0x83, data_[0]);
  EXPECT_EQ(3, LengthField());
  ASSERT_EQ(kBuildOk, WritePli(&buffer_, kSsrc, kRemote));
  ASSERT_EQ(kBuildOk, WriteFir(&buffer_, kSsrc, kRemote, 7));
  ASSERT_EQ(kBuildOk, WriteSli(&buffer_, kSsrc, kRemote, 0x4D));
  ASSERT_EQ(kBuildOk, WriteIj(&buffer_, 1234));
  // The sum shows that each writer advanced pos by exactly the size of its packet.
  EXPECT_EQ(16u + 12u + 20u + 16u + 8u, buffer_.pos);
  const auto items = Items();
  const std::vector<RtcpItemKind> expected = {
      kRtcpItemBye,         kRtcpItemPli,        kRtcpItemFir,
      kRtcpItemFirEntry,    kRtcpItemSli,        kRtcpItemSliEntry,
      kRtcpItemJitterReport, kRtcpItemJitterValue};
  ASSERT_EQ(expected, Kinds());
  EXPECT_EQ(kSsrc, items[0].item.bye.ssrc);
  EXPECT_EQ(kRemote, items[1].item.feedback.media_ssrc);
  // A FIR leaves the feedback header's media source at 0 and names its target in the entry checked
  // next.
  EXPECT_EQ(0u, items[2].item.feedback.media_ssrc);
  EXPECT_EQ(kRemote, items[3].item.fir.ssrc);
  EXPECT_EQ(7, items[3].item.fir.command_sequence_number);
  EXPECT_EQ(0, items[5].item.sli.first_mb);
  EXPECT_EQ(0x1FFF, items[5].item.sli.number_of_mb);
  // Only the low 6 bits of the picture id travel, so 0x4D arrives as 0x0D.
  EXPECT_EQ(0x0D, items[5].item.sli.picture_id);
  EXPECT_EQ(1234u, items[7].item.jitter.jitter);
}

// A NACK list, the (packet id, bitmask) pairs expected on the wire and the text expected for the
// trace.
struct NackCase {
  std::vector<uint16_t> list;
  std::vector<std::pair<uint16_t, uint16_t>> entries;
  std::string text;
};

TEST_F(RtcpWritersTest, NackEntriesAndTraceText) {
  // In the first row 101 and 102 set bits 0 and 1 of base 100, while 117 lies 17 after it and
  // opens a new entry. In the second, 21 is the last number base 5 can reach (bit 15), so 21 and
  // 22 land in different entries although the text shows them as one run: the text groups by
  // consecutive numbers, not by entry. In the third, 5 sets bit 3 of base 1, giving 0x000B.
  const NackCase cases[] = {
      {{100, 101, 102, 117, 118}, {{100, 0x0003}, {117, 0x0001}},
       "100-102,117-118"},
      {{5, 21, 22}, {{5, 0x8000}, {22, 0}}, "5,21-22"},
      {{1, 2, 3, 5}, {{1, 0x000B}}, "1-3,5"},
      // Wrap of the 16-bit numbers inside one entry.
      {{65535, 0, 1}, {{65535, 0x0003}}, "65535-1"},
      {{9}, {{9, 0}}, "9"},
  };
  for (const NackCase& c : cases) {
    SCOPED_TRACE(c.text);
    buffer_.pos = 0;
    std::vector<uint16_t> consumed;
    std::string text;
    ASSERT_EQ(kBuildOk,
              WriteNack(&buffer_, kSsrc, kRemote, c.list.data(),
                        static_cast<int>(c.list.size()), &consumed, &text));
    EXPECT_EQ(c.text, text);
    // The whole list fits here, so all of its numbers must be reported as consumed, in the same
    // order.
    EXPECT_EQ(c.list, consumed);
    EXPECT_EQ(2 + c.entries.size(), LengthField());
    const auto items = Items();
    ASSERT_EQ(1 + c.entries.size(), items.size());
    EXPECT_EQ(kRtcpItemNack, items[0].kind);
    EXPECT_EQ(kRemote, items[0].item.feedback.media_ssrc);
    for (size_t i = 0; i < c.entries.size(); ++i) {
      EXPECT_EQ(kRtcpItemNackEntry, items[1 + i].kind);
      EXPECT_EQ(c.entries[i].first, items[1 + i].item.nack.packet_id);
      EXPECT_EQ(c.entries[i].second, items[1 + i].item.nack.bitmask);
    }
  }
}

TEST_F(RtcpWritersTest, NackListTooLargeForOnePacket) {
  // Steps of 20 are too wide for a 16-bit bitmask, so each number needs an entry of its own and
  // the entry limits can be read off the size of consumed.
  std::vector<uint16_t> list;
  for (int i = 0; i < 300; ++i)
    list.push_back(static_cast<uint16_t>(i * 20));
  rtc::LogCapture log(rtc::LS_WARNING);
  std::vector<uint16_t> consumed;
  std::string text;
  ASSERT_EQ(kBuildOk, WriteNack(&buffer_, kSsrc, kRemote, list.data(), 300,
                                &consumed, &text));
  EXPECT_EQ(253u, consumed.size());
  // The low length byte is at its maximum, 2 + 253, which is what sets the limit of 253 entries.
  EXPECT_EQ(255, data_[3]);
  EXPECT_EQ(12u + 253u * 4u, buffer_.pos);
  EXPECT_TRUE(log.Contains("Nack list too large for one packet."));

  // Near the end of the buffer fewer entries fit: (1450 - 1000 - 12) / 4.
  buffer_.pos = 1000;
  ASSERT_EQ(kBuildOk, WriteNack(&buffer_, kSsrc, kRemote, list.data(), 300,
                                &consumed, &text));
  // WriteNack clears consumed first, so the 253 numbers of the call before are gone. The packet
  // ends at 1000 + 12 + 436 = 1448.
  EXPECT_EQ(109u, consumed.size());
  EXPECT_EQ(IP_PACKET_SIZE - 2, buffer_.pos);

  // Exactly 16 bytes are left, but the header with one entry would reach the end of the buffer,
  // which counts as not fitting. The log is cleared so that only this call's warning remains.
  buffer_.pos = IP_PACKET_SIZE - 16;
  log.Clear();
  EXPECT_EQ(kBuildTruncated, WriteNack(&buffer_, kSsrc, kRemote, list.data(),
                                       300, &consumed, &text));
  EXPECT_EQ(IP_PACKET_SIZE - 16, buffer_.pos);
  EXPECT_TRUE(log.Contains("Failed to build NACK."));
}

// A bit rate, the exponent and mantissa expected on the wire, and the rate that the two give back
// (mantissa << exponent).
struct RembCase {
  uint32_t bitrate;
  uint8_t exponent;
  uint32_t mantissa;
  uint32_t parsed;
};

TEST_F(RtcpWritersTest, RembMantissaAndExponent) {
  // 0x3FFFF is the largest rate that fits the 18-bit mantissa unshifted; one more, 0x40000, needs
  // exponent 1. Rates that need a shift come back exact only if the bits shifted out were zero, as
  // with 500000 = 250000 << 1.
  const RembCase cases[] = {
      {500000, 1, 250000, 500000},
      {200000, 0, 200000, 200000},
      {0x3FFFF, 0, 0x3FFFF, 0x3FFFF},
      {0x40000, 1, 0x20000, 0x40000},
      // The top of the 32-bit range: exponent 14, the low bits lost.
      {0xFFFFFFFF, 14, 0x3FFFF, 0xFFFFC000},
      {0, 0, 0, 0},
  };
  for (const RembCase& c : cases) {
    SCOPED_TRACE(c.bitrate);
    buffer_.pos = 0;
    ASSERT_EQ(kBuildOk, WriteRemb(&buffer_, kSsrc, c.bitrate, {kRemote, 0x33}));
    EXPECT_EQ(0x8F, data_[0]);
    // Four fixed words after the header word plus one for each of the two SSRCs.
    EXPECT_EQ(6, LengthField());
    // Byte 17 follows the 12 header bytes, the four identifier letters and the SSRC count; it
    // holds the exponent above the mantissa's top 2 bits.
    EXPECT_EQ(c.exponent, data_[17] >> 2);
    EXPECT_EQ(c.mantissa,
              ((data_[17] & 3u) << 16) | (data_[18] << 8) | data_[19]);
    const auto items = Items();
    ASSERT_EQ(3u, items.size());
    EXPECT_EQ(kRtcpItemPsfbApp, items[0].kind);
    EXPECT_EQ(kRtcpItemRemb, items[1].kind);
    ASSERT_EQ(kRtcpItemRembEntry, items[2].kind);
    EXPECT_EQ(c.parsed, items[2].item.remb.bitrate_bps);
    ASSERT_EQ(2, items[2].item.remb.number_of_ssrcs);
    EXPECT_EQ(kRemote, items[2].item.remb.ssrcs[0]);
    EXPECT_EQ(0x33u, items[2].item.remb.ssrcs[1]);
  }
}

// A picture id with the expected length field, the padding in bits and the encoded id without its
// padding bytes.
struct RpsiCase {
  uint64_t picture_id;
  uint16_t length_field;
  uint8_t padding_bits;
  std::vector<uint8_t> bit_string;
};

TEST_F(RtcpWritersTest, RpsiPictureIdBytesAndPadding) {
  // 100 fits in one 7-bit group and 0x3FFF exactly fills two. 2097152 is 1 << 21, the first id to
  // need a fourth byte, and 1 << 42 the first to need a seventh. All 64 bits set take ten bytes;
  // nine carry 7 bits each, so the leading one carries a single bit and is 0x81.
  const RpsiCase cases[] = {
      {100, 3, 8, {100}},
      {0x3FFF, 3, 0, {0xFF, 0x7F}},
      {2097152, 4, 16, {0x81, 0x80, 0x80, 0x00}},
      {0, 3, 8, {0}},
      {1ull << 42, 5, 24, {0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}},
      {~0ull, 5, 0, {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
  };
  for (const RpsiCase& c : cases) {
    SCOPED_TRACE(c.picture_id);
    buffer_.pos = 0;
    ASSERT_EQ(kBuildOk, WriteRpsi(&buffer_, kSsrc, kRemote, 100, c.picture_id));
    EXPECT_EQ(0x83, data_[0]);
    EXPECT_EQ(c.length_field, LengthField());
    // The bytes written must agree with the length field, which ties the separately chosen length
    // to the computed padding.
    EXPECT_EQ((c.length_field + 1u) * 4u, buffer_.pos);
    EXPECT_EQ(c.padding_bits, data_[12]);
    EXPECT_EQ(100, data_[13]);
    const auto items = Items();
    ASSERT_EQ(2u, items.size());
    ASSERT_EQ(kRtcpItemRpsi, items[1].kind);
    const auto& r = items[1].item.rpsi;
    EXPECT_EQ(100, r.payload_type);
    // The parser has already taken the padding off, so the valid bits cover just the encoded id.
    EXPECT_EQ(c.bit_string.size() * 8, r.number_of_valid_bits);
    EXPECT_EQ(c.bit_string,
              std::vector<uint8_t>(r.native_bit_string,
                                   r.native_bit_string + c.bit_string.size()));
  }
  // 0xFF stands for no payload type and is refused whatever the picture id.
  EXPECT_EQ(kBuildFailed, WriteRpsi(&buffer_, kSsrc, kRemote, 0xFF, 1));
}

TEST_F(RtcpWritersTest, TmmbrAndTmmbnEntries) {
  TmmbrNegotiator negotiator;
  // An empty candidate set: there is nothing to negotiate against, so the request is written at
  // once.
  negotiator.AllocateCandidateSet(0);
  ASSERT_EQ(kBuildOk,
            WriteTmmbr(&buffer_, kSsrc, kRemote, 300, 40, &negotiator, false));
  EXPECT_EQ(4, LengthField());
  // 300000 bit/s: exponent 2, mantissa 75000, overhead 40.
  EXPECT_EQ((2u << 26) | (75000u << 9) | 40u,
            static_cast<uint32_t>((data_[16] << 24) | (data_[17] << 16) |
                                  (data_[18] << 8) | data_[19]));
  TmmbrSet set;
  set.AllocateAndClear(3);
  set.AddEntry(200, 60, 0xA);
  set.AddEntry(0, 0, 0xB);  // not announced
  set.AddEntry(5000000, 511, 0xC);
  ASSERT_EQ(kBuildOk, WriteTmmbn(&buffer_, kSsrc, set));
  // The TMMBN starts behind the 20-byte TMMBR. Its length is 2 + 2 * 2 = 6, as the entry with rate
  // 0 is left out and not counted.
  EXPECT_EQ(6, LengthField(20));
  const auto items = Items();
  const std::vector<RtcpItemKind> kinds = {kRtcpItemTmmbr, kRtcpItemTmmbrEntry,
                                           kRtcpItemTmmbn, kRtcpItemTmmbnEntry,
                                           kRtcpItemTmmbnEntry};
  ASSERT_EQ(kinds, Kinds());
  EXPECT_EQ(kRemote, items[1].item.tmmb.ssrc);
  EXPECT_EQ(300u, items[1].item.tmmb.max_total_media_bitrate_kbps);
  EXPECT_EQ(40u, items[1].item.tmmb.measured_overhead);
  EXPECT_EQ(0xAu, items[3].item.tmmb.ssrc);
  EXPECT_EQ(200u, items[3].item.tmmb.max_total_media_bitrate_kbps);
  EXPECT_EQ(60u, items[3].item.tmmb.measured_overhead);
  // 5 Gbit/s does not fit 32 bits: announced as the 32-bit maximum.
  // 0xFFFFFFFF bit/s needs exponent 15: 0x1FFFF << 15 = 4294934528 bit/s.
  EXPECT_EQ(4294934u, items[4].item.tmmb.max_total_media_bitrate_kbps);
  EXPECT_EQ(511u, items[4].item.tmmb.measured_overhead);

  buffer_.pos = 0;
  TmmbrSet empty;
  // An empty set is still announced, as a packet of 12 bytes without entries.
  ASSERT_EQ(kBuildOk, WriteTmmbn(&buffer_, kSsrc, empty));
  EXPECT_EQ(12u, buffer_.pos);
  EXPECT_EQ(2, LengthField());
}

// Goes through the outcomes of the check against the received set. The set is allocated anew
// between scenarios because WriteTmmbr adds its own request to the candidates when it negotiates,
// and that entry would take part in the next call.
TEST_F(RtcpWritersTest, TmmbrSkippedWhenPointless) {
  TmmbrNegotiator negotiator;
  // The received bounding set already holds (300, 40).
  TmmbrSet* received = negotiator.AllocateCandidateSet(2);
  received->AddEntry(300, 40, kRemote);
  EXPECT_EQ(kBuildSkipped,
            WriteTmmbr(&buffer_, kSsrc, kRemote, 300, 40, &negotiator, false));
  // (400, 50) against (300, 40) would not be in the bounding set.
  EXPECT_EQ(kBuildSkipped,
            WriteTmmbr(&buffer_, kSsrc, kRemote, 400, 50, &negotiator, false));
  // Neither skipped request may leave bytes behind.
  EXPECT_EQ(0u, buffer_.pos);
  // (100, 40) would be.
  received = negotiator.AllocateCandidateSet(2);
  received->AddEntry(300, 40, kRemote);
  EXPECT_EQ(kBuildOk,
            WriteTmmbr(&buffer_, kSsrc, kRemote, 100, 40, &negotiator, false));
  // A lower rate at the same overhead is a tighter limit than (300, 40), so it joins the bounding
  // set and the 20 bytes are written.
  EXPECT_EQ(20u, buffer_.pos);
  // Owning the set: no negotiation; a 0 target writes nothing.
  received = negotiator.AllocateCandidateSet(2);
  received->AddEntry(300, 40, kSsrc);
  EXPECT_EQ(kBuildOk,
            WriteTmmbr(&buffer_, kSsrc, kRemote, 0, 40, &negotiator, true));
  // Still the 20 bytes of the request before: the zero target returned ok without writing.
  EXPECT_EQ(20u, buffer_.pos);
  EXPECT_EQ(kBuildFailed,
            WriteTmmbr(&buffer_, kSsrc, kRemote, 100, 40, nullptr, true));
}

TEST_F(RtcpWritersTest, ExtendedReportsAndApp) {
  RtcpVoipMetric m;
  // Fills the struct with consecutive byte values, so neighbouring fields differ and a swapped or
  // skipped one is noticed when parsed back.
  uint8_t* raw = reinterpret_cast<uint8_t*>(&m);
  for (size_t i = 0; i < sizeof(m); ++i)
    raw[i] = static_cast<uint8_t>(i + 1);
  ASSERT_EQ(kBuildOk, WriteXrVoipMetric(&buffer_, kSsrc, kRemote, m));
  // 8 bytes of packet header and SSRC, 4 of block header and 8 words of metrics.
  EXPECT_EQ(44u, buffer_.pos);
  ASSERT_EQ(kBuildOk, WriteXrReferenceTime(&buffer_, kSsrc, 0xAABB, 0xCCDD));
  ASSERT_EQ(kBuildOk, WriteXrDlrr(&buffer_, kSsrc, kRemote, 0x1234, 0x5678));
  // A multiple of 4, as WriteApp requires, since the packet length counts whole words.
  const uint8_t app[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(kBuildOk,
            WriteApp(&buffer_, kSsrc, 5, 0x4E595831 /* "NYX1" */, app, 8));
  const auto items = Items();
  // A DLRR report parses into three items, the packet, the block and the entry for one receiver,
  // while the other two reports give two each. That puts the DLRR entry at index 6 and the APP
  // packet at 7.
  const std::vector<RtcpItemKind> kinds = {
      kRtcpItemXr,  kRtcpItemXrVoipMetric, kRtcpItemXr, kRtcpItemXrReferenceTime,
      kRtcpItemXr,  kRtcpItemXrDlrr,       kRtcpItemXrDlrrEntry,
      kRtcpItemApp, kRtcpItemAppData};
  ASSERT_EQ(kinds, Kinds());
  EXPECT_EQ(kSsrc, items[0].item.xr.originator_ssrc);
  EXPECT_EQ(kRemote, items[1].item.xr_voip.ssrc);
  const RtcpVoipMetric& p = items[1].item.xr_voip.metric;
  EXPECT_EQ(m.lossRate, p.lossRate);
  EXPECT_EQ(m.gapDensity, p.gapDensity);
  EXPECT_EQ(m.burstDuration, p.burstDuration);
  EXPECT_EQ(m.endSystemDelay, p.endSystemDelay);
  EXPECT_EQ(m.RXconfig, p.RXconfig);
  EXPECT_EQ(m.JBnominal, p.JBnominal);
  EXPECT_EQ(m.JBabsMax, p.JBabsMax);
  EXPECT_EQ(0xAABBu, items[3].item.xr_reference_time.ntp_most_significant);
  EXPECT_EQ(0xCCDDu, items[3].item.xr_reference_time.ntp_least_significant);
  EXPECT_EQ(kRemote, items[6].item.xr_dlrr.ssrc);
  EXPECT_EQ(0x1234u, items[6].item.xr_dlrr.last_rr);
  EXPECT_EQ(0x5678u, items[6].item.xr_dlrr.delay_last_rr);
  EXPECT_EQ(5, items[7].item.app.subtype);
  // The name is written big-endian, so its first letter is in the top byte of the value.
  EXPECT_EQ(0x4E595831u, items[7].item.app.name);
  ASSERT_EQ(8, items[8].item.app_data.size);
  EXPECT_EQ(0, memcmp(app, items[8].item.app_data.data, 8));

  rtc::LogCapture log(rtc::LS_WARNING);
  // Missing data is a failure, not a truncation, although there is plenty of room in the buffer.
  EXPECT_EQ(kBuildFailed, WriteApp(&buffer_, kSsrc, 0, 0, nullptr, 0));
  EXPECT_TRUE(log.Contains("Failed to build app specific."));
}

// The space rule: a kind whose required size would reach the end of the
// 1450-byte buffer is truncated and writes nothing.
TEST_F(RtcpWritersTest, EveryKindTruncatesAtTheEnd) {
  TmmbrNegotiator negotiator;
  negotiator.AllocateCandidateSet(0);
  // Left empty, so the TMMBN needs only its 12 fixed bytes.
  TmmbrSet set;
  RtcpVoipMetric metric = {};
  const uint8_t app[4] = {0};
  std::vector<uint16_t> consumed;
  std::string text;
  const uint16_t nack[1] = {1};
  RtcpSrWriter sr;
  RtcpRrWriter rr;
  RtcpSdesWriter sdes;
  sdes.WithCName(1, "x");
  // |required| is the size the writer asks Fits for with the arguments used in |write|.
  struct Case {
    const char* name;
    size_t required;
    std::function<RtcpBuildResult()> write;
  };
  // The lambdas capture by reference, so each call sees the pos set just before it. The arguments
  // are picked to use all the space asked for: the RPSI id 1 << 42 needs seven bytes and padding,
  // which fills its 24 bytes, whereas a small id would end earlier and miss the final position
  // check.
  const Case cases[] = {
      {"bye", 8, [&] { return WriteBye(&buffer_, 1, {}); }},
      {"pli", 12, [&] { return WritePli(&buffer_, 1, 2); }},
      {"nack", 16,
       [&] { return WriteNack(&buffer_, 1, 2, nack, 1, &consumed, &text); }},
      {"fir", 20, [&] { return WriteFir(&buffer_, 1, 2, 0); }},
      {"tmmbr", 20,
       [&] { return WriteTmmbr(&buffer_, 1, 2, 100, 40, &negotiator, true); }},
      {"tmmbn", 12, [&] { return WriteTmmbn(&buffer_, 1, set); }},
      {"voip", 44, [&] { return WriteXrVoipMetric(&buffer_, 1, 2, metric); }},
      {"app", 16, [&] { return WriteApp(&buffer_, 1, 0, 0, app, 4); }},
      {"sli", 16, [&] { return WriteSli(&buffer_, 1, 2, 0); }},
      {"rpsi", 24, [&] { return WriteRpsi(&buffer_, 1, 2, 96, 1ull << 42); }},
      {"remb", 24, [&] { return WriteRemb(&buffer_, 1, 1000, {3}); }},
      {"ij", 8, [&] { return WriteIj(&buffer_, 0); }},
      {"xr rrt", 20, [&] { return WriteXrReferenceTime(&buffer_, 1, 2, 3); }},
      {"xr dlrr", 24, [&] { return WriteXrDlrr(&buffer_, 1, 2, 3, 4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Writing would end exactly at the end of the buffer, which the strict comparison in Fits
    // rejects; pos must not move.
    buffer_.pos = IP_PACKET_SIZE - c.required;
    EXPECT_EQ(kBuildTruncated, c.write());
    EXPECT_EQ(IP_PACKET_SIZE - c.required, buffer_.pos);
    // One byte earlier the kind is written in full and ends one byte short of the buffer's end.
    // The second call also shows that the truncated one left nothing that blocks a retry.
    buffer_.pos = IP_PACKET_SIZE - c.required - 1;
    EXPECT_EQ(kBuildOk, c.write());
    EXPECT_EQ(IP_PACKET_SIZE - 1, buffer_.pos);
  }
  // The packet-writer kinds fit exactly up to the end.
  buffer_.pos = IP_PACKET_SIZE - 27;
  // An SR without blocks takes 28 bytes, so 27 are one too few, while 28 are enough and leave pos
  // at the very end.
  EXPECT_EQ(kBuildTruncated, WriteRtcpPacket(&buffer_, sr));
  buffer_.pos = IP_PACKET_SIZE - 28;
  EXPECT_EQ(kBuildOk, WriteRtcpPacket(&buffer_, sr));
  EXPECT_EQ(IP_PACKET_SIZE, buffer_.pos);
  // With pos equal to the size no space is left, and WriteRtcpPacket returns before the packet
  // object gets to build anything.
  EXPECT_EQ(kBuildTruncated, WriteRtcpPacket(&buffer_, rr));
  EXPECT_EQ(kBuildTruncated, WriteRtcpPacket(&buffer_, sdes));
}

}  // namespace
}  // namespace webrtc
