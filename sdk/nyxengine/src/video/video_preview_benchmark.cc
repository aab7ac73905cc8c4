// A preview of the own camera, from the preview call to the first frame at
// the render, against the same virtual camera opened by hand with a bare
// sample sink, from the open to its first sample, in the same run. The
// camera delivers on its own clock (30 frames a second): each iteration
// starts at a point of the frame period drawn from the same seeded
// sequence on both sides, so both wait for the camera's next frame alike
// (half a period on average) instead of locking onto its clock. The
// module's cost is the ratio's excess over 1 (aim: at most 2).
//
//   video_preview_benchmark --benchmark_repetitions=5
// needs NYX_FIXTURES_DIR (tests/fixtures) and /usr/bin/python3: the preview
// runs in a joined room of the test signalling server.

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "benchmark/benchmark.h"
#include "nyx/nyx_camera_device.h"
#include "nyx/nyx_room.h"
#include "nyx/nyx_video.h"
#include "nyx/nyx_video_render.h"
#include "src/nyxbase/signalchannal/testing/fixture_process.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/nyxengine/nyxengineimp.h"
#include "src/nyxengine/testing/median_reporter.h"
#include "src/nyxengine/testing/null_engine_listener.h"
#include "src/video/testing/pattern_camera.h"

namespace rtcimp {
namespace {

const char kCameraPath[] = "/dev/video-bench";
const char kCameraName[] = "Bench Cam";

// The virtual camera with its pattern, installed for the whole program
// before the engine lists the cameras.
testing::PatternCameraScope* TheCamera() {
  static testing::PatternCameraScope* camera =
      new testing::PatternCameraScope(kCameraPath, kCameraName);
  return camera;
}

// Waits, untimed, until a point of the camera's frame period drawn from
// |phases| after the last frame (the camera's clock runs on its own).
void WaitForPhase(std::minstd_rand* phases) {
  std::this_thread::sleep_for(std::chrono::microseconds((*phases)() % 33333));
}

// Wakes a waiter at the first frame or sample after Arm.
class FirstArrival {
 public:
  void Arm() {
    std::lock_guard<std::mutex> lock(mutex_);
    arrived_ = false;
  }
  void Arrive() {
    std::lock_guard<std::mutex> lock(mutex_);
    arrived_ = true;
    cv_.notify_all();
  }
  // False when nothing came within 5 s.
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::seconds(5),
                        [this] { return arrived_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool arrived_ = false;
};

class FirstFrameRender : public vexo::nyx::IVideoRender {
 public:
  explicit FirstFrameRender(FirstArrival* arrival) : arrival_(arrival) {}
  void SetSize(int, int) override {}
  void RenderFrame(const vexo::nyx::IVideoFrame*) override {
    arrival_->Arrive();
  }

 private:
  FirstArrival* arrival_;
};

class FirstSampleSink : public nyx_os::CameraSampleSink {
 public:
  explicit FirstSampleSink(FirstArrival* arrival) : arrival_(arrival) {}
  void OnSample(const uint8_t*, size_t) override { arrival_->Arrive(); }

 private:
  FirstArrival* arrival_;
};

class JoinListener : public vexo::nyx::IRoom::IListener {
 public:
  void onJoinResult(vexo::nyx::Result result) override { result_ = result; }
  void onLeaveIndication(vexo::nyx::Result, const vexo::UserId&) override {}
  void onConnectionStatus(vexo::nyx::ConnectionStatus) override {}
  int result_ = -1;
};

// The engine joined to a room of the test server, with its video module;
// made once for the program.
struct JoinedRoom {
  rtcbase::testing::FixtureProcess server;
  testing::NullEngineListener engineListener;
  JoinListener listener;
  vexo::nyx::IRoom* room = nullptr;
  vexo::nyx::IMVideo* video = nullptr;
  vexo::nyx::Camera camera;
  std::string error;

