#pragma once

// What a call knows of one incoming audio stream: the voice engine plays
// it; the call only feeds its absolute-send-time packets to the shared
// receive-side estimate and pairs it with video for lip sync.

#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/config.h"

namespace webrtc {

class AudioReceiveStream {
 public:
  struct Stats {};

  struct Config {
    std::string ToString() const;

    struct Rtp {
      std::string ToString() const;
      uint32_t remote_ssrc = 0;
      std::vector<RtpExtension> extensions;
    } rtp;
    int voe_channel_id = -1;
    std::string sync_group;
  };

  virtual Stats GetStats() const = 0;

 protected:
  virtual ~AudioReceiveStream() {}
};

}  // namespace webrtc
