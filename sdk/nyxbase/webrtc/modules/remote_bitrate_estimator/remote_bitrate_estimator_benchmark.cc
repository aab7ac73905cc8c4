// The absolute-send-time estimator per packet against the header parse
// that comes before it, and the congestion loop's speed:
//  - BM_HeaderParse: parsing 1200-byte RTP packets carrying the absolute
//    send time through the header parser alone;
//  - BM_AbsSendTimeIncomingPacket: IncomingPacket of the same packets'
//    headers, send times and the clock moving on, with Process whenever it
//    is due: /4 is 30 frames a second of four packets (one packet group a
//    frame, as video arrives), /1 one packet every 8 ms (every packet a
//    group: the filter and detector run for each);
//  - BM_CongestionLoop: ten simulated seconds of three streams through the
//    1 Mbit/s bottleneck, reported as a multiple of real time.
// The summary lines give the estimator's packet rate over the parse's
// (the issue asks for at least 0.25) and the loop's speed.

#include <stdio.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/modules/remote_bitrate_estimator/remote_bitrate_estimator_abs_send_time.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/congestion_loop.h"
#include "webrtc/modules/remote_bitrate_estimator/testing/recording_rate_observer.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const int kPackets = 64;
const size_t kPacketSize = 1200;

std::vector<std::vector<uint8_t>> RtpPackets() {
  std::vector<std::vector<uint8_t>> packets;
  for (int i = 0; i < kPackets; ++i) {
    const uint32_t send_time = testing::AbsSendTime(i * 8);
    std::vector<uint8_t> p =
        testing::RtpPacketBuilder()
            .Seq(static_cast<uint16_t>(i))
            .Timestamp(90000 + 3000 * (i / 4))
            .Ssrc(0x12345678)
            .Element(3, {static_cast<uint8_t>(send_time >> 16),
                         static_cast<uint8_t>(send_time >> 8),
                         static_cast<uint8_t>(send_time)})
            .Build();
    p.resize(kPacketSize, 0x5A);
    packets.push_back(p);
  }
  return packets;
}

RtpHeaderParser* MakeParser() {
  RtpHeaderParser* parser = RtpHeaderParser::Create();
  parser->RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, 3);
  return parser;
}

void BM_HeaderParse(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> packets = RtpPackets();
  std::unique_ptr<RtpHeaderParser> parser(MakeParser());
  RTPHeader header;
  for (auto _ : state) {
    for (const auto& p : packets) {
      parser->Parse(p.data(), p.size(), &header);
      benchmark::DoNotOptimize(header.extension.absoluteSendTime);
    }
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
}
BENCHMARK(BM_HeaderParse);

// |packets_per_frame| packets paced 1 ms apart, frames 33 ms apart (or 8 ms
// apart for one packet a frame: every packet its own group, the filter's
// worst case).
void BM_AbsSendTimeIncomingPacket(benchmark::State& state) {
  const int packets_per_frame = static_cast<int>(state.range(0));
  const std::vector<std::vector<uint8_t>> packets = RtpPackets();
  std::unique_ptr<RtpHeaderParser> parser(MakeParser());
  std::vector<RTPHeader> headers(packets.size());
  for (size_t i = 0; i < packets.size(); ++i)
    parser->Parse(packets[i].data(), packets[i].size(), &headers[i]);
  SimulatedClock clock(1000000000);
  testing::RecordingRateObserver observer;
  RemoteBitrateEstimatorAbsSendTime estimator(&observer, &clock, 30000);
  const int64_t frame_gap = packets_per_frame == 1 ? 8 : 34 - packets_per_frame;
  int64_t send_ms = 0;
  int packet = 0;
  for (auto _ : state) {
    for (RTPHeader& header : headers) {
      const int64_t step = (packet++ % packets_per_frame == 0) ? frame_gap : 1;
      send_ms += step;
      clock.AdvanceTimeMilliseconds(step);
      header.extension.absoluteSendTime = testing::AbsSendTime(send_ms);
      estimator.IncomingPacket(clock.TimeInMilliseconds(), kPacketSize - 20, header,
                               false);
    }
    if (estimator.TimeUntilNextProcess() <= 0)
      estimator.Process();
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
}
// Four packets a frame at 30 frames a second (1.1 Mbit/s, one group a
// frame), then one packet every 8 ms.
BENCHMARK(BM_AbsSendTimeIncomingPacket)->Arg(4)->Arg(1);

void BM_CongestionLoop(benchmark::State& state) {
  const int64_t kSimulatedMs = 10000;
  for (auto _ : state) {
    testing::CongestionLoop loop{testing::CongestionLoop::Config()};
    loop.RunFor(kSimulatedMs);
    benchmark::DoNotOptimize(loop.samples().size());
  }
  state.counters["simulated_ms"] = static_cast<double>(kSimulatedMs);
}
BENCHMARK(BM_CongestionLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace webrtc

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* parse = reporter.Find("BM_HeaderParse");
  for (const char* name :
       {"BM_AbsSendTimeIncomingPacket/4", "BM_AbsSendTimeIncomingPacket/1"}) {
    const rtc::MedianReporter::Figures* estimator = reporter.Find(name);
    if (parse && estimator && estimator->real_time > 0) {
      printf("%s packet rate / header parse packet rate: %.3f "
             "(%.1f ns against %.1f ns per %d packets)\n",
             name, parse->real_time / estimator->real_time, estimator->real_time,
             parse->real_time, webrtc::kPackets);
    }
  }
  const rtc::MedianReporter::Figures* loop = reporter.Find("BM_CongestionLoop");
  if (loop && loop->real_time > 0) {
    printf("congestion loop: %.0f x real time (10 s simulated in %.2f ms)\n",
           10000.0 / loop->real_time, loop->real_time);
  }
  return 0;
}
