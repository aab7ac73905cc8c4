// The receive path per packet against the header parse it starts with:
//  - BM_HeaderParse: parsing 1200-byte RTP packets with three header
//    extensions through the header parser alone;
//  - BM_ReceivePath: the same parse, then what a channel does with each
//    packet: receive statistics (counters, jitter), the payload registry
//    (RTX test, clock rate) and the RTP receiver with the video strategy
//    depacketizing a generic payload to a sink that drops it.
// Both handle the same packets per iteration; compare items_per_second
// (the path should keep at least 0.3 of the parse's rate). Each also reports
// locks_per_packet: the mutexes taken per packet, counted by wrapping
// pthread_mutex_lock in this program, since every lock of the path ends
// there.

#include <dlfcn.h>
#include <pthread.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receiver.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace {
// Per thread, so that counting adds no locked instruction to the path.
thread_local uint64_t g_mutex_locks = 0;
}  // namespace

// Calls into libc's pthread_mutex_lock from this program (the static media
// library included) land here first.
extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
  using LockFunction = int (*)(pthread_mutex_t*);
  static const LockFunction real_lock =
      reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  ++g_mutex_locks;
  return real_lock(mutex);
}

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

void ReportLocks(benchmark::State& state, uint64_t locks_before) {
  const uint64_t packets = state.iterations() * kPackets;
  state.SetItemsProcessed(packets);
  state.counters["locks_per_packet"] =
      packets ? static_cast<double>(g_mutex_locks - locks_before) /
                    static_cast<double>(packets)
              : 0;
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
  const uint64_t locks_before = g_mutex_locks;
  for (auto _ : state) {
    for (const auto& p : packets) {
      parser->Parse(p.data(), p.size(), &header);
      benchmark::DoNotOptimize(header.sequenceNumber);
    }
  }
  ReportLocks(state, locks_before);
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
  const uint64_t locks_before = g_mutex_locks;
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
  ReportLocks(state, locks_before);
}
BENCHMARK(BM_ReceivePath);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
