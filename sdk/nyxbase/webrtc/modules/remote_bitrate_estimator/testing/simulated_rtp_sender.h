#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/modules/pacing/paced_packet_router.h"

namespace webrtc {
namespace testing {

// The sending RTP module of one stream, as the congestion loop drives it:
// it packetizes an encoded frame, queues the packets with the pacer, and
// when the pacer releases a packet (through the router) stamps the
// absolute send time and hands it to the link. The RTP/RTCP module can
// stand here instead of the loop's own small source.
class SimulatedRtpSender : public PacedRtpModule {
 public:
  // An encoded frame of |frame_bytes| captured at |capture_time_ms|.
  virtual void SendFrame(size_t frame_bytes, int64_t capture_time_ms) = 0;

  ~SimulatedRtpSender() override {}
};

}  // namespace testing
}  // namespace webrtc
