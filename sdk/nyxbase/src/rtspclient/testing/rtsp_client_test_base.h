/*
 * Gives each test a freshly started SDK base and the means to wait for and inspect the client's
 * answers. SetUp needs NYX_PLAYER_DIR, from which the path helpers build the player libraries'
 * names. While a test waits in PumpUntil, the main thread's work runs, and the listener's
 * callbacks store their arguments under a mutex for the test to read as copies. TearDown resets
 * the player library setting before it shuts the base down.
 */
#pragma once

// The thread layer, a listener that notes where its results arrive, and the
// player libraries of the RTSP client's tests.

#include <stdlib.h>

#include <mutex>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_rtsp_client.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/sdk_main_thread_pump.h"
#include "src/rtspclient/rtspclientimp.h"
#include "webrtc/base/thread.h"

namespace rtcimp {
namespace testing {

class RecordingStatusListener
    : public vexo::nyx::RtspClient::IListenerStatus {
 public:
  // Shared by start results and status notices; the latter leave width and height at 0.
  struct Result {
    int result;
    std::string message;
    int width;
    int height;
    bool on_main_thread;
  };
  void onStartResult(int result,
                     std::string message,
                     int width,
                     int height) override {
    // The thread check is made here, inside the callback, because a getter could only tell which
    // thread the test reads from.
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(Result{result, message, width, height,
                              rtcbase::RtThread::mainThread()->isCurrent()});
  }
  void onStopResult(int, std::string) override {}
  void onStatusNotify(int status, std::string message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    statuses_.push_back(Result{status, message, 0, 0,
                               rtcbase::RtThread::mainThread()->isCurrent()});
  }

  std::vector<Result> results() {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
  }
  // Counts start results only, and takes the lock through results().
  size_t count() { return results().size(); }
  // The status notices, in |result| and |message|.
  std::vector<Result> statuses() {
    std::lock_guard<std::mutex> lock(mutex_);
    return statuses_;
  }

 private:
  std::mutex mutex_;
  std::vector<Result> results_;
  std::vector<Result> statuses_;
};

// The folder the build puts the player libraries in.
inline std::string PlayerFolder() {
  // getenv gives null for an unset variable, which std::string can't be built from; the empty
  // string used instead is what SetUp tests for.
  const char* dir = getenv("NYX_PLAYER_DIR");
  return dir ? dir : "";
}
inline std::string FakePlayer(const std::string& kind) {
  // The kind is pasted in as text: "4" gives fake_players/libfake_player_4.so under the folder.
  return PlayerFolder() + "/fake_players/libfake_player_" + kind + ".so";
}
inline std::string RealPlayer() {
  return PlayerFolder() + "/libnyx-player.so";
}

class RtspClientTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT leaves SetUp at once, and gtest then skips the test body but still runs
    // TearDown.
    ASSERT_FALSE(PlayerFolder().empty()) << "NYX_PLAYER_DIR is not set";
    // Drops a base that may already be running, so the test starts on a new one.
    rtcbase::UninitNyxBase();
    rtcbase::InitNyxBase();
  }
  void TearDown() override {
    RtspClientImp::SetPlayerLibraryForTesting("");
    rtcbase::UninitNyxBase();
    // Gives the test's thread an rtc::Thread again if it has none after the shutdown.
    rtc::ThreadManager::Instance()->WrapCurrentThread();
  }
  static bool PumpUntil(const std::function<bool()>& done,
                        int timeout_ms = rtcbase::testing::kSdkPumpTimeoutMs) {
    return rtcbase::testing::PumpMainThreadUntil(done, timeout_ms);
  }
};

}  // namespace testing
}  // namespace rtcimp
