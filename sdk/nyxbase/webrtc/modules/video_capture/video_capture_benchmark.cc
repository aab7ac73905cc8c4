// A 720p YUY2 camera sample through the capture module's intake (length
// check, frame reuse, conversion, delivery) against libyuv's YUY2 to I420
// conversion called directly on preallocated planes.

#include <vector>

#include "benchmark/benchmark.h"
#include "libyuv.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/webrtc_libyuv.h"
#include "webrtc/modules/video_capture/video_capture_impl.h"

namespace webrtc {
namespace videocapturemodule {
namespace {

const int kWidth = 1280;
const int kHeight = 720;

std::vector<uint8_t> Yuy2Sample() {
  std::vector<uint8_t> yuy2(CalcBufferSize(kYUY2, kWidth, kHeight));
  ConvertFromI420(test::FrameGenerator(kWidth, kHeight).Frame(1), kYUY2, 0,
                  yuy2.data());
  return yuy2;
}

// The platform-independent module alone: samples come in by hand.
class IntakeOnly : public VideoCaptureImpl {
 public:
  IntakeOnly() : VideoCaptureImpl(0) {}
};

class Sink : public VideoCaptureDataCallback {
 public:
  void OnIncomingCapturedFrame(int32_t, const VideoFrame& frame) override {
    benchmark::DoNotOptimize(frame.buffer(kYPlane));
  }
  void OnCaptureDelayChanged(int32_t, int32_t) override {}
};

void BM_IncomingFrame_Yuy2_720p(benchmark::State& state) {
  std::vector<uint8_t> sample = Yuy2Sample();
  rtc::scoped_refptr<IntakeOnly> module(new rtc::RefCountedObject<IntakeOnly>());
  Sink sink;
  module->RegisterCaptureDataCallback(sink);
  VideoCaptureCapability info;
  info.width = kWidth;
  info.height = kHeight;
  info.rawType = kVideoYUY2;
  info.codecType = kVideoCodecNone;
  for (auto _ : state) {
    if (module->IncomingFrame(sample.data(), sample.size(), info) != 0)
      state.SkipWithError("intake failed");
  }
  module->DeRegisterCaptureDataCallback();
}
BENCHMARK(BM_IncomingFrame_Yuy2_720p);

void BM_LibyuvYuy2ToI420_720p(benchmark::State& state) {
  const std::vector<uint8_t> sample = Yuy2Sample();
  std::vector<uint8_t> y(kWidth * kHeight);
  std::vector<uint8_t> u(kWidth * kHeight / 4);
  std::vector<uint8_t> v(kWidth * kHeight / 4);
  for (auto _ : state) {
    libyuv::YUY2ToI420(sample.data(), 2 * kWidth, y.data(), kWidth, u.data(),
                       kWidth / 2, v.data(), kWidth / 2, kWidth, kHeight);
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(BM_LibyuvYuy2ToI420_720p);

}  // namespace
}  // namespace videocapturemodule
}  // namespace webrtc

BENCHMARK_MAIN();
