#pragma once

// The capturer under a remote video source: no device, nothing captured.
// It lets the source run its usual format choice, start and stop, while
// the decoded remote frames enter through the source's frame input.

#include <stdint.h>

#include <vector>

#include "talk/media/base/videocapturer.h"

namespace webrtc {

class RemoteVideoCapturer : public cricket::VideoCapturer {
 public:
  RemoteVideoCapturer() {}
  ~RemoteVideoCapturer() override {}

  // The desired size and interval, in I420.
  bool GetBestCaptureFormat(const cricket::VideoFormat& desired,
                            cricket::VideoFormat* best_format) override;
  cricket::CaptureState Start(const cricket::VideoFormat& format) override;
  void Stop() override;
  bool IsRunning() override;
  bool IsScreencast() const override { return false; }
  bool GetPreferredFourccs(std::vector<uint32_t>* fourccs) override;

 private:
  RTC_DISALLOW_COPY_AND_ASSIGN(RemoteVideoCapturer);
};

}  // namespace webrtc
