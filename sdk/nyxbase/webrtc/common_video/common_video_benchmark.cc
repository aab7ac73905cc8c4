// The conversion and scaling paths of the video frames against the libyuv
// call they end in, made directly on preallocated buffers; and frame
// creation from the global pool against a frame over fresh memory.

#include <malloc.h>
#include <string.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "libyuv.h"
#include "webrtc/common_video/scaler.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/common_video/webrtc_libyuv.h"
#include "webrtc/system_wrappers/include/aligned_malloc.h"

namespace webrtc {
namespace {

const int kWidth = 1280;
const int kHeight = 720;

VideoFrame Picture() {
  return test::FrameGenerator(kWidth, kHeight).Frame(1);
}

std::vector<uint8_t> Yuy2Picture() {
  std::vector<uint8_t> yuy2(CalcBufferSize(kYUY2, kWidth, kHeight));
  ConvertFromI420(Picture(), kYUY2, 0, yuy2.data());
  return yuy2;
}

// Preallocated planes laid out as an I420 buffer lays them out (one 64-byte
// aligned block), so that the two sides differ only in the path taken.
struct I420Block {
  I420Block(int width, int height)
      : width(width),
        height(height),
        data(static_cast<uint8_t*>(
            AlignedMalloc(CalcBufferSize(kI420, width, height), 64))) {}
  ~I420Block() { AlignedFree(data); }
  uint8_t* y() const { return data; }
  uint8_t* u() const { return data + width * height; }
  uint8_t* v() const { return u() + (width / 2) * (height / 2); }

  const int width;
  const int height;
  uint8_t* const data;
};

void BM_Yuy2ToI420_Ours(benchmark::State& state) {
  const std::vector<uint8_t> yuy2 = Yuy2Picture();
  VideoFrame frame;
  frame.CreateEmptyFrame(kWidth, kHeight, kWidth, kWidth / 2, kWidth / 2);
  for (auto _ : state) {
    if (ConvertToI420(kYUY2, yuy2.data(), 0, 0, kWidth, kHeight, yuy2.size(),
                      kVideoRotation_0, &frame) != 0)
      state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(frame.buffer(kYPlane));
  }
}
BENCHMARK(BM_Yuy2ToI420_Ours);

void BM_Yuy2ToI420_Libyuv(benchmark::State& state) {
  const std::vector<uint8_t> yuy2 = Yuy2Picture();
  I420Block dst(kWidth, kHeight);
  for (auto _ : state) {
    libyuv::ConvertToI420(yuy2.data(), yuy2.size(), dst.y(), kWidth, dst.u(),
                          kWidth / 2, dst.v(), kWidth / 2, 0, 0, kWidth,
                          kHeight, kWidth, kHeight, libyuv::kRotate0,
                          libyuv::FOURCC_YUY2);
    benchmark::DoNotOptimize(dst.data);
  }
}
BENCHMARK(BM_Yuy2ToI420_Libyuv);

void BM_I420ToArgb_Ours(benchmark::State& state) {
  const VideoFrame frame = Picture();
  std::vector<uint8_t> argb(CalcBufferSize(kARGB, kWidth, kHeight));
  for (auto _ : state) {
    if (ConvertFromI420(frame, kARGB, 0, argb.data()) != 0)
      state.SkipWithError("conversion failed");
    benchmark::DoNotOptimize(argb.data());
  }
}
BENCHMARK(BM_I420ToArgb_Ours);

void BM_I420ToArgb_Libyuv(benchmark::State& state) {
  const VideoFrame frame = Picture();
  std::vector<uint8_t> argb(CalcBufferSize(kARGB, kWidth, kHeight));
  for (auto _ : state) {
    libyuv::I420ToARGB(frame.buffer(kYPlane), frame.stride(kYPlane),
                       frame.buffer(kUPlane), frame.stride(kUPlane),
                       frame.buffer(kVPlane), frame.stride(kVPlane),
                       argb.data(), 4 * kWidth, kWidth, kHeight);
    benchmark::DoNotOptimize(argb.data());
  }
}
BENCHMARK(BM_I420ToArgb_Libyuv);

void BM_Scale720pTo360p_Ours(benchmark::State& state) {
  const VideoFrame frame = Picture();
  Scaler scaler;
  scaler.Set(kWidth, kHeight, 640, 360, kI420, kI420, kScaleBox);
  VideoFrame dst;
  for (auto _ : state) {
    if (scaler.Scale(frame, &dst) != 0)
      state.SkipWithError("scale failed");
    benchmark::DoNotOptimize(dst.buffer(kYPlane));
  }
}
BENCHMARK(BM_Scale720pTo360p_Ours);

void BM_Scale720pTo360p_Libyuv(benchmark::State& state) {
  const VideoFrame frame = Picture();
  std::vector<uint8_t> y(640 * 360), u(320 * 180), v(320 * 180);
  for (auto _ : state) {
    libyuv::I420Scale(frame.buffer(kYPlane), frame.stride(kYPlane),
                      frame.buffer(kUPlane), frame.stride(kUPlane),
                      frame.buffer(kVPlane), frame.stride(kVPlane), kWidth,
                      kHeight, y.data(), 640, u.data(), 320, v.data(), 320, 640,
                      360, libyuv::kFilterBox);
    benchmark::DoNotOptimize(y.data());
  }
}
BENCHMARK(BM_Scale720pTo360p_Libyuv);

// Writes one byte in every page of the frame, as the capturer or decoder
// filling it first would: fresh memory pays its page faults here.
void TouchPages(VideoFrame* frame) {
  const size_t size = CalcBufferSize(kI420, kWidth, kHeight);
  uint8_t* data = frame->buffer(kYPlane);
  for (size_t i = 0; i < size; i += 4096)
    data[i] = 1;
  benchmark::DoNotOptimize(data);
}

// A new frame each time, as capture and decoding make them.
void BM_Create720pFrame_Pooled(benchmark::State& state) {
  for (auto _ : state) {
    VideoFrame frame;
    frame.CreateEmptyFrame(kWidth, kHeight, kWidth, kWidth / 2, kWidth / 2);
    TouchPages(&frame);
  }
}
BENCHMARK(BM_Create720pFrame_Pooled);

// The same frame without the pool: a buffer of its own over memory the
// system hands out anew. glibc would otherwise raise its mmap threshold after
// the first free and hand back the same, already touched block every time.
void BM_Create720pFrame_FreshBuffer(benchmark::State& state) {
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  for (auto _ : state) {
    VideoFrame frame(new rtc::RefCountedObject<I420Buffer>(
                         kWidth, kHeight, kWidth, kWidth / 2, kWidth / 2),
                     0, 0, kVideoRotation_0);
    TouchPages(&frame);
  }
}
BENCHMARK(BM_Create720pFrame_FreshBuffer);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
