// ULPFEC encoding of 48-packet groups against a bare XOR of the same bytes:
//  - BM_PlainXor: for each FEC packet of the group, XOR the payloads of the
//    media packets its mask covers into one buffer;
//  - BM_UlpfecEncode: ForwardErrorCorrection::GenerateFec on the same group
//    and protection factor (headers, length recovery, masks included).
// Both handle one group per iteration; compare items_per_second (the encoder
// is to keep at least 0.5 of the bare XOR's rate).
//
// Packets through two modules against building and copying them:
//  - BM_Reference_BuildAndCopy: each packet built with the RTP test
//    builder the format tests use (header, two extension elements, the
//    payload) and copied out;
//  - BM_Reference_BareBuildAndCopy: the same bytes written in place by hand
//    and copied out, the least a sender can do (a stricter floor);
//  - BM_TwoModuleSendReceive: a 10-packet frame per iteration through the
//    sending module (packetizer, header, extension rewrites, history), the
//    pacer and its router, the transport, and the receiving side's header
//    parser and receive statistics.
// Compare items_per_second (packets); the modules are to keep at least 0.2
// of the reference's rate.

#include <string.h>

#include <list>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/include/receive_statistics.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"
#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

const int kGroup = 48;
const size_t kPacketSize = 1200;
const uint8_t kProtectionFactor = 64;  // 12 FEC packets per 48

ForwardErrorCorrection::PacketList Group() {
  ForwardErrorCorrection::PacketList media;
  for (int i = 0; i < kGroup; ++i) {
    ForwardErrorCorrection::PacketPtr p(new ForwardErrorCorrection::Packet);
    p->data[0] = 0x80;
    p->data[1] = 96;
    p->data[3] = static_cast<uint8_t>(i);
    for (size_t b = 12; b < kPacketSize; ++b)
      p->data[b] = static_cast<uint8_t>(b * 31 + i);
    p->length = kPacketSize;
    media.push_back(p);
  }
  return media;
}

