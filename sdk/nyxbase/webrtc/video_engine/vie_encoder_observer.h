#pragma once

// What the encoder pipeline tells about its output: the measured rates
// and whether video is suspended below the minimum bitrate.

#include <stdint.h>

namespace webrtc {

class ViEEncoderObserver {
 public:
  virtual void OutgoingRate(const int video_channel,
                            const unsigned int framerate,
                            const unsigned int bitrate) = 0;
  virtual void SuspendChange(int video_channel, bool is_suspended) = 0;

 protected:
  virtual ~ViEEncoderObserver() {}
};

}  // namespace webrtc
