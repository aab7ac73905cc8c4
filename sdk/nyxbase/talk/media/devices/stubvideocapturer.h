#pragma once

// A capturer that starts in whatever format is asked and never captures.

#include <stdint.h>

#include <vector>

#include "talk/media/base/videocapturer.h"

namespace cricket {

class StubVideoCapturer : public VideoCapturer {
 public:
  StubVideoCapturer();
  ~StubVideoCapturer() override;

  CaptureState Start(const VideoFormat& format) override;
  void Stop() override;
  bool IsRunning() override { return running_; }
  bool IsScreencast() const override { return screencast_; }
  bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) override;

  sigslot::signal1<StubVideoCapturer*> SignalDestroyed;

 private:
  bool running_;
  int64_t initial_unix_timestamp_;
  bool screencast_;
};

}  // namespace cricket
