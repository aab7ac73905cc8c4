#pragma once

// The video channel's outgoing transport over a call's packet path: closed
// (sends nothing, answers 0) until a stream starts, so that a stopped
// stream puts nothing on the wire. The flag is read on the pacer and
// process threads and flipped on the worker thread.

#include <stddef.h>

#include "webrtc/base/constructormagic.h"
#include "webrtc/common_types.h"
#include "webrtc/system_wrappers/include/atomic32.h"
#include "webrtc/video/call_transport.h"

namespace webrtc {
namespace internal {

class TransportAdapter : public webrtc::Transport {
 public:
  explicit TransportAdapter(newapi::Transport* transport);

  int SendPacket(int channel, const void* packet, size_t length) override;
  int SendRTCPPacket(int channel, const void* packet, size_t length) override;

  void Enable();
  void Disable();
  bool enabled() const { return enabled_.Value() != 0; }

 private:
  newapi::Transport* const transport_;
  Atomic32 enabled_;

  RTC_DISALLOW_COPY_AND_ASSIGN(TransportAdapter);
};

}  // namespace internal
}  // namespace webrtc
