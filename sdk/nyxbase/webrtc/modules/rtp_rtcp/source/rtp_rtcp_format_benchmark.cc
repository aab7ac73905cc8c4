// The receive side's per-packet format work against copying the same bytes:
//  - parsing 1200-byte RTP packets with three header extensions (toffset,
//    absolute send time, svc layer) through the header parser, plus the
//    in-place absolute-send-time rewrite a forwarding sender makes, against
//    memcpy of the same packets;
//  - writing and parsing an SR + SDES + REMB compound, against copying it.
// Both sides of each pair handle the same packets per iteration; the
// figures to compare are bytes_per_second.

#include <string.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_packet.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_writers.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"

namespace webrtc {
namespace {

const int kPackets = 64;
const size_t kPacketSize = 1200;

std::vector<std::vector<uint8_t>> RtpPackets() {
  std::vector<std::vector<uint8_t>> packets;
  for (int i = 0; i < kPackets; ++i) {
    std::vector<uint8_t> p =
        testing::RtpPacketBuilder()
            .Seq(static_cast<uint16_t>(i))
            .Timestamp(90000 + 3000 * i)
            .Ssrc(0x12345678)
            .Element(2, {0, 0, static_cast<uint8_t>(i)})
            .Element(3, {1, 2, 3})
            .Element(7, {0xB5})
            .Build();
    p.resize(kPacketSize, 0x5A);
    packets.push_back(p);
  }
  return packets;
}

void BM_ParseRtpWithExtensionsAndRewrite(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> packets = RtpPackets();
  std::unique_ptr<RtpHeaderParser> parser(RtpHeaderParser::Create());
  parser->RegisterRtpHeaderExtension(kRtpExtensionTransmissionTimeOffset, 2);
  parser->RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, 3);
  parser->RegisterRtpHeaderExtension(kRtpExtensionVideoSvcLayer, 7);
  RtpHeaderExtensionMap send_map;
  send_map.Register(kRtpExtensionTransmissionTimeOffset, 2);
  send_map.Register(kRtpExtensionAbsoluteSendTime, 3);
  send_map.Register(kRtpExtensionVideoSvcLayer, 7);
  const int offset = send_map.OffsetInBlock(kRtpExtensionAbsoluteSendTime);
  uint32_t send_time = 0;
  for (auto _ : state) {
    for (std::vector<uint8_t>& p : packets) {
      RTPHeader header;
      if (!parser->Parse(p.data(), p.size(), &header))
        state.SkipWithError("parse failed");
      const size_t block = 12 + 4 * header.numCSRCs;
      WriteBigEndian24(&p[block + offset + 1], ++send_time & 0xFFFFFF);
      benchmark::DoNotOptimize(header);
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPackets * kPacketSize);
}
BENCHMARK(BM_ParseRtpWithExtensionsAndRewrite);

void BM_Reference_MemcpyRtpPackets(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> packets = RtpPackets();
  std::vector<uint8_t> out(kPacketSize);
  for (auto _ : state) {
    for (const std::vector<uint8_t>& p : packets) {
      memcpy(out.data(), p.data(), p.size());
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * kPackets * kPacketSize);
}
BENCHMARK(BM_Reference_MemcpyRtpPackets);

size_t WriteCompound(uint8_t* data) {
  RtcpWriteBuffer buffer(data, IP_PACKET_SIZE);
  RtcpSrWriter sr;
  sr.From(0x11111111);
  sr.WithNtpSec(0xE0000000);
  sr.WithNtpFrac(0x12345678);
  sr.WithRtpTimestamp(900000);
  sr.WithPacketCount(1000);
  sr.WithOctetCount(1000000);
  RtcpReportBlock block;
  block.sourceSSRC = 0x22222222;
  sr.WithReportBlock(block);
  WriteRtcpPacket(&buffer, sr);
  RtcpSdesWriter sdes;
  sdes.WithCName(0x11111111, "corvala-benchmark@localhost");
  WriteRtcpPacket(&buffer, sdes);
  WriteRemb(&buffer, 0x11111111, 1500000, {0x22222222});
  return buffer.pos;
}

void BM_WriteAndParseRtcpCompound(benchmark::State& state) {
  uint8_t data[IP_PACKET_SIZE];
  size_t bytes = 0;
  for (auto _ : state) {
    const size_t length = WriteCompound(data);
    RtcpCompoundParser parser(data, length, true);
    int items = 0;
    for (RtcpItemKind k = parser.First(); k != kRtcpItemNone; k = parser.Next())
      ++items;
    if (items != 7)
      state.SkipWithError("unexpected items");
    bytes += length;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_WriteAndParseRtcpCompound);

void BM_Reference_CopyRtcpCompound(benchmark::State& state) {
  uint8_t data[IP_PACKET_SIZE];
  const size_t length = WriteCompound(data);
  uint8_t out[IP_PACKET_SIZE];
  for (auto _ : state) {
    memcpy(out, data, length);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * length));
}
BENCHMARK(BM_Reference_CopyRtcpCompound);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
