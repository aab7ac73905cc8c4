// H.264 packetization of a 100 kB key frame into 1200-byte payloads, then
// depacketization and reassembly of the NAL units, against the bare
// reference of two memcpy calls of the same frame (what the path copies at
// least: frame into packets, packets into the reassembled frame).

#include <string.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_h264.h"

namespace webrtc {
namespace {

const size_t kFrameSize = 100 * 1000;
const size_t kMaxPayload = 1200;

struct KeyFrame {
  KeyFrame() : bytes(kFrameSize) {
    // SPS, PPS and one IDR slice filling the rest.
    const size_t sizes[] = {12, 4, kFrameSize - 16};
    const uint8_t headers[] = {0x67, 0x68, 0x65};
    fragmentation.VerifyAndAllocateFragmentationHeader(3);
    fragmentation.fragmentationVectorSize = 3;
    size_t offset = 0;
    for (int i = 0; i < 3; ++i) {
      fragmentation.fragmentationOffset[i] = offset;
      fragmentation.fragmentationLength[i] = sizes[i];
      bytes[offset] = headers[i];
      for (size_t k = 1; k < sizes[i]; ++k)
        bytes[offset + k] = static_cast<uint8_t>(k * 31 + i);
      offset += sizes[i];
    }
  }
  std::vector<uint8_t> bytes;
  RTPFragmentationHeader fragmentation;
};

void BM_H264PacketizeDepacketizeReassemble(benchmark::State& state) {
  KeyFrame frame;
  std::vector<uint8_t> packet(kMaxPayload);
  std::vector<uint8_t> reassembled(2 * kFrameSize);
  RtpDepacketizerH264 depacketizer;
  for (auto _ : state) {
    RtpPacketizerH264 packetizer(kVideoFrameKey, kMaxPayload);
    packetizer.SetPayloadData(frame.bytes.data(), frame.bytes.size(),
                              &frame.fragmentation);
    size_t out = 0;
    bool last = false;
    while (!last) {
      size_t bytes = 0;
      if (!packetizer.NextPacket(packet.data(), &bytes, &last))
        break;
      ParsedPayload parsed;
      if (!depacketizer.Parse(&parsed, packet.data(), bytes))
        state.SkipWithError("parse failed");
      const RtpVideoHeaderH264& h = parsed.type.codecHeader.H264;
      if (h.packetization_type == kH264StapA) {
        // Each aggregated unit goes to the frame on its own.
        for (size_t pos = 1; pos + 2 <= parsed.payload_length;) {
          const size_t unit = (parsed.payload[pos] << 8) | parsed.payload[pos + 1];
          memcpy(&reassembled[out], parsed.payload + pos + 2, unit);
          out += unit;
          pos += 2 + unit;
        }
      } else {
        memcpy(&reassembled[out], parsed.payload, parsed.payload_length);
        out += parsed.payload_length;
      }
    }
    benchmark::DoNotOptimize(reassembled.data());
    benchmark::ClobberMemory();
    if (out != kFrameSize)
      state.SkipWithError("reassembled size differs");
  }
  state.SetBytesProcessed(state.iterations() * kFrameSize);
}
BENCHMARK(BM_H264PacketizeDepacketizeReassemble);

void BM_TwoMemcpyReference(benchmark::State& state) {
  KeyFrame frame;
  std::vector<uint8_t> packets(kFrameSize);
  std::vector<uint8_t> reassembled(2 * kFrameSize);
  for (auto _ : state) {
    memcpy(packets.data(), frame.bytes.data(), kFrameSize);
    benchmark::ClobberMemory();
    memcpy(reassembled.data(), packets.data(), kFrameSize);
    benchmark::DoNotOptimize(reassembled.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFrameSize);
}
BENCHMARK(BM_TwoMemcpyReference);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
