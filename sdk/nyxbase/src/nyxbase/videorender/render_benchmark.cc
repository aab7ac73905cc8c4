// One 640 x 480 frame to four renderers through a render proxy, against the
// same four renderers called directly with a frame wrapped once in advance.
// The renderers are render objects that keep the latest frame for a
// snapshot, as render objects with capture on do.

#include <stdio.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "src/nyxbase/videorender/captureimageimp.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "src/nyxbase/videorender/videorenderproxy.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/testing/benchmark_medians.h"

namespace rtcimp {
namespace {

constexpr int kRenders = 4;

class KeepingRender : public CaptureImageImp<vexo::nyx::IVideoRender> {
 public:
  KeepingRender() { EnableCapture(true); }
  void SetSize(int, int) override {}
};

void BM_ProxyToFourRenders(benchmark::State& state) {
  std::vector<std::unique_ptr<KeepingRender>> renders(kRenders);
  auto proxy = VideoRenderProxy::Create(MediaId("u", "cam", MediaId::kVideo),
                                        nullptr, nullptr);
  for (auto& r : renders) {
    r.reset(new KeepingRender);
    proxy->RegistRender(r.get());
  }
  cricket::WebRtcVideoFrame frame;
  frame.InitToBlack(640, 480, 1, 1, 0, 0);
  for (auto _ : state)
    proxy->RenderFrame(&frame);
  for (auto& r : renders)
    proxy->UnRegistRender(r.get(), false);
}
BENCHMARK(BM_ProxyToFourRenders);

void BM_DirectToFourRenders(benchmark::State& state) {
  std::vector<std::unique_ptr<KeepingRender>> renders(kRenders);
  for (auto& r : renders)
    r.reset(new KeepingRender);
  VideoFrameImp frame(640, 480, 0, 0);
  for (auto _ : state) {
    for (auto& r : renders)
      r->RenderFrame(&frame);
  }
}
BENCHMARK(BM_DirectToFourRenders);

}  // namespace
}  // namespace rtcimp

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* ours =
      reporter.Find("BM_ProxyToFourRenders");
  const rtc::MedianReporter::Figures* reference =
      reporter.Find("BM_DirectToFourRenders");
  if (ours && reference && reference->real_time > 0) {
    printf("ratio proxy / direct calls (aim: at most 1.5): %.3f\n",
           ours->real_time / reference->real_time);
  }
  return 0;
}
