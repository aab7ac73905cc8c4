#pragma once

#include "webrtc/voice/include/voe_rtp_rtcp.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoERTP_RTCPImpl : public VoERTP_RTCP {
 protected:
  explicit VoERTP_RTCPImpl(voe::SharedData* shared);
  ~VoERTP_RTCPImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
