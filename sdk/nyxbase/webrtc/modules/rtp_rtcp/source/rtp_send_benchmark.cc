// ULPFEC encoding of 48-packet groups against a bare XOR of the same bytes:
//  - BM_PlainXor: for each FEC packet of the group, XOR the payloads of the
//    media packets its mask covers into one buffer;
//  - BM_UlpfecEncode: ForwardErrorCorrection::GenerateFec on the same group
//    and protection factor (headers, length recovery, masks included).
// Both handle one group per iteration; compare items_per_second (the issue
// asks the encoder to keep at least 0.5 of the bare XOR's rate).

#include <string.h>

#include <list>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/modules/rtp_rtcp/source/forward_error_correction.h"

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

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
