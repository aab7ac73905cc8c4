#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_items.h"

namespace webrtc {
namespace {

using testing::ParseRtcpItems;
using testing::ParseRtcpKinds;
using Bytes = std::vector<uint8_t>;
using Kinds = std::vector<RtcpItemKind>;

void Put32(Bytes* b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8)
    b->push_back(static_cast<uint8_t>(v >> s));
}

// One RTCP packet: the common header with |count| and |type|, then |body|
// (a multiple of 4 bytes); |length_words| overrides the length field.
Bytes Packet(uint8_t count, uint8_t type, Bytes body, int length_words = -1,
             uint8_t version = 2) {
  Bytes p = {static_cast<uint8_t>((version << 6) | count), type};
  const int words = length_words >= 0 ? length_words
                                      : static_cast<int>(body.size() / 4);
  p.push_back(static_cast<uint8_t>(words >> 8));
  p.push_back(static_cast<uint8_t>(words));
  p.insert(p.end(), body.begin(), body.end());
  return p;
}

Bytes Words(std::vector<uint32_t> words) {
  Bytes b;
  for (uint32_t w : words)
    Put32(&b, w);
  return b;
}

Bytes Cat(std::vector<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

Kinds KindsOf(const Bytes& b, bool reduced = true) {
  return ParseRtcpKinds(b.data(), b.size(), reduced);
}

const Bytes kRr0 = Packet(0, 201, Words({0x1234}));
const Bytes kPli = Packet(1, 206, Words({1, 2}));

TEST(RtcpCompoundParserTest, Validity) {
  const Bytes psfb_first = Cat({kPli, kRr0});
  EXPECT_FALSE(RtcpCompoundParser(psfb_first.data(), psfb_first.size(), false)
                   .Valid());
  EXPECT_TRUE(
      RtcpCompoundParser(psfb_first.data(), psfb_first.size(), true).Valid());
  EXPECT_TRUE(KindsOf(psfb_first, false).empty());
  EXPECT_EQ((Kinds{kRtcpItemPli, kRtcpItemRr}), KindsOf(psfb_first));
  EXPECT_TRUE(RtcpCompoundParser(kRr0.data(), kRr0.size(), false).Valid());
  EXPECT_FALSE(RtcpCompoundParser(kRr0.data(), 3, true).Valid());
  EXPECT_FALSE(RtcpCompoundParser(nullptr, 0, true).Valid());
  const Bytes v1 = Packet(0, 201, Words({1}), -1, 1);
  EXPECT_FALSE(RtcpCompoundParser(v1.data(), v1.size(), true).Valid());
  RtcpCompoundParser invalid(v1.data(), v1.size(), true);
  EXPECT_EQ(kRtcpItemNone, invalid.First());
  EXPECT_EQ(kRtcpItemNone, invalid.Next());
}

struct CompoundCase {
  const char* name;
  Bytes data;
  Kinds kinds;
};

TEST(RtcpCompoundParserTest, PacketRules) {
  const Bytes bye3 = Packet(3, 203, Words({0xA, 0xB, 0xC}));
  Bytes cname_percent = Words({0x55});
  for (uint8_t c : std::initializer_list<uint8_t>{1, 4, 'a', '%', 'b', 'c', 0, 0})
    cname_percent.push_back(c);
  Bytes good_chunk = Words({0x66});
  for (uint8_t c : std::initializer_list<uint8_t>{1, 2, 'o', 'k', 0, 0, 0, 0})
    good_chunk.push_back(c);
  Bytes no_cname_chunk = Words({0x77});
  for (uint8_t c : std::initializer_list<uint8_t>{2, 1, 'n', 0})  // a NAME item, no CNAME
    no_cname_chunk.push_back(c);
  const Bytes dlrr6 = Packet(0, 207, Cat({Words({0x1, 0x05000006}),
                                          Words({1, 2, 3, 4, 5, 6})}));
  const Bytes dlrr4 =
      Packet(0, 207, Cat({Words({0x1, 0x05000004}), Words({1, 2, 3, 4})}));
  const CompoundCase cases[] = {
      {"second packet has version 1",
       Cat({kRr0, Packet(0, 201, Words({1}), -1, 1), kRr0}),
       {kRtcpItemRr}},
      {"SR of 24 bytes ends everything",
       Cat({Packet(0, 200, Words({1, 2, 3, 4, 5})), kRr0}),
       {}},
      {"SR without blocks skips anything after its sender info",
       Cat({Packet(0, 200, Words({1, 2, 3, 4, 5, 6, 7, 8})), kRr0}),
       {kRtcpItemSr, kRtcpItemRr}},
      {"RR with count 0", kRr0, {kRtcpItemRr}},
      {"RR announcing more blocks than it has",
       Cat({Packet(2, 201, Cat({Words({1}), Bytes(24, 0)})), kPli}),
       {kRtcpItemRr, kRtcpItemReportBlock, kRtcpItemPli}},
      {"BYE with three sources, then the next packet", Cat({bye3, kPli}),
       {kRtcpItemBye, kRtcpItemPli}},
      {"BYE without sources is skipped", Cat({Packet(0, 203, {}), kPli}),
       {kRtcpItemPli}},
      {"CNAME with % ends the SDES packet",
       Cat({Packet(2, 202, Cat({cname_percent, good_chunk})), kPli}),
       {kRtcpItemSdes, kRtcpItemPli}},
      {"chunk without CNAME is passed over",
       Cat({Packet(1, 202, Cat({no_cname_chunk, good_chunk})), kPli}),
       {kRtcpItemSdes, kRtcpItemSdesCname, kRtcpItemPli}},
      {"short SDES skipped", Cat({Packet(0, 202, {}), kPli}), {kRtcpItemPli}},
      {"RTPFB FMT 2 is skipped", Cat({Packet(2, 205, Words({1, 2, 3})), kPli}),
       {kRtcpItemPli}},
      {"PSFB FMT 5 is skipped", Cat({Packet(5, 206, Words({1, 2})), kPli}),
       {kRtcpItemPli}},
      {"unknown packet type skipped", Cat({Packet(0, 210, Words({1})), kPli}),
       {kRtcpItemPli}},
      {"short feedback packet skipped", Cat({Packet(1, 205, Words({1})), kPli}),
       {kRtcpItemPli}},
      {"SR request", Cat({Packet(5, 205, Words({1, 2})), kPli}),
       {kRtcpItemSrRequest, kRtcpItemPli}},
      {"REMB with N=2 but one SSRC",
       Cat({Packet(15, 206, Words({1, 0, 0x52454D42, 0x02000100, 9})), kPli}),
       {kRtcpItemPsfbApp, kRtcpItemRemb, kRtcpItemPli}},
      {"application feedback other than REMB",
       Cat({Packet(15, 206, Words({1, 0, 0x41424344, 0})), kPli}),
       {kRtcpItemPsfbApp, kRtcpItemPli}},
      {"XR DLRR of length 6", dlrr6,
       {kRtcpItemXr, kRtcpItemXrDlrr, kRtcpItemXrDlrrEntry,
        kRtcpItemXrDlrrEntry}},
      {"XR DLRR of length 4 ends the XR packet", Cat({dlrr4, kPli}),
       {kRtcpItemXr, kRtcpItemPli}},
      {"XR unknown block skipped, reference time read",
       Packet(0, 207, Words({1, 0x09000001, 0, 0x04000002, 7, 8})),
       {kRtcpItemXr, kRtcpItemXrReferenceTime}},
      {"XR reference time with wrong length",
       Cat({Packet(0, 207, Words({1, 0x04000003, 7, 8, 9})), kPli}),
       {kRtcpItemXr, kRtcpItemPli}},
      {"XR unknown block longer than the packet",
       Cat({Packet(0, 207, Words({1, 0x09000009, 0})), kPli}),
       {kRtcpItemXr, kRtcpItemPli}},
      {"IJ values", Packet(2, 195, Words({5, 6})),
       {kRtcpItemJitterReport, kRtcpItemJitterValue, kRtcpItemJitterValue}},
      {"RPSI with more padding bits than bits is dropped",
       Cat({Packet(3, 206, Words({1, 2, 0xFF600000})), kPli}),
       {kRtcpItemRpsi, kRtcpItemPli}},
      {"RPSI body over 32 bytes", Cat({Packet(3, 206, Cat({Words({1, 2}),
                                                           Bytes(36, 0)})),
                                       kPli}),
       {kRtcpItemRpsi, kRtcpItemPli}},
      {"packet running past the datagram ends everything",
       Cat({kPli, Packet(0, 201, Words({1}), 5)}),
       {kRtcpItemPli}},
      {"trailing 3 bytes", Cat({kPli, Bytes{0x80, 201, 0}}), {kRtcpItemPli}},
  };
  for (const CompoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.kinds, KindsOf(c.data));
  }
}

TEST(RtcpCompoundParserTest, ItemContents) {
  // TMMBR: exponent 3, mantissa 1000, overhead 25 -> 8000 bit/s = 8 kbit/s.
  const Bytes tmmbr =
      Packet(3, 205, Words({1, 2, 0xABCD, (3u << 26) | (1000u << 9) | 25u}));
  auto items = ParseRtcpItems(tmmbr.data(), tmmbr.size());
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ(1u, items[0].item.feedback.sender_ssrc);
  EXPECT_EQ(2u, items[0].item.feedback.media_ssrc);
  EXPECT_EQ(0xABCDu, items[1].item.tmmb.ssrc);
  EXPECT_EQ(8u, items[1].item.tmmb.max_total_media_bitrate_kbps);
  EXPECT_EQ(25u, items[1].item.tmmb.measured_overhead);

  // Exponents that would overflow 32 bits saturate.
  const Bytes big = Cat(
      {Packet(4, 205, Words({1, 2, 0xA, (40u << 26) | (1u << 9)})),
       Packet(15, 206, Words({1, 0, 0x52454D42, 0x01FC0001, 7}))});
  items = ParseRtcpItems(big.data(), big.size());
  ASSERT_EQ(5u, items.size());
  EXPECT_EQ(kRtcpItemTmmbnEntry, items[1].kind);
  EXPECT_EQ(0xFFFFFFFFu / 1000, items[1].item.tmmb.max_total_media_bitrate_kbps);
  EXPECT_EQ(kRtcpItemRembEntry, items[4].kind);
  EXPECT_EQ(0xFFFFFFFFu, items[4].item.remb.bitrate_bps);
  EXPECT_EQ(7u, items[4].item.remb.ssrcs[0]);

  // 300 bytes of APP data arrive as 128, 128 and 44 bytes.
  Bytes app_body = Words({0x1, 0x41424344});
  for (int i = 0; i < 300; ++i)
    app_body.push_back(static_cast<uint8_t>(i));
  const Bytes app = Packet(3, 204, app_body);
  items = ParseRtcpItems(app.data(), app.size());
  ASSERT_EQ(4u, items.size());
  EXPECT_EQ(3, items[0].item.app.subtype);
  EXPECT_EQ(0x41424344u, items[0].item.app.name);
  EXPECT_EQ(128, items[1].item.app_data.size);
  EXPECT_EQ(128, items[2].item.app_data.size);
  EXPECT_EQ(44, items[3].item.app_data.size);
  EXPECT_EQ(static_cast<uint8_t>(256), items[3].item.app_data.data[0]);

  // SLI fields, most significant first: first 13 bits, number 13, id 6.
  const Bytes sli =
      Packet(2, 206, Words({1, 2, (100u << 19) | (200u << 6) | 33u}));
  items = ParseRtcpItems(sli.data(), sli.size());
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ(100, items[1].item.sli.first_mb);
  EXPECT_EQ(200, items[1].item.sli.number_of_mb);
  EXPECT_EQ(33, items[1].item.sli.picture_id);

  // A 255-character CNAME is the longest.
  Bytes chunk = Words({0x99});
  chunk.push_back(1);
  chunk.push_back(255);
  chunk.insert(chunk.end(), 255, 'z');
  chunk.push_back(0);
  while (chunk.size() % 4)
    chunk.push_back(0);
  const Bytes sdes = Packet(1, 202, chunk);
  items = ParseRtcpItems(sdes.data(), sdes.size());
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ(std::string(255, 'z'), items[1].item.cname.cname);
}

TEST(RtcpCompoundParserTest, BytesLeftInPacket) {
  const Bytes tmmbr = Packet(3, 205, Words({1, 2, 3, 4, 5, 6}));
  RtcpCompoundParser parser(tmmbr.data(), tmmbr.size(), true);
  EXPECT_EQ(kRtcpItemTmmbr, parser.First());
  EXPECT_EQ(16u, parser.BytesLeftInPacket());
  EXPECT_EQ(kRtcpItemTmmbrEntry, parser.Next());
  EXPECT_EQ(8u, parser.BytesLeftInPacket());
  EXPECT_EQ(kRtcpItemTmmbrEntry, parser.Next());
  EXPECT_EQ(kRtcpItemNone, parser.Next());
  EXPECT_EQ(kRtcpItemNone, parser.CurrentKind());
  // First starts over.
  EXPECT_EQ(kRtcpItemTmmbr, parser.First());
}

// A compound datagram cut at every byte yields exactly the items of the
// packets that lie wholly inside the cut.
TEST(RtcpCompoundParserTest, EveryTruncationPoint) {
  Bytes sdes_chunk = Words({0x1});
  for (uint8_t c : std::initializer_list<uint8_t>{1, 3, 'a', 'b', 'c', 0})
    sdes_chunk.push_back(c);
  while (sdes_chunk.size() % 4)
    sdes_chunk.push_back(0);
  const std::vector<std::pair<Bytes, Kinds>> packets = {
      {Packet(1, 200, Cat({Words({1, 2, 3, 4, 5, 6}), Bytes(24, 7)})),
       {kRtcpItemSr, kRtcpItemReportBlock}},
      {Packet(1, 202, sdes_chunk), {kRtcpItemSdes, kRtcpItemSdesCname}},
      {Packet(1, 205, Words({1, 2, 0x00640003})),
       {kRtcpItemNack, kRtcpItemNackEntry}},
      {Packet(15, 206, Words({1, 0, 0x52454D42, 0x01000100, 9})),
       {kRtcpItemPsfbApp, kRtcpItemRemb, kRtcpItemRembEntry}},
      {Packet(0, 207, Words({1, 0x04000002, 5, 6})),
       {kRtcpItemXr, kRtcpItemXrReferenceTime}},
      {Packet(4, 206, Words({1, 0, 9, 0x05000000})),
       {kRtcpItemFir, kRtcpItemFirEntry}},
      {Packet(1, 203, Words({1})), {kRtcpItemBye}},
  };
  Bytes all;
  std::vector<size_t> ends;
  for (const auto& p : packets) {
    all.insert(all.end(), p.first.begin(), p.first.end());
    ends.push_back(all.size());
  }
  for (size_t cut = 0; cut <= all.size(); ++cut) {
    SCOPED_TRACE(cut);
    Kinds expected;
    for (size_t i = 0; i < packets.size(); ++i) {
      if (ends[i] <= cut)
        expected.insert(expected.end(), packets[i].second.begin(),
                        packets[i].second.end());
    }
    // A heap copy of exactly |cut| bytes: a read past it would be caught by
    // a sanitizer build.
    std::vector<uint8_t> copy(all.begin(), all.begin() + cut);
    EXPECT_EQ(expected, ParseRtcpKinds(copy.data(), copy.size(), false));
  }
}

}  // namespace
}  // namespace webrtc
