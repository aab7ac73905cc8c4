// The SSE2 block comparison against the plain word-by-word form on blocks
// that are equal (the common case of a still desktop, and the longest one:
// all 32 rows are read). Two strides: 128 bytes (the block's rows packed,
// all in the first-level cache) and the 5120 bytes of a 1280-pixel frame,
// whose rows fall into few cache sets and come from the second level.

#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/desktop_capture/differ_block.h"
#include "webrtc/modules/desktop_capture/differ_block_sse2.h"

namespace webrtc {
namespace {

struct Frames {
  explicit Frames(int stride) : a(stride * kBlockSize), b(stride * kBlockSize) {
    for (size_t i = 0; i < a.size(); ++i)
      a[i] = b[i] = static_cast<uint8_t>(i * 13);
  }
  std::vector<uint8_t> a;
  std::vector<uint8_t> b;
};

void BM_BlockDiffers_Sse2(benchmark::State& state) {
  const int stride = static_cast<int>(state.range(0));
  Frames f(stride);
  for (auto _ : state)
    benchmark::DoNotOptimize(BlockDiffersSse2(f.a.data(), f.b.data(), stride));
}
BENCHMARK(BM_BlockDiffers_Sse2)->Arg(128)->Arg(5120);

void BM_BlockDiffers_Plain(benchmark::State& state) {
  const int stride = static_cast<int>(state.range(0));
  Frames f(stride);
  for (auto _ : state)
    benchmark::DoNotOptimize(
        BlockDiffersPlain(f.a.data(), f.b.data(), stride));
}
BENCHMARK(BM_BlockDiffers_Plain)->Arg(128)->Arg(5120);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
