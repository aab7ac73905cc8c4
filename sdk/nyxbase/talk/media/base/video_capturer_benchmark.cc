// 1280x720 YUY2 frames through the capturer base (crop and adapt checks,
// conversion by the frame factory into a pooled I420 buffer, delivery)
// against libyuv's YUY2ToI420 on the same source into a preallocated
// buffer. The capturer side also counts the I420 buffers it creates once
// warm: the pool should serve every frame.

#include <stdint.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "libyuv/convert.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/thread.h"
#include "webrtc/common_video/video_frame_buffer.h"

namespace cricket {
namespace {

const int kWidth = 1280;
const int kHeight = 720;

std::vector<uint8_t> Yuy2Picture() {
  std::vector<uint8_t> yuy2(kWidth * kHeight * 2);
  for (int r = 0; r < kHeight; ++r)
    for (int c = 0; c < kWidth * 2; ++c)
      yuy2[r * kWidth * 2 + c] = static_cast<uint8_t>(r + c * 3);
  return yuy2;
}

class Sink : public sigslot::has_slots<> {
 public:
  void OnFrame(VideoCapturer*, const VideoFrame* frame) {
    benchmark::DoNotOptimize(frame->GetYPlane());
    ++frames;
  }
  int frames = 0;
};

void BM_Yuy2ThroughCapturer(benchmark::State& state) {
  std::vector<uint8_t> yuy2 = Yuy2Picture();
  rtc::scoped_refptr<FakeVideoCapturer> capturer(
      new rtc::RefCountedObject<FakeVideoCapturer>(rtc::Thread::Current()));
  Sink sink;
  capturer->SignalVideoFrame.connect(&sink, &Sink::OnFrame);
  capturer->StartCapturing(VideoFormat(kWidth, kHeight, 33333333, FOURCC_YUY2));
  CapturedFrame frame(FOURCC_YUY2, kWidth, kHeight, 0, 0, yuy2.data(),
                      static_cast<uint32_t>(yuy2.size()), false);
  // Warm the pool.
  for (int i = 0; i < 3; ++i)
    capturer->CaptureFrame(frame);
  const int created = webrtc::I420Buffer::num_created.load();
  for (auto _ : state)
    capturer->CaptureFrame(frame);
  state.counters["buffers_created"] =
      webrtc::I420Buffer::num_created.load() - created;
  if (capturer->last_frame_status() != 0)
    state.SkipWithError("conversion failed");
  capturer->Stop();
}
BENCHMARK(BM_Yuy2ThroughCapturer);

void BM_Yuy2ToI420_Libyuv(benchmark::State& state) {
  std::vector<uint8_t> yuy2 = Yuy2Picture();
  std::vector<uint8_t> i420(kWidth * kHeight * 3 / 2);
  uint8_t* y = i420.data();
  uint8_t* u = y + kWidth * kHeight;
  uint8_t* v = u + kWidth * kHeight / 4;
  for (auto _ : state) {
    libyuv::YUY2ToI420(yuy2.data(), kWidth * 2, y, kWidth, u, kWidth / 2, v,
                       kWidth / 2, kWidth, kHeight);
    benchmark::DoNotOptimize(y);
  }
}
BENCHMARK(BM_Yuy2ToI420_Libyuv);

}  // namespace
}  // namespace cricket

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* ours =
      reporter.Find("BM_Yuy2ThroughCapturer");
  const rtc::MedianReporter::Figures* reference =
      reporter.Find("BM_Yuy2ToI420_Libyuv");
  if (ours && reference && ours->real_time > 0) {
    printf("ratio libyuv/capturer (1.0 = as fast as libyuv alone): %.3f\n",
           reference->real_time / ours->real_time);
  }
  return 0;
}
