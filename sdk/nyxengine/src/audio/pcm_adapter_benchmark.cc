// 10 ms blocks of 44100 Hz stereo PCM cut into 1024-sample frames by the
// mixer adapter, against copying the same bytes with memcpy (the least any
// hand-over of them costs), in one run.

#include <string.h>

#include <cstdio>
#include <vector>

#include "benchmark/benchmark.h"
#include "src/audio/audioimp.h"
#include "src/nyxengine/testing/median_reporter.h"

namespace rtcimp {
namespace {

// Times two ways of moving the same 1,764,000 bytes per iteration: through DataCb2Listener into a
// counting sink, and by plain memcpy. main runs both with a reporter that holds medians by
// benchmark name, then divides one by the other, so both loops must move equal byte counts for the
// ratio to mean anything.
constexpr unsigned kBlockBytes = 441 * 2 * 2;  // 10 ms at 44100 Hz, stereo
constexpr int kBlocks = 1000;

class CountingRender : public vexo::nyx::IAudioRender {
 public:
  void onAudioFormat(int, int) override {}
  void onAudioData(int64_t, const char* data, unsigned length) override {
    bytes += length;
    benchmark::DoNotOptimize(data);
  }
  uint64_t bytes = 0;
};

void BM_PcmAdapterFrames(benchmark::State& state) {
  vexo::nyx::AudioCodecInst format;
  ChoosePcmFormat(44100, 2, &format);
  std::vector<char> block(kBlockBytes, 1);
  CountingRender render;
  // True turns on framing; false would pass blocks straight through. The adapter outlives the
  // iterations, so bytes short of a frame carry over.
  DataCb2Listener adapter(&render, true, format);
  int64_t t = 1;
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      adapter.onAudioData("", t, block.data(), kBlockBytes);
      // 10 ms in nanoseconds, so stamps keep pace with the samples.
      t += 10000000;
    }
  }
  benchmark::DoNotOptimize(render.bytes);
  state.SetBytesProcessed(state.iterations() * kBlocks * kBlockBytes);
}
BENCHMARK(BM_PcmAdapterFrames);

void BM_MemcpyBlocks(benchmark::State& state) {
  std::vector<char> block(kBlockBytes, 1);
  std::vector<char> out(kBlockBytes);
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      memcpy(out.data(), block.data(), kBlockBytes);
      benchmark::DoNotOptimize(out.data());
      // Makes the compiler assume the copied bytes are read, so it can't drop the repeated
      // identical copies.
      benchmark::ClobberMemory();
    }
  }
  state.SetBytesProcessed(state.iterations() * kBlocks * kBlockBytes);
}
BENCHMARK(BM_MemcpyBlocks);

}  // namespace
}  // namespace rtcimp

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtcimp::testing::MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto reference = reporter.medians.find("BM_MemcpyBlocks");
  const auto ours = reporter.medians.find("BM_PcmAdapterFrames");
  // Filtering out either benchmark leaves its name unfound, and no ratio is printed.
  if (reference != reporter.medians.end() && ours != reporter.medians.end() &&
      reference->second > 0) {
    printf("ratio adapter / memcpy (aim: at most 3): %.3f\n",
           ours->second / reference->second);
  }
  return 0;
}
