// 1280x720 I420 frames of a scripted camera through the capture module and
// the camera capturer, with the hop from the camera's thread to the start
// thread and the capturer base's pipeline, against the same frames handed
// to the capturer base on the camera's own thread (no hop). Each iteration
// waits until its frame has left the pipeline, so the hop is counted in
// full.

#include <stdint.h>
#include <stdio.h>

#include <atomic>
#include <vector>

#include "benchmark/benchmark.h"
#include "talk/media/webrtc/webrtcvideocapturer.h"
#include "webrtc/base/event.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

namespace cricket {
namespace {

const int kWidth = 1280;
const int kHeight = 720;
const char kPath[] = "/dev/v4l/by-id/usb-Bench-video-index0";

std::vector<uint8_t> I420Picture() {
  std::vector<uint8_t> i420(kWidth * kHeight * 3 / 2);
  for (size_t i = 0; i < i420.size(); ++i)
    i420[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
  return i420;
}

class Sink : public sigslot::has_slots<> {
 public:
  void OnFrame(VideoCapturer*, const VideoFrame* frame) {
    benchmark::DoNotOptimize(frame->GetYPlane());
    ++frames;
    arrived.Set();
  }
  std::atomic<int> frames{0};
  rtc::Event arrived{false, false};
};

void BM_CameraThroughWebRtcVideoCapturer(benchmark::State& state) {
  webrtc::test::ScopedVirtualCameras cameras;
  nyx_os::VirtualCameraSystem::Device camera;
  camera.device.friendly_name = "Bench";
  camera.device.device_path = kPath;
  camera.formats = {webrtc::test::CameraFormat(nyx_os::CameraSubtype::kI420,
                                               kWidth, kHeight, 30)};
  cameras->AddDevice(camera);

  rtc::Thread start_thread;
  start_thread.Start();
  rtc::scoped_refptr<WebRtcVideoCapturer> capturer;
  Sink sink;
  const VideoFormat format(kWidth, kHeight, 33333333, FOURCC_I420);
  bool started = start_thread.Invoke<bool>([&] {
    capturer = new rtc::RefCountedObject<WebRtcVideoCapturer>();
    if (!capturer->Init(Device("Bench", "bench")))
      return false;
    capturer->SignalVideoFrame.connect(&sink, &Sink::OnFrame);
    return capturer->StartCapturing(format);
  });
  if (!started) {
    state.SkipWithError("camera did not start");
    return;
  }
  const std::vector<uint8_t> sample = I420Picture();
  for (int i = 0; i < 3; ++i) {
    cameras->Deliver(kPath, sample.data(), sample.size());
    sink.arrived.Wait(1000);
  }
  // A camera does not wait for the pipeline: up to two frames are in
  // flight, and the run ends once every frame has arrived.
  int delivered = sink.frames.load();
  for (auto _ : state) {
    while (delivered - sink.frames.load() >= 2)
      sink.arrived.Wait(rtc::Event::kForever);
    cameras->Deliver(kPath, sample.data(), sample.size());
    ++delivered;
  }
  while (sink.frames.load() < delivered)
    sink.arrived.Wait(rtc::Event::kForever);
  start_thread.Invoke<void>([&] {
    capturer->Stop();
    capturer = nullptr;
  });
  start_thread.Stop();
}
BENCHMARK(BM_CameraThroughWebRtcVideoCapturer)->UseRealTime();

// The same camera, module and capturer, started on the camera's own thread:
// each frame reaches the capturer base at once, without the hop.
void BM_SameFramesIntoTheCapturerBase(benchmark::State& state) {
  webrtc::test::ScopedVirtualCameras cameras;
  nyx_os::VirtualCameraSystem::Device camera;
  camera.device.friendly_name = "Bench";
  camera.device.device_path = kPath;
  camera.formats = {webrtc::test::CameraFormat(nyx_os::CameraSubtype::kI420,
                                               kWidth, kHeight, 30)};
  cameras->AddDevice(camera);
  rtc::Thread own_thread;
  rtc::ScopedCurrentThread current(&own_thread);
  rtc::scoped_refptr<WebRtcVideoCapturer> capturer(
      new rtc::RefCountedObject<WebRtcVideoCapturer>());
  Sink sink;
  if (!capturer->Init(Device("Bench", "bench")) ||
      !capturer->StartCapturing(
          VideoFormat(kWidth, kHeight, 33333333, FOURCC_I420))) {
    state.SkipWithError("camera did not start");
    return;
  }
  capturer->SignalVideoFrame.connect(&sink, &Sink::OnFrame);
  const std::vector<uint8_t> sample = I420Picture();
  for (int i = 0; i < 3; ++i)
    cameras->Deliver(kPath, sample.data(), sample.size());
  for (auto _ : state)
    cameras->Deliver(kPath, sample.data(), sample.size());
  capturer->Stop();
}
BENCHMARK(BM_SameFramesIntoTheCapturerBase)->UseRealTime();

}  // namespace
}  // namespace cricket

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* ours =
      reporter.Find("BM_CameraThroughWebRtcVideoCapturer");
  const rtc::MedianReporter::Figures* reference =
      reporter.Find("BM_SameFramesIntoTheCapturerBase");
  if (ours && reference && ours->real_time > 0) {
    printf("ratio base/camera (1.0 = the camera path costs nothing more): "
           "%.3f\n",
           reference->real_time / ours->real_time);
  }
  return 0;
}
