#pragma once

// A scripted device manager proxy installed as the process-wide one for a
// test's lifetime. Put it before the room fixture among a test's bases, so
// that the room (and the device modules that registered with the proxy)
// go first.
//
//   class MyTest : public testing::DeviceProxyScope,
//                  public testing::RoomFixture {};

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/nyxbase/capture/testing/fake_device_manager_proxy.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/room/modulecalllog.h"

namespace rtcimp {
namespace testing {

class DeviceProxyScope {
 protected:
  DeviceProxyScope() : previous_(SetDeviceManagerProxyForTesting(&proxy_)) {}
  ~DeviceProxyScope() { SetDeviceManagerProxyForTesting(previous_); }

  // The module call lines that contain |part|, taken from the log.
  static std::vector<std::string> TakeCalls(const std::string& part) {
    std::vector<std::string> kept;
    for (const std::string& line : ModuleCallLog::Take()) {
      if (line.find(part) != std::string::npos)
        kept.push_back(line);
    }
    return kept;
  }

  FakeDeviceManagerProxy proxy_;

 private:
  DeviceManagerProxy* previous_;
};

// Listener events as lines, with whether each ran on the thread that
// pumps the main thread (the test's).
class DeviceEventLog {
 public:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
    offMain_ += std::this_thread::get_id() != main_ ? 1 : 0;
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  int offMainThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    return offMain_;
  }
  bool PumpUntil(size_t count) {
    return rtcbase::testing::PumpMainThreadUntil(
        [&] { return lines().size() >= count; });
  }
  // Runs what is due on the main thread for a short while.
  std::vector<std::string> AfterQuiet() {
    rtcbase::testing::PumpMainThreadUntil([] { return false; }, 50);
    return lines();
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

 private:
  const std::thread::id main_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::vector<std::string> lines_;
  int offMain_ = 0;
};

}  // namespace testing
}  // namespace rtcimp