  JoinedRoom() {
    const char* dir = getenv("NYX_FIXTURES_DIR");
    if (!dir) {
      error = "no test signalling server (NYX_FIXTURES_DIR)";
      return;
    }
    const std::string fixtures = dir;
    // The server's events go nowhere: nothing reads them here.
    std::string line;
    if (!server.Start({"/bin/sh", "-c",
                       "/usr/bin/python3 " + fixtures + "/signal_server.py " +
                           fixtures +
                           "/../../sdk/nyxbase/src/pdu | "
                           "{ head -n 1; cat > /dev/null; }"}) ||
        !server.ReadLine(&line, 10000)) {
      error = "the test signalling server did not start";
      return;
    }
    std::smatch m;
    if (!std::regex_search(line, m, std::regex("\"port\": ([0-9]+)"))) {
      error = "the test signalling server told no port";
      return;
    }
    const std::string address = "127.0.0.1:" + m[1].str();
    server.Write("{\"cmd\": \"room\", \"on\": true}");
    NYXEngineImp* engine = NYXEngineImp::instance();
    NYXEngineImp::setOemPartnerName("bench");
    engine->initWithOEM(&engineListener, address, "bench");
    McuConfig config;
    config.roomServerUri = address;
    engine->setMcuConfig(config);
    room = vexo::nyx::IRoom::obtain("bench-preview", "u1");
    room->setListener(&listener);
    vexo::nyx::User user;
    user.userId = "u1";
    room->join(user, "", nullptr);
    rtcbase::testing::PumpMainThreadUntil(
        [&] { return listener.result_ != -1; }, 10000);
    if (listener.result_ != 0) {
      error = "the join failed";
      return;
    }
    video = vexo::nyx::IMVideo::getVideo(room);
    std::vector<vexo::nyx::Camera> cameras;
    video->getCameraDevice()->getLocalCameras(cameras);
    for (const vexo::nyx::Camera& c : cameras) {
      if (c.name == kCameraName)
        camera = c;
    }
    if (camera.id.empty())
      error = "the virtual camera is not listed";
  }
};

JoinedRoom* TheRoom() {
  TheCamera();
  static JoinedRoom* room = new JoinedRoom();
  return room;
}

void BM_PreviewToFirstRenderedFrame(benchmark::State& state) {
  JoinedRoom* joined = TheRoom();
  if (!joined->error.empty()) {
    state.SkipWithError(joined->error.c_str());
    return;
  }
  FirstArrival arrival;
  FirstFrameRender render(&arrival);
  std::minstd_rand phases(71);
  testing::PatternCameraScope* scope = TheCamera();
  for (auto _ : state) {
    // Each preview opens the camera itself: the last one has closed it.
    const auto closing =
        std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (scope->cameras().OpenCount(kCameraPath) != 0 &&
           std::chrono::steady_clock::now() < closing) {
      rtcbase::testing::PumpMainThreadPending();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (scope->cameras().OpenCount(kCameraPath) != 0) {
      state.SkipWithError("the camera stays open after the preview");
      break;
    }
    WaitForPhase(&phases);
    arrival.Arm();
    const auto start = std::chrono::steady_clock::now();
    const int rv = joined->video->previewLocalCamera(joined->camera, &render);
    const bool shown = rv == 0 && arrival.Wait();
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    joined->video->unpreviewLocalCamera(joined->camera.id);
    rtcbase::testing::PumpMainThreadPending();
    if (!shown) {
      state.SkipWithError(rv != 0 ? "the preview was refused"
                                  : "no frame reached the render");
      break;
    }
  }
}
BENCHMARK(BM_PreviewToFirstRenderedFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_BareCameraToFirstSample(benchmark::State& state) {
  testing::PatternCameraScope* scope = TheCamera();
  FirstArrival arrival;
  FirstSampleSink sink(&arrival);
  // Open and first sample, or false.
  auto sample = [&](std::unique_ptr<nyx_os::Camera>* camera) {
    arrival.Arm();
    *camera = scope->cameras().Open(kCameraPath);
    return *camera && (*camera)->SetFormat(testing::PatternFormat().type) &&
           (*camera)->Start(&sink) && arrival.Wait();
  };
  // Untimed: a camera the preview left open may still be closing.
  {
    std::unique_ptr<nyx_os::Camera> camera;
    sample(&camera);
    if (camera)
      camera->Stop();
  }
  std::minstd_rand phases(71);
  for (auto _ : state) {
    WaitForPhase(&phases);
    std::unique_ptr<nyx_os::Camera> camera;
    const auto start = std::chrono::steady_clock::now();
    const bool sampled = sample(&camera);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    if (camera)
      camera->Stop();
    if (!sampled) {
      state.SkipWithError("no sample reached the sink");
      break;
    }
  }
}
BENCHMARK(BM_BareCameraToFirstSample)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
}  // namespace rtcimp

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtcimp::testing::MedianKeeper reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto reference = reporter.medians.find("BM_BareCameraToFirstSample");
  const auto ours = reporter.medians.find("BM_PreviewToFirstRenderedFrame");
  if (reference != reporter.medians.end() && ours != reporter.medians.end() &&
      reference->second > 0) {
    printf("ratio preview / bare camera (aim: at most 2): %.3f\n",
           ours->second / reference->second);
  }
  return 0;
}
