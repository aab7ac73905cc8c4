// The cost of a frame through C: nyx_fakeVideoCapturer_inputCapturedFrame
// with a 1280x720 I420 picture against the C++ inputCapturedFrame it wraps,
// on the engine's own capturer, running, in the same run. The ratio line
// gives C / C++ (medians with --benchmark_repetitions).

#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "nyx/nyx_capi_fakevideo.h"
#include "nyx/nyx_fake_video_capturer.h"
#include "src/nyxbase/capture/videocaptureproxy.h"
#include "talk/media/base/videocapturer.h"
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

// Takes the converted frames, as a publishing stream would.
class Sink : public sigslot::has_slots<> {
 public:
  void OnFrame(cricket::VideoCapturer*, const cricket::VideoFrame* frame) {
    benchmark::DoNotOptimize(frame->GetYPlane()[0]);
    ++frames;
  }
  int64_t frames = 0;
};

Sink& TheSink() {
  static Sink* sink = new Sink;
  return *sink;
}

// One running capturer of the engine, made through C, with a sink.
vexo::nyx::FakeVideoCapturer* Capturer() {
  static vexo::nyx::FakeVideoCapturer* capturer = [] {
    NYXHandle handle = nullptr;
    nyx_fakeVideoCapturer_create(&handle, vexo::nyx::FOURCC_I420, 0, nullptr);
    auto* c = static_cast<vexo::nyx::FakeVideoCapturer*>(handle);
    if (!c)
      return c;
    cricket::VideoCapturer* engine = rtcimp::AsVideoCapturer(c);
    engine->SignalVideoFrame.connect(&TheSink(), &Sink::OnFrame);
    engine->Start(cricket::VideoFormat(
          kWidth, kHeight, cricket::VideoFormat::FpsToInterval(30),
          cricket::FOURCC_I420));
    return c;
  }();
  return capturer;
}

void BM_CInputCapturedFrame(benchmark::State& state) {
  NYXHandle capturer = Capturer();
  const std::vector<uint8_t>& picture = Picture();
  int rv = 0;
  for (auto _ : state) {
    rv |= nyx_fakeVideoCapturer_inputCapturedFrame(
        capturer, 0, vexo::nyx::FOURCC_I420, kWidth, kHeight, picture.data(),
        static_cast<unsigned int>(picture.size()), 0, false);
    benchmark::ClobberMemory();
  }
  if (rv || !TheSink().frames)
    state.SkipWithError("a frame was refused");
}
BENCHMARK(BM_CInputCapturedFrame);

void BM_CppInputCapturedFrame(benchmark::State& state) {
  vexo::nyx::FakeVideoCapturer* capturer = Capturer();
  const std::vector<uint8_t>& picture = Picture();
  int rv = 0;
  for (auto _ : state) {
    rv |= capturer->inputCapturedFrame(
        0, vexo::nyx::FOURCC_I420, kWidth, kHeight, picture.data(),
        static_cast<uint32_t>(picture.size()), 0, false);
    benchmark::ClobberMemory();
  }
  if (rv || !TheSink().frames)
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
