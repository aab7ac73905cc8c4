// tshark reads back RTP and RTCP packets laid out by this module: every
// header-extension element at the place the extension map gives it, and
// every RTCP kind the writers produce, field by field, with no malformed
// or warning items.

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/pcap_writer.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_writers.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/source/tmmbr_negotiator.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"

namespace webrtc {
namespace {

using Bytes = std::vector<uint8_t>;

// Passed to tshark's -d option so that UDP to this port is decoded as RTP. Nothing else in the
// capture says what the payload is.
const int kRtpPort = 40000;
const int kRtcpPort = 40001;

// Returns what the command wrote to stdout. The exit status from pclose is dropped, so a command
// that fails or is missing shows up only as short or empty output, which the line-count assertions
// in the tests then catch.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buf[512];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

// Splits on newlines. A trailing newline adds no empty last entry, but blank lines in between are
// kept: "a\n\nb\n" gives "a", "" and "b". The tests index the result by packet, so no line may be
// dropped or added here.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Each test gets its own temporary directory and a single capture file in it. A test first fills
// path_ through a PcapWriter, then calls Fields to have tshark decode the same file.
class RtpRtcpFormatIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char dir[] = "/tmp/rtpformatXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
    path_ = dir_ + "/packets.pcap";
  }
  void TearDown() override { RunCommand("rm -rf " + dir_); }

  // One line per packet with the given fields, "|" between fields.
  std::string Fields(const std::string& decode,
                     const std::vector<std::string>& fields,
                     const std::string& options = "") {
    // The order of the fields is the order of the columns in each output line. When a field occurs
    // more than once in a packet, tshark joins the values with commas, which is where the comma
    // lists in the expected strings come from. The timeout keeps a hanging tshark from blocking
    // the test run.
    std::string command = "timeout 60 tshark -r " + path_ + " " + decode +
                          " " + options + " -T fields -E separator='|'";
    for (const std::string& f : fields)
      command += " -e " + f;
    return RunCommand(command + " 2>/dev/null");
  }

  std::string dir_;
  std::string path_;
};

// Lays out the extension block the way the map says: each active element
// at OffsetInBlock, zero-padded to BlockLengthInBytes.
Bytes ExtensionBlock(const RtpHeaderExtensionMap& map,
                     const std::map<RTPExtensionType, Bytes>& values) {
  // The vector starts as zeros, and a zero byte between or after elements counts as padding in the
  // one-byte format, so gaps need no further work.
  Bytes block(map.BlockLengthInBytes(), 0);
  WriteBigEndian16(block.data(), kRtpOneByteHeaderExtensionId);
  // The length field counts 32-bit words after the 4-byte block header. A block of 28 bytes gives
  // (28 - 4) / 4 = 6.
  WriteBigEndian16(block.data() + 2,
                   static_cast<uint16_t>((block.size() - 4) / 4));
  // Walks the registered types only. values.at throws for a type without an entry, so each
  // Register call on the map needs a matching value.
  for (RTPExtensionType t = map.FirstActive(); t != kRtpExtensionNone;
       t = map.NextActive(t)) {
    uint8_t id = 0;
    map.IdOfType(t, &id);
    const Bytes& data = values.at(t);
    const int offset = map.OffsetInBlock(t);
    // One-byte element header: the id in the high four bits and the data length minus one in the
    // low four. Id 3 with three data bytes gives 0x32, and id 8 with two gives 0x81.
    block[offset] = static_cast<uint8_t>((id << 4) | (data.size() - 1));
    memcpy(&block[offset + 1], data.data(), data.size());
  }
  return block;
}

