#pragma once

// A peer connection that only answers statistics requests, when the test
// says so: it keeps each request's observer until Answer hands it a report
// list. Everything else does nothing.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/testing/null_peerconnection.h"
#include "webrtc/base/refcount.h"

namespace rtcimp {
namespace testing {

class StatsPeerConnection : public NullPeerConnection {
 public:
  static rtc::scoped_refptr<StatsPeerConnection> Create() {
    return new rtc::RefCountedObject<StatsPeerConnection>();
  }

  int requests() const { return requests_; }
  size_t pending() {
    std::lock_guard<std::mutex> lock(mutex_);
    return observers_.size();
  }
  // Answers every request made so far with |reports|.
  void Answer(const webrtc::StatsReports& reports) {
    std::vector<rtc::scoped_refptr<webrtc::StatsObserver>> observers;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      observers.swap(observers_);
    }
    for (const auto& o : observers)
      o->OnComplete(reports);
  }

  bool GetStats(webrtc::StatsObserver* observer,
                webrtc::MediaStreamTrackInterface*,
                StatsOutputLevel) override {
    ++requests_;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      observers_.push_back(observer);
    }
    if (on_request_)
      on_request_();
    return true;
  }
  // Runs inside each later request, on the requesting thread, after the
  // request is kept.
  void set_on_request(std::function<void()> call) { on_request_ = call; }

 protected:
  StatsPeerConnection() {}
  ~StatsPeerConnection() override {}

 private:
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::vector<rtc::scoped_refptr<webrtc::StatsObserver>> observers_;
  std::function<void()> on_request_;
};

}  // namespace testing
}  // namespace rtcimp
