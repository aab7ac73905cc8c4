// The cost of a frame through C: nyx_fakeVideoCapturer_inputCapturedFrame
// with a 1280x720 I420 picture against the C++ inputCapturedFrame it wraps,
// on one of the engine's own capturers, running and converting every frame
// for a sink, in the same run. The ratio line gives C / C++ (medians with
// --benchmark_repetitions).

#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "nyx/nyx_capi_fakevideo.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "src/nyxbase/capture/testing/running_fed_capturer.h"
#include "webrtc/base/testing/benchmark_medians.h"

namespace {

const int kWidth = 1280;
const int kHeight = 720;

std::vector<uint8_t>& Picture() {
  static std::vector<uint8_t>* picture = [] {
    auto* p = new std::vector<uint8_t>(kWidth * kHeight * 3 / 2);
    for (size_t i = 0; i < p->size(); ++i)
      (*p)[i] = static_cast<uint8_t>(i * 13);
    return p;
  }();
  return *picture;
}

struct Fixture {
  vexo::nyx::FakeVideoCapturer* capturer = nullptr;
  rtcimp::testing::RunningFedCapturer* run = nullptr;
};

// One capturer of the engine, made through C and running.
const Fixture& TheFixture() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    NYXHandle handle = nullptr;
    nyx_fakeVideoCapturer_create(&handle, vexo::nyx::FOURCC_I420, 0, nullptr);
    f->capturer = static_cast<vexo::nyx::FakeVideoCapturer*>(handle);
    f->run = new rtcimp::testing::RunningFedCapturer(f->capturer, kWidth,
                                                     kHeight);
    return f;
  }();
  return *fixture;
}

bool AllTaken(int rv) {
  return rv == 0 && TheFixture().run->frames() > 0;
}

void BM_CInputCapturedFrame(benchmark::State& state) {
  NYXHandle capturer = TheFixture().capturer;
  const std::vector<uint8_t>& picture = Picture();
  int rv = 0;
  for (auto _ : state) {
    rv |= nyx_fakeVideoCapturer_inputCapturedFrame(
        capturer, 0, vexo::nyx::FOURCC_I420, kWidth, kHeight, picture.data(),
        static_cast<unsigned int>(picture.size()), 0, false);
    benchmark::ClobberMemory();
  }
  if (!AllTaken(rv))
    state.SkipWithError("a frame was refused");
}
BENCHMARK(BM_CInputCapturedFrame);

void BM_CppInputCapturedFrame(benchmark::State& state) {
  vexo::nyx::FakeVideoCapturer* capturer = TheFixture().capturer;
  const std::vector<uint8_t>& picture = Picture();
  int rv = 0;
  for (auto _ : state) {
    rv |= capturer->inputCapturedFrame(
        0, vexo::nyx::FOURCC_I420, kWidth, kHeight, picture.data(),
        static_cast<uint32_t>(picture.size()), 0, false);
    benchmark::ClobberMemory();
  }
  if (!AllTaken(rv))
    state.SkipWithError("a frame was refused");
}
BENCHMARK(BM_CppInputCapturedFrame);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* c = reporter.Find("BM_CInputCapturedFrame");
  const rtc::MedianReporter::Figures* cpp =
      reporter.Find("BM_CppInputCapturedFrame");
  if (c && cpp && cpp->real_time > 0)
    printf("720p I420 frame: C %.0f ns, C++ %.0f ns, %.3f times the C++ call\n",
           c->real_time, cpp->real_time, c->real_time / cpp->real_time);
  return 0;
}