// Writes two packets, has ParseRtpHeader read each one first, then compares tshark's view of the
// capture with fixed strings. A layout mistake shared by the writer and the parser would still be
// seen by tshark.
TEST_F(RtpRtcpFormatIntegrationTest, TsharkReadsRtpHeaderExtensions) {
  RtpHeaderExtensionMap map;
  map.Register(kRtpExtensionAudioLevel, 1);
  map.Register(kRtpExtensionTransmissionTimeOffset, 2);
  map.Register(kRtpExtensionAbsoluteSendTime, 3);
  map.Register(kRtpExtensionVideoRotation, 4);
  map.Register(kRtpExtensionVideoTemporalLayer, 5);
  map.Register(kRtpExtensionVideoSpatialLayer, 6);
  map.Register(kRtpExtensionVideoSvcLayer, 7);
  map.Register(kRtpExtensionTransportSequenceNumber, 8);
  // The transmission offset 0xFFFFFE is -2 in 24-bit two's complement. The send time 0x123456 is a
  // placeholder that gets overwritten below. The SVC byte comes out as 0xb5: 1 for the first flag,
  // 011 for 3, 0 for the second flag, 101 for 5.
  const std::map<RTPExtensionType, Bytes> values = {
      {kRtpExtensionAudioLevel, {0x85}},
      {kRtpExtensionTransmissionTimeOffset, {0xFF, 0xFF, 0xFE}},
      {kRtpExtensionAbsoluteSendTime, {0x12, 0x34, 0x56}},
      {kRtpExtensionVideoRotation, {0x03}},
      {kRtpExtensionVideoTemporalLayer, {0x02}},
      {kRtpExtensionVideoSpatialLayer, {0x01}},
      {kRtpExtensionVideoSvcLayer, {SvcLayerByte(true, 3, false, 5)}},
      {kRtpExtensionTransportSequenceNumber, {0xAB, 0xCD}},
  };
  {
    // The enclosing scope ends the writer's life before tshark opens the same file.
    rtc::testing::PcapWriter writer(path_);
    ASSERT_TRUE(writer.ok());
    const rtc::SocketAddress from("127.0.0.1", 50000);
    const rtc::SocketAddress to("127.0.0.1", kRtpPort);
    // Packet 1: every extension; the absolute send time rewritten in place
    // afterwards, as the sender does.
    Bytes p = testing::RtpPacketBuilder().Seq(1000).Timestamp(90000)
                  .Ssrc(0x11223344).PayloadType(100).Marker(true).Build();
    // Sets the X bit, which announces a header extension after the fixed header. Without it the
    // block would be read as payload.
    p[0] |= 0x10;
    const Bytes block = ExtensionBlock(map, values);
    p.insert(p.end(), block.begin(), block.end());
    // Fills up to 1200 bytes in all, counting the header and the extension block already present.
    p.insert(p.end(), 1200 - p.size(), 0x55);
    // The packet has no CSRCs, so the block starts right after the 12-byte fixed header.
    // OffsetInBlock counts from the start of the block, and the extra 1 skips the element's id and
    // length byte. With CSRCs the 12 would have to grow by four bytes for each.
    WriteBigEndian24(&p[12 + map.OffsetInBlock(kRtpExtensionAbsoluteSendTime) + 1],
                     0x654321);
    RTPHeader parsed;
    ASSERT_TRUE(ParseRtpHeader(p.data(), p.size(), &parsed, &map));
    EXPECT_EQ(0x654321u, parsed.extension.absoluteSendTime);
    EXPECT_EQ(-2, parsed.extension.transmissionTimeOffset);
    ASSERT_TRUE(writer.WriteUdp(from, to, p.data(), p.size(), 1000000));
    // Packet 2: an audio packet with CSRCs, one extension and padding.
    RtpHeaderExtensionMap audio;
    // A map of its own with just the one id that the second packet carries.
    audio.Register(kRtpExtensionAudioLevel, 1);
    // Payload type and marker are left to the builder; the expected line has 96 and 0 for them.
    Bytes q = testing::RtpPacketBuilder().Seq(1001).Ssrc(0x11223344)
                  .Csrc(0xC1).Csrc(0xC2).Element(1, {0x7F}).Payload(160)
                  .Padding(4).Build();
    ASSERT_TRUE(ParseRtpHeader(q.data(), q.size(), &parsed, &audio));
    EXPECT_EQ(0x7F, parsed.extension.audioLevel);
    EXPECT_EQ(4, parsed.paddingLength);
    ASSERT_TRUE(writer.WriteUdp(from, to, q.data(), q.size(), 1020000));
  }
  const std::string out =
      Fields("-d udp.port==" + std::to_string(kRtpPort) + ",rtp",
             {"rtp.seq", "rtp.marker", "rtp.p_type", "rtp.ssrc",
              "rtp.csrc.item", "rtp.padding.count", "rtp.ext.profile",
              "rtp.ext.rfc5285.id", "rtp.ext.rfc5285.data", "_ws.malformed",
              "_ws.expert.severity"},
             "-o rtp.heuristic_rtp:TRUE");
  const std::vector<std::string> lines = Lines(out);
  // Fatal, because the checks below index lines. The raw output is printed to show what tshark
  // returned, which is nothing at all if it could not run.
  ASSERT_EQ(2u, lines.size()) << out;
  // The two empty columns after the SSRC are the CSRC list and the padding count, which this
  // packet lacks. The two at the end are the malformed and expert-severity fields, so any
  // complaint from tshark breaks the match. The send time is 654321, the rewritten value.
  EXPECT_EQ(
      "1000|1|100|0x11223344|||0xbede|1,2,3,4,5,6,7,8|"
      "85,fffffe,654321,03,02,01,b5,abcd||",
      lines[0]);
  EXPECT_EQ("1001|0|96|0x11223344|0x000000c1,0x000000c2|4|0xbede|1|7f||",
            lines[1]);
}

