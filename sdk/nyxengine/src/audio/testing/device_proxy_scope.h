#pragma once

// A scripted device manager proxy installed as the process-wide one for a
// test's lifetime. Put it before the room fixture among a test's bases, so
// that the room (and the device modules that registered with the proxy)
// go first.
//
//   class MyTest : public testing::DeviceProxyScope,
//                  public testing::RoomFixture {};

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/nyxbase/capture/testing/fake_device_manager_proxy.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/testing/sdk_log_capture.h"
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

  // What had been done to a room by the time its release came to wait for
  // a device event under way: |plug| queues the event and its delivery is
  // held; |release| runs on a thread of its own, and the event goes on
  // once a remove made by the release waits for it. The log lines and
  // module calls written until then.
  std::vector<std::string> LinesWhenTheReleaseWaits(
      const std::function<void()>& plug,
      const std::function<void()>& release) {
    rtcbase::testing::SdkLogCapture capture(rtcbase::LS_INFO);
    ModuleCallLog::Take();
    proxy_.HoldDeliveries(true);
    plug();
    proxy_.WaitUntilHeld();
    std::thread releaser(release);
    proxy_.WaitUntilARemoveWaits();
    std::vector<std::string> lines = capture.Lines();
    for (const std::string& call : ModuleCallLog::Take())
      lines.push_back(call);
    proxy_.HoldDeliveries(false);
    releaser.join();
    return lines;
  }
  // Whether a second stop of the device events, made while a first one
  // waits for a held event, returned before that event went on. The fault
  // shows within a moment; a sound second stop stays until the event ends,
  // which the bounded wait below then only delays.
  bool ASecondStopReturnedDuringTheEvent(const std::function<void()>& plug,
                                         const std::function<void()>& stop) {
    proxy_.HoldDeliveries(true);
    plug();
    proxy_.WaitUntilHeld();
    std::thread first(stop);
    proxy_.WaitUntilARemoveWaits();
    std::atomic<bool> eventGoesOn{false};
    std::promise<bool> early;
    std::future<bool> returned = early.get_future();
    std::thread second([&] {
      stop();
      early.set_value(!eventGoesOn.load());
    });
    returned.wait_for(std::chrono::milliseconds(500));
    eventGoesOn = true;
    proxy_.HoldDeliveries(false);
    first.join();
    second.join();
    return returned.get();
  }
  static bool AnyContains(const std::vector<std::string>& lines,
                          const std::string& part) {
    for (const std::string& line : lines) {
      if (line.find(part) != std::string::npos)
        return true;
    }
    return false;
  }
  // Whether a module call among |lines| unbinds a module ("X::UnInit").
  static bool AnyUnbinding(const std::vector<std::string>& lines) {
    static const std::string kUnInit = "::UnInit";
    for (const std::string& line : lines) {
      if (line.size() > kUnInit.size() &&
          line.compare(line.size() - kUnInit.size(), kUnInit.size(), kUnInit) ==
              0) {
        return true;
      }
    }
    return false;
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