void BM_PlainXor(benchmark::State& state) {
  const ForwardErrorCorrection::PacketList media = Group();
  const int num_fec =
      ForwardErrorCorrection::GetNumberOfFecPackets(kGroup, kProtectionFactor);
  const std::vector<uint8_t> masks = ForwardErrorCorrection::GenerateMasks(
      kGroup, num_fec, ForwardErrorCorrection::kFecMaskRandom);
  std::vector<uint8_t> out(kPacketSize);
  for (auto _ : state) {
    for (int j = 0; j < num_fec; ++j) {
      memset(out.data(), 0, out.size());
      int p = 0;
      for (const auto& packet : media) {
        if ((masks[j * 6 + p / 8] >> (7 - p % 8)) & 1) {
          for (size_t b = 12; b < kPacketSize; ++b)
            out[b] ^= packet->data[b];
        }
        ++p;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainXor);

void BM_UlpfecEncode(benchmark::State& state) {
  const ForwardErrorCorrection::PacketList media = Group();
  ForwardErrorCorrection fec;
  for (auto _ : state) {
    std::list<ForwardErrorCorrection::Packet*> out;
    fec.GenerateFec(media, kProtectionFactor, ForwardErrorCorrection::kFecMaskRandom,
                    &out);
    benchmark::DoNotOptimize(out.front()->data);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UlpfecEncode);

const int kFramePackets = 10;
const size_t kPayloadSize = 1180;

void BM_Reference_BuildAndCopy(benchmark::State& state) {
  uint8_t wire[1450];
  uint16_t seq = 0;
  for (auto _ : state) {
    for (int i = 0; i < kFramePackets; ++i) {
      std::vector<uint8_t> packet =
          testing::RtpPacketBuilder()
              .Seq(seq++)
              .Timestamp(90000)
              .Ssrc(0x11111111)
              .PayloadType(96)
              .Marker(i == kFramePackets - 1)
              .Element(2, {0, 0, 0})
              .Element(3, {0, 0, 0})
              .Payload(kPayloadSize, 0x5A)
              .Build();
      memcpy(wire, packet.data(), packet.size());
      benchmark::DoNotOptimize(wire);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFramePackets);
}
BENCHMARK(BM_Reference_BuildAndCopy);

void BM_Reference_BareBuildAndCopy(benchmark::State& state) {
  std::vector<uint8_t> payload(kFramePackets * kPayloadSize, 0x5A);
  uint8_t packet[1450];
  uint8_t wire[1450];
  uint16_t seq = 0;
  for (auto _ : state) {
    for (int i = 0; i < kFramePackets; ++i) {
      packet[0] = 0x90;
      packet[1] = static_cast<uint8_t>(96 | (i == kFramePackets - 1 ? 0x80 : 0));
      WriteBigEndian16(packet + 2, seq++);
      WriteBigEndian32(packet + 4, 90000);
      WriteBigEndian32(packet + 8, 0x11111111);
      // toffset (id 2) and absolute send time (id 3).
      const uint8_t block[12] = {0xBE, 0xDE, 0, 2, 0x22, 0, 0, 0,
                                 0x32, 0, 0, 0};
      memcpy(packet + 12, block, sizeof(block));
      memcpy(packet + 24, payload.data() + i * kPayloadSize, kPayloadSize);
      memcpy(wire, packet, 24 + kPayloadSize);
      benchmark::DoNotOptimize(wire);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFramePackets);
}
BENCHMARK(BM_Reference_BareBuildAndCopy);

// The receiving module's RTP path as the engine drives it: parse, count.
class ReceivingTransport : public Transport {
 public:
  explicit ReceivingTransport(Clock* clock)
      : parser_(RtpHeaderParser::Create()),
        statistics_(ReceiveStatistics::Create(clock)) {
    parser_->RegisterRtpHeaderExtension(kRtpExtensionTransmissionTimeOffset, 2);
    parser_->RegisterRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, 3);
  }
  int SendPacket(int, const void* data, size_t len) override {
    RTPHeader header;
    if (parser_->Parse(static_cast<const uint8_t*>(data), len, &header))
      statistics_->IncomingPacket(header, len, false);
    ++packets;
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
  int64_t packets = 0;

 private:
  std::unique_ptr<RtpHeaderParser> parser_;
  std::unique_ptr<ReceiveStatistics> statistics_;
};

void BM_TwoModuleSendReceive(benchmark::State& state) {
  SimulatedClock clock(1000000000);
  ReceivingTransport transport(&clock);
  PacedPacketRouter router;
  PacedSender pacer(&clock, &router, 1000000, 2000000, 0);
  ModuleRtpRtcpImpl::Configuration config;
  config.clock = &clock;
  config.outgoing_transport = &transport;
  config.paced_sender = &pacer;
  std::unique_ptr<ModuleRtpRtcpImpl> module(ModuleRtpRtcpImpl::Create(config));
  VideoCodec codec;
  strcpy(codec.plName, "I420");
  codec.plType = 96;
  module->RegisterSendPayload(codec);
  module->RegisterSendRtpHeaderExtension(kRtpExtensionTransmissionTimeOffset, 2);
  module->RegisterSendRtpHeaderExtension(kRtpExtensionAbsoluteSendTime, 3);
  module->SetStorePacketsStatus(true, 600);
  router.AddRtpModule(module.get());
  const size_t frame_size = kFramePackets * (module->MaxDataPayloadLength() - 1);
  std::vector<uint8_t> frame(frame_size, 0x5A);
  uint32_t timestamp = 0;
  for (auto _ : state) {
    module->SendOutgoingData(kVideoFrameDelta, 96, timestamp += 3000,
                             clock.TimeInMilliseconds(), frame.data(),
                             frame.size());
    while (pacer.QueueSizePackets() > 0) {
      clock.AdvanceTimeMilliseconds(5);
      pacer.Process();
    }
  }
  router.RemoveRtpModule(module.get());
  if (transport.packets != state.iterations() * kFramePackets)
    state.SkipWithError("packets lost on the way");
  state.SetItemsProcessed(state.iterations() * kFramePackets);
}
BENCHMARK(BM_TwoModuleSendReceive);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
