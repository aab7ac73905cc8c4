#pragma once

// The media engine's outgoing packet path for a call's streams: each send
// answers true when the packet went out.

#include <stddef.h>
#include <stdint.h>

namespace webrtc {
namespace newapi {

class Transport {
 public:
  virtual bool SendRtp(const uint8_t* packet, size_t length) = 0;
  virtual bool SendRtcp(const uint8_t* packet, size_t length) = 0;

 protected:
  virtual ~Transport() {}
};

}  // namespace newapi
}  // namespace webrtc
