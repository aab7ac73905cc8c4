// The recorder's scaled-frame path (a 1920x1080 capture delivered at
// 1280x720, listener called) against libyuv's I420Scale alone on the same
// pictures. Prints the medians and their ratio.

#include <stdio.h>
#include <string.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "libyuv/scale.h"
#include "src/nyxbase/screenrecorder/nyxvideocaptureimp.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/testing/benchmark_medians.h"

namespace {

const int kSourceWidth = 1920;
const int kSourceHeight = 1080;
const int kOutputWidth = 1280;
const int kOutputHeight = 720;

// A captured picture with some structure, so that the filter works on
// real data.
std::unique_ptr<cricket::WebRtcVideoFrame> SourceFrame() {
  std::unique_ptr<cricket::WebRtcVideoFrame> frame(
      new cricket::WebRtcVideoFrame());
  frame->InitToBlack(kSourceWidth, kSourceHeight, 1, 1, 0, 0);
  for (int y = 0; y < kSourceHeight; ++y) {
    uint8_t* row = frame->GetYPlane() + y * frame->GetYPitch();
    for (int x = 0; x < kSourceWidth; ++x)
      row[x] = static_cast<uint8_t>(x ^ y);
  }
  return frame;
}

class CountingListener : public vexo::nyx::INYXVideoCapture::IListener {
 public:
  void onCapturedFrameData(int64_t, const uint8_t* y, const uint8_t*,
                           const uint8_t*, int32_t, int32_t, int32_t, int32_t,
                           int32_t, int32_t) override {
    sum += y[0];
  }
  uint64_t sum = 0;
};

void BM_RecorderScaledFramePath(benchmark::State& state) {
  std::unique_ptr<cricket::WebRtcVideoFrame> source = SourceFrame();
  rtcimp::INYXVideoCaptureImp capture;
  CountingListener listener;
  capture.setListener(&listener);
  capture.setVideoSize(kOutputWidth, kOutputHeight);
  int64_t ts = 0;
  for (auto _ : state) {
    source->SetTimeStamp(ts += 66666666);
    capture.onFrame(nullptr, source.get());
  }
  benchmark::DoNotOptimize(listener.sum);
}
BENCHMARK(BM_RecorderScaledFramePath)->Unit(benchmark::kMicrosecond);

void BM_LibyuvI420Scale(benchmark::State& state) {
  std::unique_ptr<cricket::WebRtcVideoFrame> source = SourceFrame();
  std::vector<uint8_t> y(kOutputWidth * kOutputHeight);
  std::vector<uint8_t> u(kOutputWidth / 2 * kOutputHeight / 2);
  std::vector<uint8_t> v(u.size());
  for (auto _ : state) {
    libyuv::I420Scale(source->GetYPlane(), source->GetYPitch(),
                      source->GetUPlane(), source->GetUPitch(),
                      source->GetVPlane(), source->GetVPitch(), kSourceWidth,
                      kSourceHeight, y.data(), kOutputWidth, u.data(),
                      kOutputWidth / 2, v.data(), kOutputWidth / 2,
                      kOutputWidth, kOutputHeight, libyuv::kFilterBox);
    benchmark::DoNotOptimize(y[0]);
  }
}
BENCHMARK(BM_LibyuvI420Scale)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* ours =
      reporter.Find("BM_RecorderScaledFramePath");
  const rtc::MedianReporter::Figures* bare = reporter.Find("BM_LibyuvI420Scale");
  if (ours && bare && bare->real_time > 0) {
    printf("screen scale 1920x1080 -> 1280x720: %.1f us, libyuv %.1f us, "
           "%.2f times I420Scale alone\n",
           ours->real_time, bare->real_time, ours->real_time / bare->real_time);
  }
  return 0;
}
