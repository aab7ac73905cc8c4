#pragma once

// Tells a device manager when devices come and go: cameras through the
// camera system's arrivals and removals, microphones and speakers through
// the sound system's endpoint events, device nodes through inotify on the
// device folder ("video*" nodes) and its "snd" folder. The manager's
// SignalDevicesChange is raised on the thread that started the watcher.
// A stopped watcher keeps its inotify instance, without watches, for the
// next one: closing it would wait for the kernel.

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "nyx_os/camera_system.h"
#include "webrtc/base/asyncinvoker.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/thread.h"
#include "talk/media/devices/devicemanager.h"

namespace cricket {

class Win32DeviceWatcher : public DeviceWatcher,
                           public nyx_os::CameraObserver {
 public:
  // |dev_folder| stands for "/dev" (tests give a folder of their own).
  explicit Win32DeviceWatcher(DeviceManagerInterface* manager,
                              const std::string& dev_folder = "/dev");
  ~Win32DeviceWatcher() override;

  bool Start() override;
  void Stop() override;

  // nyx_os::CameraObserver, on the camera system's thread.
  void OnCamerasChanged() override;

 private:
  void Notify();
  void WatchLoop();
  void OnChangeOnStartThread();

  DeviceManagerInterface* const manager_;
  const std::string dev_folder_;
  rtc::Thread* start_thread_;
  rtc::CriticalSection crit_;
  std::unique_ptr<rtc::AsyncInvoker> invoker_;  // Under |crit_|.
  int inotify_fd_;
  int wake_fd_;
  int dev_watch_;
  int snd_watch_;
  std::thread watch_thread_;
};

}  // namespace cricket
