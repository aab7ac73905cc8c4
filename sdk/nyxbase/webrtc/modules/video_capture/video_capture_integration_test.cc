// A real camera, when the machine has one: listed, opened at its best
// format for 640x480, and delivering frames within a few seconds. Skipped
// without /dev/video*.

#include <glob.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "gtest/gtest.h"
#include "webrtc/modules/video_capture/device_info_ds.h"
#include "webrtc/modules/video_capture/video_capture_impl.h"

namespace webrtc {
namespace videocapturemodule {
namespace {

bool HaveVideoNodes() {
  // glob returns non-zero when nothing matches, so a machine without nodes gives false.
  glob_t g;
  const bool found = glob("/dev/video*", 0, nullptr, &g) == 0 && g.gl_pathc > 0;
  globfree(&g);
  return found;
}

// Counts frames arriving from the camera and lets the test thread sleep until there are enough.
class FrameWaiter : public VideoCaptureDataCallback {
 public:
  void OnIncomingCapturedFrame(int32_t, const VideoFrame& frame) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!frame.IsZeroSize())
      ++frames_;
    cv_.notify_all();
  }
  void OnCaptureDelayChanged(int32_t, int32_t) override {}
  bool Wait(int n) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The count runs from construction, so frames that came before the call are included. Gives
    // false after ten seconds without reaching n.
    return cv_.wait_for(lock, std::chrono::seconds(10),
                        [&] { return frames_ >= n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int frames_ = 0;
};

TEST(RealCameraTest, FirstCameraDeliversFrames) {
  if (!HaveVideoNodes())
    GTEST_SKIP() << "no /dev/video*";
  std::unique_ptr<DeviceInfoDS> info(DeviceInfoDS::Create(0));
  ASSERT_TRUE(info);
  // A video node may exist without being able to capture, so this is a second reason to skip.
  if (info->NumberOfDevices() == 0)
    GTEST_SKIP() << "no capture device among /dev/video*";
  char name[256];
  char id[1025];
  ASSERT_EQ(0, info->GetDeviceName(0, name, sizeof(name), id, sizeof(id),
                                   nullptr, 0));
  ASSERT_GT(info->NumberOfCapabilities(id), 0) << name;
  rtc::scoped_refptr<VideoCaptureModule> module =
      VideoCaptureImpl::Create(0, id);
  ASSERT_TRUE(module) << name;
  FrameWaiter waiter;
  module->RegisterCaptureDataCallback(waiter);
  VideoCaptureCapability request;
  request.width = 640;
  request.height = 480;
  request.maxFPS = 30;
  request.rawType = kVideoYUY2;
  ASSERT_EQ(0, module->StartCapture(request));
  // EXPECT rather than ASSERT, so that capture is still stopped and the callback removed when no
  // frames come.
  EXPECT_TRUE(waiter.Wait(3)) << name;
  EXPECT_EQ(0, module->StopCapture());
  // The waiter is destroyed before the module declared above it, so the module must drop its
  // pointer first.
  module->DeRegisterCaptureDataCallback();
}

}  // namespace
}  // namespace videocapturemodule
}  // namespace webrtc
