#pragma once

// A tool renderer that keeps what it was asked to paint, in order, for
// tests of the tools, the history and the controller. Safe to call from
// several threads.

#include <mutex>
#include <vector>

#include "src/nyxbase/annotation/toolrenderer.h"

namespace rtcimp {

class RecordingToolRenderer : public ToolRenderer {
 public:
  struct Call {
    enum Kind { kDrawWindow, kDisplay } kind;
    ToolShape shape;
    bool present;  // kDisplay only
  };

  ~RecordingToolRenderer() override {}

  void ShowInDrawWindow(const ToolShape& shape) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({Call::kDrawWindow, shape, false});
  }
  void PaintDisplay(const ToolShape& shape, bool present) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back({Call::kDisplay, shape, present});
  }

  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  // The shapes painted into the display picture, in order.
  std::vector<ToolShape> display() const {
    std::vector<ToolShape> shapes;
    for (const Call& c : calls()) {
      if (c.kind == Call::kDisplay)
        shapes.push_back(c.shape);
    }
    return shapes;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

}  // namespace rtcimp
