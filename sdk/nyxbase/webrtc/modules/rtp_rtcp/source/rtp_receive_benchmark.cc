// The receive path per packet against the header parse it starts with:
//  - BM_HeaderParse: parsing 1200-byte RTP packets with three header
//    extensions through the header parser alone;
//  - BM_ReceivePath: the same parse, then what a channel does with each
//    packet: receive statistics (counters, jitter), the payload registry
//    (RTX test, clock rate) and the RTP receiver with the video strategy
//    depacketizing a generic payload to a sink that drops it.
// Both handle the same packets per iteration; compare items_per_second
// (the issue asks the path to keep at least 0.3 of the parse's rate).

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receiver.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const int kPackets = 64;
const size_t kPacketSize = 1200;

std::vector<std::vector<uint8_t>> RtpPackets(uint16_t first_seq) {
  std::vector<std::vector<uint8_t>> packets;
  for (int i = 0; i < kPackets; ++i) {
    std::vector<uint8_t> p =
        testing::RtpPacketBuilder()
            .PayloadType(96)
            .Seq(static_cast<uint16_t>(first_seq + i))
            .Timestamp(90000 + 3000 * (i / 4))
            .Ssrc(0x12345678)
            .Element(2, {0, 0, static_cast<uint8_t>(i)})
            .Element(3, {1, 2, 3})
            .Element(7, {0xB5})
            .Build();
    const size_t header = p.size();
    p.resize(kPacketSize, 0x5A);
    // Generic video payload header: first packet of a frame every fourth.
    p[header] = (i % 4 == 0) ? 0x02 : 0x00;
    packets.push_back(p);
  }
  return packets;
}

RtpHeaderParser* MakeParser() {
  RtpHeaderParser* parser = RtpHeaderParser::Create();
  parser->RegisterRtpHeaderExtension(kRtpExtensionTransmissionTimeOffset, 2);
  parser->RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, 3);
  parser->RegisterRtpHeaderExtension(kRtpExtensionVideoSvcLayer, 7);
  return parser;
}

void BM_HeaderParse(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> packets = RtpPackets(0);
  std::unique_ptr<RtpHeaderParser> parser(MakeParser());
  RTPHeader header;
  for (auto _ : state) {
    for (const auto& p : packets) {
      parser->Parse(p.data(), p.size(), &header);
      benchmark::DoNotOptimize(header.sequenceNumber);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_HeaderParse);

void BM_ReceivePath(benchmark::State& state) {
  std::unique_ptr<RtpHeaderParser> parser(MakeParser());
  SimulatedClock clock(1000000000);
  std::unique_ptr<ReceiveStatistics> statistics(
      ReceiveStatistics::Create(&clock));
  RTPPayloadRegistry registry(RtpPayloadStrategy::Create(false));
  std::unique_ptr<RtpReceiver> receiver(RtpReceiver::CreateVideoReceiver(
      0, &clock, nullptr, nullptr, &registry));
  receiver->RegisterReceivePayload("I420", 96, 90000, 1, 0);
  // Sequence numbers keep rising across iterations so every packet is in
  // order, as on a live stream.
  std::vector<std::vector<uint8_t>> packets = RtpPackets(0);
  uint16_t seq = 0;
  RTPHeader header;
  for (auto _ : state) {
    for (auto& p : packets) {
      p[2] = static_cast<uint8_t>(seq >> 8);
      p[3] = static_cast<uint8_t>(seq);
      ++seq;
      parser->Parse(p.data(), p.size(), &header);
      clock.AdvanceTimeMicroseconds(500);
      if (registry.IsRtx(header))
        continue;
      header.payload_type_frequency =
          registry.GetPayloadTypeFrequency(header.payloadType);
      StreamStatistician* statistician =
          statistics->GetStatistician(header.ssrc);
      const bool in_order =
          !statistician || statistician->IsPacketInOrder(header.sequenceNumber);
      statistics->IncomingPacket(header, p.size(), false);
      registry.SetIncomingPayloadType(header);
      RtpPayloadSpecifics specifics;
      registry.GetPayloadSpecifics(header.payloadType, &specifics);
      const uint8_t* payload = p.data() + header.headerLength;
      const size_t payload_length = p.size() - header.headerLength;
      benchmark::DoNotOptimize(receiver->IncomingRtpPacket(
          header, payload, payload_length, &specifics, in_order));
    }
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_ReceivePath);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