const uint32_t kSsrc = 0x11111111;
const uint32_t kRemote = 0x22222222;

// Every RTCP kind, written by this module's writers into compound packets
// as the RTCP sender would send them.
std::vector<Bytes> RtcpCompounds() {
  // The order of the blocks below is the order of the packets in the capture, and so of the
  // expected lines in the test that reads them. The jitter report has to stay last because that
  // test checks it through lines.back().
  std::vector<Bytes> packets;
  uint8_t data[IP_PACKET_SIZE];
  // Puts a receiver report without report blocks first, since a regular compound RTCP packet has
  // to open with a sender or receiver report.
  auto start = [&](RtcpWriteBuffer* b, bool with_rr) {
    if (with_rr) {
      RtcpRrWriter rr;
      rr.From(kSsrc);
      EXPECT_EQ(kBuildOk, WriteRtcpPacket(b, rr));
    }
  };
  auto finish = [&](const RtcpWriteBuffer& b) {
    // Copies the bytes out, so the next block can reuse the shared data array from its start.
    packets.emplace_back(b.data, b.data + b.pos);
  };
  {
    RtcpWriteBuffer b(data, sizeof(data));
    RtcpSrWriter sr;
    sr.From(kSsrc);
    sr.WithNtpSec(0xE0000000);
    sr.WithNtpFrac(0x80000000);
    sr.WithRtpTimestamp(123456);
    sr.WithPacketCount(77);
    sr.WithOctetCount(7700);
    RtcpReportBlock block;
    block.sourceSSRC = kRemote;
    block.fractionLost = 26;
    block.cumulativeLost = 1000;
    // The high 16 bits count sequence number cycles: two cycles and number 16 give 2 * 65536 + 16
    // = 131088 in tshark's output.
    block.extendedHighSeqNum = 0x00020010;
    block.jitter = 45;
    block.lastSR = 0x12345678;
    block.delaySinceLastSR = 0x00010000;
    sr.WithReportBlock(block);
    EXPECT_EQ(kBuildOk, WriteRtcpPacket(&b, sr));
    RtcpSdesWriter sdes;
    sdes.WithCName(kSsrc, "corvala@example");
    EXPECT_EQ(kBuildOk, WriteRtcpPacket(&b, sdes));
    EXPECT_EQ(kBuildOk, WriteBye(&b, kSsrc, {}));
    finish(b);
  }
  {
    RtcpWriteBuffer b(data, sizeof(data));
    start(&b, true);
    // Chosen to need two NACK items. The first has 100 as its base, with mask 0x0003 for 101 and
    // 102. 117 is 17 past the base, beyond the 16 bits of the mask, so it opens a second item
    // whose mask 0x0001 stands for 118.
    const uint16_t nack[] = {100, 101, 102, 117, 118};
    std::vector<uint16_t> consumed;
    std::string text;
    EXPECT_EQ(kBuildOk, WriteNack(&b, kSsrc, kRemote, nack, 5, &consumed, &text));
    finish(b);
  }
  {
    RtcpWriteBuffer b(data, sizeof(data));
    start(&b, true);
    TmmbrNegotiator negotiator;
    negotiator.AllocateCandidateSet(0);
    // 300 kbit/s does not fit the 17-bit mantissa, so it is shifted right twice: 75000 with
    // exponent 2. The 250 in the TMMBN entry below becomes 125000 with exponent 1.
    EXPECT_EQ(kBuildOk,
              WriteTmmbr(&b, kSsrc, kRemote, 300, 40, &negotiator, false));
    TmmbrSet set;
    set.AllocateAndClear(1);
    set.AddEntry(250, 28, kSsrc);
    EXPECT_EQ(kBuildOk, WriteTmmbn(&b, kSsrc, set));
    finish(b);
  }
  {
    RtcpWriteBuffer b(data, sizeof(data));
    start(&b, true);
    EXPECT_EQ(kBuildOk, WritePli(&b, kSsrc, kRemote));
    // The slice loss item has six bits for the picture id, so 0x4D (77) comes back as 13.
    EXPECT_EQ(kBuildOk, WriteSli(&b, kSsrc, kRemote, 0x4D));
    EXPECT_EQ(kBuildOk, WriteRpsi(&b, kSsrc, kRemote, 100, 100));
    // The target SSRC of a FIR goes into its own entry, and the media SSRC in the common header is
    // 0, unlike in the three messages before it.
    EXPECT_EQ(kBuildOk, WriteFir(&b, kSsrc, kRemote, 3));
    finish(b);
  }
  {
    RtcpWriteBuffer b(data, sizeof(data));
    start(&b, true);
    // 500000 exceeds the 18-bit mantissa and is sent as 250000 with exponent 1.
    EXPECT_EQ(kBuildOk, WriteRemb(&b, kSsrc, 500000, {kRemote, 0x33333333}));
    finish(b);
  }
  {
    RtcpWriteBuffer b(data, sizeof(data));
    start(&b, true);
    EXPECT_EQ(kBuildOk, WriteXrReferenceTime(&b, kSsrc, 0xE0000001, 0x40000000));
    EXPECT_EQ(kBuildOk, WriteXrDlrr(&b, kSsrc, kRemote, 0x00014000, 0x00008000));
    // Zeroed first, so the metrics not set here go out as 0. The MOS value is in tenths: 41 is
    // shown as 4.1.
    RtcpVoipMetric m = {};
    m.lossRate = 12;
    m.roundTripDelay = 150;
    m.MOSLQ = 41;
    m.JBnominal = 40;
    m.JBabsMax = 200;
    EXPECT_EQ(kBuildOk, WriteXrVoipMetric(&b, kSsrc, kRemote, m));
    const uint8_t app[8] = {'d', 'a', 't', 'a', 1, 2, 3, 4};
    // The name is four ASCII characters packed into 32 bits, first character highest: 0x4E595831
    // reads NYX1.
    EXPECT_EQ(kBuildOk, WriteApp(&b, kSsrc, 2, 0x4E595831, app, 8));
    finish(b);
  }
  {
    // Reduced size: a lone PLI.
    RtcpWriteBuffer b(data, sizeof(data));
    EXPECT_EQ(kBuildOk, WritePli(&b, kSsrc, kRemote));
    finish(b);
  }
  {
    // Last, alone: tshark names the extended jitter report but does not
    // dissect its body (it flags every such packet as too short).
    RtcpWriteBuffer b(data, sizeof(data));
    EXPECT_EQ(kBuildOk, WriteIj(&b, 0));
    finish(b);
  }
  return packets;
}

