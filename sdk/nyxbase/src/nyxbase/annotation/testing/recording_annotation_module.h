#pragma once

// An annotation module that writes down what the drawing layer calls on
// it, one line a call ("OnWhiteBoardClosed", "OnSaveBmpResult 0 a.bmp").

#include <mutex>
#include <string>
#include <vector>

#include "nyx/nyx_annotation.h"

namespace rtcimp {

class RecordingAnnotationModule : public vexo::nyx::IMAnnotation {
 public:
  void stop() override { Log("stop"); }
  void setAnnotationSize(int width, int height) override {
    Log("setAnnotationSize " + std::to_string(width) + " " +
        std::to_string(height));
  }
  int OnWhiteBoardClosed() override {
    Log("OnWhiteBoardClosed");
    return 0;
  }
  void OnSaveBmpResult(int result, std::string path) override {
    Log("OnSaveBmpResult " + std::to_string(result) + " " + path);
  }

  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  void Log(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(line);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

}  // namespace rtcimp
