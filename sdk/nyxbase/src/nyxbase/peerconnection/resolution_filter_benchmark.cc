// One choice of a camera format over a 40-format list against the floor of
// any choice: a linear scan of the same list for the exact size.

#include <stdio.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "src/nyxbase/peerconnection/resolutionfilter.h"
#include "webrtc/base/testing/benchmark_medians.h"

namespace {

using vexo::nyx::CameraCapability;

// Twenty sizes of several shapes at two rates, as a USB camera lists them.
std::vector<CameraCapability> Modes() {
  const int sizes[][2] = {
      {1920, 1080}, {1600, 1200}, {1600, 900}, {1440, 1080}, {1280, 1024},
      {1280, 960},  {1280, 800},  {1280, 720}, {1024, 768},  {1024, 576},
      {960, 720},   {960, 540},   {864, 480},  {800, 600},   {800, 448},
      {640, 480},   {640, 360},   {424, 240},  {352, 288},   {320, 240},
  };
  std::vector<CameraCapability> modes;
  for (int fps : {30, 15}) {
    for (const auto& s : sizes)
      modes.push_back(CameraCapability(s[0], s[1], fps));
  }
  return modes;
}

// Not in the list: the choice walks its steps down to a cropped format.
const CameraCapability kRequest(1100, 620, 30);


void BM_ResolutionFilter(benchmark::State& state) {
  const std::vector<CameraCapability> modes = Modes();
  rtcimp::ResolutionFilter filter;
  CameraCapability out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(filter.GetRealCaptureFormate(modes, kRequest, out));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ResolutionFilter);

void BM_LinearScanForExactSize(benchmark::State& state) {
  const std::vector<CameraCapability> modes = Modes();
  CameraCapability out;
  for (auto _ : state) {
    const CameraCapability* found = nullptr;
    for (const CameraCapability& m : modes) {
      benchmark::DoNotOptimize(m);
      if (m.width == kRequest.width && m.height == kRequest.height) {
        found = &m;
        break;
      }
    }
    out = found ? *found : CameraCapability();
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_LinearScanForExactSize);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* filter =
      reporter.Find("BM_ResolutionFilter");
  const rtc::MedianReporter::Figures* scan =
      reporter.Find("BM_LinearScanForExactSize");
  if (filter && scan && scan->real_time > 0) {
    printf("ResolutionFilter: %.1f ns a choice, %.1f times a linear scan\n",
           filter->real_time, filter->real_time / scan->real_time);
  }
  return 0;
}
