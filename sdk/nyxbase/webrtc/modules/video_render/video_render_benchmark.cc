// Two 720p streams composited side by side into a 1280x720 back buffer: the
// renderer's channels and drawing pass (presentation into a window that
// shows nothing) against the same libyuv calls made directly: I420 to ARGB
// into two textures, the clear, and two bilinear scales into the halves.

#include <vector>

#include "benchmark/benchmark.h"
#include "libyuv.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/video_render/testing/null_window_presenter.h"
#include "webrtc/modules/video_render/video_render_direct3d9.h"

namespace webrtc {
namespace {

const int kWidth = 1280;
const int kHeight = 720;

void BM_Composite_TwoStreams_Renderer(benchmark::State& state) {
  test::NullWindowPresenter presenter(kWidth, kHeight);
  nyx_os::SetWindowPresenter(&presenter);
  {
    Direct3D9Renderer renderer(reinterpret_cast<void*>(1), false);
    if (renderer.InitStepped() != 0) {
      state.SkipWithError("renderer did not start");
    } else {
      Direct3D9Channel* left = renderer.CreateChannel(1, 0, 0, 0, 0.5f, 1);
      Direct3D9Channel* right = renderer.CreateChannel(2, 1, 0.5f, 0, 1, 1);
      const VideoFrame a = test::FrameGenerator(kWidth, kHeight).Frame(1);
      const VideoFrame b = test::FrameGenerator(kWidth, kHeight).Frame(2);
      for (auto _ : state) {
        left->RenderFrame(1, a);
        right->RenderFrame(2, b);
        renderer.ScreenUpdatePass();
      }
    }
  }
  nyx_os::SetWindowPresenter(nullptr);
}
BENCHMARK(BM_Composite_TwoStreams_Renderer);

void BM_Composite_TwoStreams_Libyuv(benchmark::State& state) {
  const VideoFrame frames[2] = {test::FrameGenerator(kWidth, kHeight).Frame(1),
                                test::FrameGenerator(kWidth, kHeight).Frame(2)};
  const int pitch = 4 * kWidth;
  std::vector<uint8_t> textures[2] = {std::vector<uint8_t>(pitch * kHeight),
                                      std::vector<uint8_t>(pitch * kHeight)};
  std::vector<uint8_t> back(pitch * kHeight);
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      const VideoFrame& f = frames[i];
      libyuv::I420ToARGB(f.buffer(kYPlane), f.stride(kYPlane),
                         f.buffer(kUPlane), f.stride(kUPlane),
                         f.buffer(kVPlane), f.stride(kVPlane),
                         textures[i].data(), pitch, kWidth, kHeight);
    }
    libyuv::ARGBRect(back.data(), pitch, 0, 0, kWidth, kHeight, 0xFF000000);
    for (int i = 0; i < 2; ++i) {
      libyuv::ARGBScale(textures[i].data(), pitch, kWidth, kHeight,
                        back.data() + i * 4 * (kWidth / 2), pitch, kWidth / 2,
                        kHeight, libyuv::kFilterBilinear);
    }
    benchmark::DoNotOptimize(back.data());
  }
}
BENCHMARK(BM_Composite_TwoStreams_Libyuv);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
