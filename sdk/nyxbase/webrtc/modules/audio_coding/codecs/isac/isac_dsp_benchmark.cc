// The 240-point transform against a plain O(n^2) DFT of the same length in
// the same program, and the band split plus merge of a 30 ms frame reported
// as a multiple of real time.

#include <math.h>

#include <random>
#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/audio_coding/codecs/isac/filterbanks.h"
#include "webrtc/modules/audio_coding/codecs/isac/transform.h"

namespace {

using namespace webrtc::isac;

struct Input {
  Input() {
    InitTransformTables(&tables);
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(-1000, 1000);
    for (int n = 0; n < 240; ++n)
      re[n] = u(rng), im[n] = u(rng);
    for (int n = 0; n < 240; ++n)
      for (int k = 0; k < 240; ++k)
        cos_table[(n * k) % 240] = cos(2 * M_PI * ((n * k) % 240) / 240.0),
        sin_table[(n * k) % 240] = -sin(2 * M_PI * ((n * k) % 240) / 240.0);
  }
  TransformTables tables;
  double re[240], im[240];
  double cos_table[240], sin_table[240];
};

const Input& Data() {
  static const Input input;
  return input;
}

void BM_Dft240Factored(benchmark::State& state) {
  const Input& in = Data();
  double re[240], im[240];
  for (auto _ : state) {
    for (int n = 0; n < 240; ++n)
      re[n] = in.re[n], im[n] = in.im[n];
    ComplexDft240(in.tables, re, im, false);
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
  }
}
BENCHMARK(BM_Dft240Factored);

// The reference: every output a full sum over the inputs, with a table of
// the 240 twiddles so that no time goes to cos and sin.
void BM_Dft240Plain(benchmark::State& state) {
  const Input& in = Data();
  double re[240], im[240];
  for (auto _ : state) {
    for (int k = 0; k < 240; ++k) {
      double sr = 0, si = 0;
      int e = 0;
      for (int n = 0; n < 240; ++n) {
        const double wr = in.cos_table[e], wi = in.sin_table[e];
        sr += in.re[n] * wr - in.im[n] * wi;
        si += in.re[n] * wi + in.im[n] * wr;
        e += k;
        if (e >= 240)
          e -= 240;
      }
      re[k] = sr;
      im[k] = si;
    }
    benchmark::DoNotOptimize(re);
    benchmark::DoNotOptimize(im);
  }
}
BENCHMARK(BM_Dft240Plain);

void BM_SplitAndMerge30ms(benchmark::State& state) {
  std::vector<float> frame(480);
  for (int n = 0; n < 480; ++n)
    frame[n] = static_cast<float>(3000 * sin(0.2 * n) + 500 * sin(2.1 * n));
  AnalysisSplitState split;
  SynthesisMergeState merge;
  InitAnalysisSplit(&split);
  InitSynthesisMerge(&merge);
  float low[240], high[240], out[480];
  double low_la[240], high_la[240];
  for (auto _ : state) {
    AnalysisSplit(frame.data(), low, high, low_la, high_la, &split);
    SynthesisMerge(low, high, out, &merge);
    benchmark::DoNotOptimize(out);
  }
  // Seconds of audio per second of work.
  state.counters["x_realtime"] =
      benchmark::Counter(0.030 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SplitAndMerge30ms);

}  // namespace

BENCHMARK_MAIN();
