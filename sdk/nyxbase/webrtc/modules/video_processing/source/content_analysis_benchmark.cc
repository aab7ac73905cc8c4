// The content analysis of 720p and 1080p frames with the SSE2 kernels
// against the C kernels, which are the reference: the same frames, the
// same sums.

#include "benchmark/benchmark.h"
#include "webrtc/modules/video_processing/source/content_analysis.h"
#include "webrtc/modules/video_processing/testing/luma_frames.h"

namespace webrtc {
namespace {

void RunAnalysis(benchmark::State& state, ContentAnalysis::Kernels kernels) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const VideoFrame frames[2] = {test::NoiseFrame(width, height, 1),
                                test::NoiseFrame(width, height, 2)};
  ContentAnalysis ca(kernels);
  int k = 0;
  for (auto _ : state) {
    const VideoContentMetrics* m = ca.ComputeContentMetrics(frames[k++ & 1]);
    if (m == nullptr)
      state.SkipWithError("analysis failed");
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ContentAnalysis_C(benchmark::State& state) {
  RunAnalysis(state, ContentAnalysis::Kernels::kC);
}
void BM_ContentAnalysis_Sse2(benchmark::State& state) {
  RunAnalysis(state, ContentAnalysis::Kernels::kSse2);
}

// Only the kernels, without the copy of the previous frame that both
// forms share.
void RunKernels(benchmark::State& state, SpatialKernel spatial,
                TemporalKernel temporal) {
  const VideoFrame a = test::NoiseFrame(1280, 720, 1);
  const VideoFrame b = test::NoiseFrame(1280, 720, 2);
  AnalysisArea area = {a.buffer(kYPlane), b.buffer(kYPlane), 1280, 720, 2};
  for (auto _ : state) {
    SpatialSums s;
    TemporalSums t;
    spatial(area, &s);
    temporal(area, &t);
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(t);
  }
}

void BM_Kernels720p_C(benchmark::State& state) {
  RunKernels(state, &ComputeSpatialSumsC, &ComputeTemporalSumsC);
}
#if defined(__SSE2__)
void BM_Kernels720p_Sse2(benchmark::State& state) {
  RunKernels(state, &ComputeSpatialSumsSse2, &ComputeTemporalSumsSse2);
}
#endif

BENCHMARK(BM_ContentAnalysis_C)->Args({1280, 720})->Args({1920, 1080});
BENCHMARK(BM_ContentAnalysis_Sse2)->Args({1280, 720})->Args({1920, 1080});
BENCHMARK(BM_Kernels720p_C);
#if defined(__SSE2__)
BENCHMARK(BM_Kernels720p_Sse2);
#endif

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
