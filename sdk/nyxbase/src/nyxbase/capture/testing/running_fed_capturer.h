#pragma once

// For benchmarks of code that feeds an application-fed capturer: starts the
// capturer as the engine does when it publishes it, with a sink that takes
// every converted frame, as a publishing stream would. Compiled into the
// programs that use it (it is not part of the library).

#include <stdint.h>

#include "nyx/nyx_fake_video_capturer.h"

namespace rtcimp {
namespace testing {

class RunningFedCapturer {
 public:
  // |capturer| is one of FakeVideoCapturer::Create, captured at |width| x
  // |height| I420, 30 frames a second; stopped again on destruction.
  RunningFedCapturer(vexo::nyx::FakeVideoCapturer* capturer,
                     int width,
                     int height);
  ~RunningFedCapturer();
  RunningFedCapturer(const RunningFedCapturer&) = delete;
  RunningFedCapturer& operator=(const RunningFedCapturer&) = delete;

  bool running() const;
  // The frames the sink has taken.
  int64_t frames() const;

 private:
  struct Sink;
  vexo::nyx::FakeVideoCapturer* capturer_;
  Sink* sink_;
};

}  // namespace testing
}  // namespace rtcimp
