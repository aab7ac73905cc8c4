// The SSE2 block comparison against the plain word-by-word form on blocks
// that are equal (the common case of a still desktop, and the longest one:
// all 32 rows are read), with the 1280-pixel stride of a 720p frame.

#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/desktop_capture/differ_block.h"
#include "webrtc/modules/desktop_capture/differ_block_sse2.h"

namespace webrtc {
namespace {

const int kStride = 1280 * kBytesPerPixel;

struct Frames {
  Frames() : a(kStride * kBlockSize), b(kStride * kBlockSize) {
    for (size_t i = 0; i < a.size(); ++i)
      a[i] = b[i] = static_cast<uint8_t>(i * 13);
  }
  std::vector<uint8_t> a;
  std::vector<uint8_t> b;
};

void BM_BlockDiffers_Sse2(benchmark::State& state) {
  Frames f;
  for (auto _ : state)
    benchmark::DoNotOptimize(BlockDiffersSse2(f.a.data(), f.b.data(), kStride));
}
BENCHMARK(BM_BlockDiffers_Sse2);

void BM_BlockDiffers_Plain(benchmark::State& state) {
  Frames f;
  for (auto _ : state)
    benchmark::DoNotOptimize(
        BlockDiffersPlain(f.a.data(), f.b.data(), kStride));
}
BENCHMARK(BM_BlockDiffers_Plain);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
