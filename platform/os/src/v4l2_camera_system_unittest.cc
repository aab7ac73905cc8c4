// The machine's camera system: its hot-plug watch on /dev.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "gtest/gtest.h"
#include "nyx_os/camera_system.h"
#include "v4l2_camera_system.h"

namespace nyx_os {
namespace {

class CountingObserver : public CameraObserver {
 public:
  void OnCamerasChanged() override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++changes_;
    changed_.notify_all();
  }
  // Waits at most ten seconds for |count| changes.
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10),
                             [&] { return changes_ >= count; });
  }
  int changes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return changes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int changes_ = 0;
};

// A folder of the test's own in place of /dev, so that tests running in
// parallel never see each other's nodes, and a camera system watching it.
class ScratchDeviceFolder {
 public:
  ScratchDeviceFolder() {
    char dir[] = "/tmp/nyx-v4l2-XXXXXX";
    if (mkdtemp(dir))
      folder_ = dir;
    node_ = folder_ + "/video_nyx_test";
    cameras_ = CreateV4l2CameraSystem(folder_);
  }
  ~ScratchDeviceFolder() {
    cameras_.reset();
    unlink(node_.c_str());
    rmdir(folder_.c_str());
  }
  bool ok() const { return !folder_.empty(); }
  CameraSystem* cameras() { return cameras_.get(); }
  void ComeAndGo() {
    const int fd = open(node_.c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd >= 0)
      close(fd);
    unlink(node_.c_str());
  }

 private:
  std::string folder_;
  std::string node_;
  std::unique_ptr<CameraSystem> cameras_;
};

// A "video" node coming and going reaches the observer of the moment only,
// also after the watch was stopped and started again.
TEST(V4l2CameraSystemTest, VideoNodesReachOnlyTheCurrentObserver) {
  ScratchDeviceFolder folder;
  ASSERT_TRUE(folder.ok());
  CameraSystem* cameras = folder.cameras();
  CountingObserver first;
  CountingObserver second;
  cameras->SetObserver(&first);
  cameras->SetObserver(nullptr);
  cameras->SetObserver(&second);
  folder.ComeAndGo();
  EXPECT_TRUE(second.WaitFor(1));
  cameras->SetObserver(nullptr);
  EXPECT_EQ(0, first.changes());
}

// Clearing the observer wakes the watching thread. One that, having told
// of a change, saw the stop only at its next 100 ms poll timeout made ten
// such rounds last a second; the bound leaves a loaded machine 50 ms a
// round.
TEST(V4l2CameraSystemTest, ClearingTheObserverDoesNotWaitForAPollTimeout) {
  ScratchDeviceFolder folder;
  ASSERT_TRUE(folder.ok());
  CameraSystem* cameras = folder.cameras();
  CountingObserver observer;
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < 10; ++round) {
    cameras->SetObserver(&observer);
    const int before = observer.changes();
    folder.ComeAndGo();
    ASSERT_TRUE(observer.WaitFor(before + 1));
    cameras->SetObserver(nullptr);
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_LT(elapsed.count(), 500);
}

}  // namespace
}  // namespace nyx_os
