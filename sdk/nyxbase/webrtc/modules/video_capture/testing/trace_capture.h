#pragma once

// For tests: keeps every record of the media modules' trace while it lives.

#include <mutex>
#include <string>
#include <vector>

#include "webrtc/system_wrappers/include/trace.h"

namespace webrtc {
namespace test {

class TraceCapture : public TraceCallback {
 public:
  TraceCapture() {
    Trace::CreateTrace();
    previous_filter_ = Trace::level_filter();
    Trace::set_level_filter(kTraceAll);
    Trace::SetTraceCallback(this);
  }
  ~TraceCapture() override {
    Trace::SetTraceCallback(nullptr);
    Trace::set_level_filter(previous_filter_);
    Trace::ReturnTrace();
  }

  void Print(TraceLevel, const char* message, int) override {
    std::lock_guard<std::mutex> lock(mutex_);
    records_.push_back(message);
  }

  bool Contains(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& record : records_) {
      if (record.find(text) != std::string::npos)
        return true;
    }
    return false;
  }
  int Count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (const std::string& record : records_)
      n += record.find(text) != std::string::npos;
    return n;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> records_;
  uint32_t previous_filter_ = 0;
};

}  // namespace test
}  // namespace webrtc