TEST_F(RtpRtcpFormatIntegrationTest, TsharkReadsEveryRtcpKind) {
  const std::vector<Bytes> packets = RtcpCompounds();
  {
    rtc::testing::PcapWriter writer(path_);
    ASSERT_TRUE(writer.ok());
    int64_t t = 2000000;
    for (const Bytes& p : packets) {
      // The time is advanced before it is used, so the first packet is stamped 2020000 and each
      // later one 20000 more.
      ASSERT_TRUE(writer.WriteUdp(rtc::SocketAddress("127.0.0.1", 50001),
                                  rtc::SocketAddress("127.0.0.1", kRtcpPort),
                                  p.data(), p.size(), t += 20000));
    }
  }
  const std::string decode =
      "-d udp.port==" + std::to_string(kRtcpPort) + ",rtcp";
  // A field's position in this list is the index used in the expected pairs below, so a new field
  // put anywhere but after those indices shifts them.
  const std::vector<std::string> fields = {
      "rtcp.pt", "rtcp.senderssrc", "rtcp.mediassrc",
      "rtcp.timestamp.ntp.msw", "rtcp.timestamp.ntp.lsw",
      "rtcp.timestamp.rtp", "rtcp.sender.packetcount",
      "rtcp.sender.octetcount", "rtcp.ssrc.identifier", "rtcp.ssrc.fraction",
      "rtcp.ssrc.cum_nr", "rtcp.ssrc.ext_high", "rtcp.ssrc.jitter",
      "rtcp.ssrc.lsr", "rtcp.ssrc.dlsr", "rtcp.sdes.text",
      "rtcp.rtpfb.nack_pid", "rtcp.rtpfb.nack_blp",
      "rtcp.rtpfb.tmmbr.fci.ssrc", "rtcp.rtpfb.tmmbr.fci.exp",
      "rtcp.rtpfb.tmmbr.fci.mantissa", "rtcp.rtpfb.tmmbr.fci.bitrate",
      "rtcp.rtpfb.tmmbr.fci.measuredoverhead", "rtcp.psfb.fir.sli.first",
      "rtcp.psfb.fir.sli.number", "rtcp.psfb.fir.sli.picture_id",
      "rtcp.psfb.fir.fci.ssrc", "rtcp.psfb.fir.fci.csn",
      "rtcp.psfb.remb.fci.number_ssrcs", "rtcp.psfb.remb.fci.br_exp",
      "rtcp.psfb.remb.fci.br_mantissa", "rtcp.psfb.remb.fci.bitrate",
      "rtcp.psfb.remb.fci.ssrc", "rtcp.xr.bt", "rtcp.xr.bl",
      "rtcp.xr.lrr", "rtcp.xr.dlrr",
      "rtcp.xr.voipmetrics.rtdelay", "rtcp.xr.voipmetrics.moslq",
      "rtcp.xr.voipmetrics.jbnominal", "rtcp.xr.voipmetrics.jbabsmax",
      "rtcp.app.subtype", "rtcp.app.name", "rtcp.app.data",
      "_ws.malformed", "_ws.expert.severity"};
  const std::vector<std::string> lines = Lines(Fields(decode, fields));
  // Each packet must give exactly one line, as both the loop and the last check pick lines by
  // packet position.
  ASSERT_EQ(packets.size(), lines.size());
  // Empty fields between the kinds' own: 44 fields, "|" after each but the
  // last. Each expected line lists (field index, value) pairs.
  const std::vector<std::vector<std::pair<int, std::string>>> expected = {
      {{0, "200,202,203"},
       {1, "0x11111111"},
       {3, "3758096384"},
       {4, "2147483648"},
       {5, "123456"},
       {6, "77"},
       {7, "7700"},
       {8, "0x22222222,0x11111111,0x11111111"},
       {9, "26"},
       {10, "1000"},
       {11, "131088"},
       {12, "45"},
       {13, "305419896"},
       {14, "65536"},
       {15, "corvala@example"}},
      {{0, "201,205"},
       {1, "0x11111111,0x11111111"},
       {2, "0x22222222"},
       {16, "100,101,102,117,118"},
       {17, "0x0003,0x0001"}},
      {{0, "201,205,205"},
       {1, "0x11111111,0x11111111,0x11111111"},
       {2, "0x00000000,0x00000000"},
       {18, "0x22222222,0x11111111"},
       {19, "2,1"},
       {20, "75000,125000"},
       {21, ","},
       {22, "40,28"}},
      {{0, "201,206,206,206,206"},
       {1, "0x11111111,0x11111111,0x11111111,0x11111111,0x11111111"},
       {2, "0x22222222,0x22222222,0x22222222,0x00000000"},
       {23, "0"},
       {24, "8191"},
       {25, "13"},
       {26, "0x22222222"},
       {27, "3"}},
      {{0, "201,206"},
       {1, "0x11111111,0x11111111"},
       {2, "0x00000000"},
       {28, "2"},
       {29, "1"},
       {30, "250000"},
       {32, "0x22222222,0x33333333"}},
      {{0, "201,207,207,207,204"},
       {1, "0x11111111,0x11111111,0x11111111,0x11111111"},
       {8, "0x22222222,0x22222222,0x11111111"},
       {9, "12"},
       {33, "4,5,7"},
       {34, "2,3,8"},
       {35, "81920"},
       {36, "32768"},
       {37, "150"},
       {38, "4.1"},
       {39, "40"},
       {40, "200"},
       {41, "2"},
       {42, "NYX1"},
       {43, "6461746101020304"}},
      {{0, "206"}, {1, "0x11111111"}, {2, "0x22222222"}},
  };
  // Runs over expected, which is one shorter than lines: the jitter report at the end has its own
  // check.
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    // Fields not named in the pairs start as empty strings and must be empty in tshark's output
    // too, so a field that turns up unexpectedly fails the comparison.
    std::vector<std::string> want(fields.size());
    for (const auto& f : expected[i])
      want[f.first] = f.second;
    std::string line;
    for (size_t f = 0; f < want.size(); ++f)
      line += (f ? "|" : "") + want[f];
    // The last two fields (malformed, expert severity) stay empty.
    EXPECT_EQ(line, lines[i]);
  }
  // The jitter report: see RtcpCompounds.
  EXPECT_NE(std::string::npos, lines.back().find("_ws.malformed"));
}

}  // namespace
}  // namespace webrtc
