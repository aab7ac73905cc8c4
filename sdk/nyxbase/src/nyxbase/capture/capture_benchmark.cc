// A 1280x720 camera frame through the scaling capturer to 640x480 (cut to
// 960x720, then scaled, into the reused output frame) and to 640x360 (scaled
// only), each against one bare libyuv I420Scale of the same region and
// size with the same filter. The ratio lines give capturer / reference.

#include <stdint.h>
#include <stdio.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "libyuv/scale.h"
#include "src/nyxbase/capture/scalevideocapturer.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/base/testing/benchmark_medians.h"

namespace rtcimp {
namespace {

const int kWidth = 1280;
const int kHeight = 720;

void FillPicture(cricket::VideoFrame* frame) {
  for (int r = 0; r < kHeight; ++r)
    for (int c = 0; c < kWidth; ++c)
      frame->GetYPlane()[r * frame->GetYPitch() + c] =
          static_cast<uint8_t>(r + c * 3);
  for (int r = 0; r < kHeight / 2; ++r)
    for (int c = 0; c < kWidth / 2; ++c) {
      frame->GetUPlane()[r * frame->GetUPitch() + c] = static_cast<uint8_t>(r);
      frame->GetVPlane()[r * frame->GetVPitch() + c] = static_cast<uint8_t>(c);
    }
}

class Sink : public sigslot::has_slots<> {
 public:
  void OnFrame(cricket::VideoCapturer*, const cricket::VideoFrame* frame) {
    benchmark::DoNotOptimize(frame->GetYPlane());
    width = static_cast<int>(frame->GetWidth());
  }
  int width = 0;
};

void ThroughScaler(benchmark::State& state, int out_w, int out_h) {
  cricket::WebRtcVideoFrame source;
  source.InitToBlack(kWidth, kHeight, 1, 1, 0, 0);
  FillPicture(&source);
  rtc::scoped_refptr<cricket::FakeVideoCapturer> camera(
      new rtc::RefCountedObject<cricket::FakeVideoCapturer>());
  rtc::scoped_refptr<ScaleVideoCapturer> scaler(
      new rtc::RefCountedObject<ScaleVideoCapturer>(
          camera.get(),
          cricket::VideoFormat(out_w, out_h, 33333333, cricket::FOURCC_I420),
          false));
  Sink sink;
  scaler->SignalVideoFrame.connect(&sink, &Sink::OnFrame);
  scaler->Start(
      cricket::VideoFormat(kWidth, kHeight, 33333333, cricket::FOURCC_I420));
  for (auto _ : state)
    camera->SignalVideoFrame(camera.get(), &source);
  if (sink.width != out_w)
    state.SkipWithError("wrong output size");
  scaler->Stop();
}

void BareScale(benchmark::State& state, int src_w, int out_w, int out_h) {
  cricket::WebRtcVideoFrame source;
  source.InitToBlack(kWidth, kHeight, 1, 1, 0, 0);
  FillPicture(&source);
  std::vector<uint8_t> out(out_w * out_h * 3 / 2);
  uint8_t* y = out.data();
  uint8_t* u = y + out_w * out_h;
  uint8_t* v = u + out_w * out_h / 4;
  const int offset = (kWidth - src_w) / 2;
  for (auto _ : state) {
    libyuv::I420Scale(source.GetYPlane() + offset, source.GetYPitch(),
                      source.GetUPlane() + offset / 2, source.GetUPitch(),
                      source.GetVPlane() + offset / 2, source.GetVPitch(),
                      src_w, kHeight, y, out_w, u, out_w / 2, v, out_w / 2,
                      out_w, out_h, libyuv::kFilterBox);
    benchmark::DoNotOptimize(y);
  }
}

void BM_ScaleCapturer_CropTo640x480(benchmark::State& state) {
  ThroughScaler(state, 640, 480);
}
BENCHMARK(BM_ScaleCapturer_CropTo640x480);

void BM_I420Scale_960x720To640x480(benchmark::State& state) {
  BareScale(state, 960, 640, 480);
}
BENCHMARK(BM_I420Scale_960x720To640x480);

void BM_ScaleCapturer_To640x360(benchmark::State& state) {
  ThroughScaler(state, 640, 360);
}
BENCHMARK(BM_ScaleCapturer_To640x360);

void BM_I420Scale_1280x720To640x360(benchmark::State& state) {
  BareScale(state, 1280, 640, 360);
}
BENCHMARK(BM_I420Scale_1280x720To640x360);

}  // namespace
}  // namespace rtcimp

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const char* pairs[][2] = {
      {"BM_ScaleCapturer_CropTo640x480", "BM_I420Scale_960x720To640x480"},
      {"BM_ScaleCapturer_To640x360", "BM_I420Scale_1280x720To640x360"}};
  for (const auto& pair : pairs) {
    const rtc::MedianReporter::Figures* ours = reporter.Find(pair[0]);
    const rtc::MedianReporter::Figures* reference = reporter.Find(pair[1]);
    if (ours && reference && reference->real_time > 0) {
      printf("ratio %s / %s (aim: at most 1.3): %.3f\n", pair[0], pair[1],
             ours->real_time / reference->real_time);
    }
  }
  return 0;
}
