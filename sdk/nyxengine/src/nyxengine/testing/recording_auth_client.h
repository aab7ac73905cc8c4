#pragma once

// The engine's root REST client as the engine drives it, for tests: working
// once authenticated, each outcome kept for the test to wait on. Its
// requests are made and answered on |worker|, a started SDK thread.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/rtfunctor.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxengine/authrestfulclient.h"

namespace rtcimp {
namespace testing {

// Runs |call| on |thread| and returns when it has run.
template <class F>
void RunOn(rtcbase::RtThread* thread, const F& call) {
  rtcbase::RtFunctorMessageHandler<void, F> handler(call);
  thread->Send(&handler);
}

class RecordingAuthClient : public AuthRestFulClient {
 public:
  // The outcomes so far, waiting |timeout_ms| for the |count|th.
  bool WaitResults(size_t count, int timeout_ms = 10000) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                             [&] { return results_.size() >= count; });
  }
  std::vector<int> results() {
    std::lock_guard<std::mutex> lock(mutex_);
    return results_;
  }
  // As the engine does when it stops working.
  void markStopped() { setStatus(1); }
  using AuthRestFulClient::authenticate;

 protected:
  void onAuthenticate(int result) override {
    setStatus(result == 0 ? 2 : 1);
    std::lock_guard<std::mutex> lock(mutex_);
    results_.push_back(result);
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<int> results_;
};

}  // namespace testing
}  // namespace rtcimp
