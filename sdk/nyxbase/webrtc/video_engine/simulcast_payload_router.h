#pragma once

// Routes the encoder pipeline's output to the RTP/RTCP module of its
// simulcast layer. Shared by the video channel, which sets the modules and
// switches the router on and off with sending, and the encoder pipeline,
// which routes through it.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/base/refcount.h"
#include "webrtc/common_types.h"

namespace webrtc {

class ModuleRtpRtcpImpl;
class RTPFragmentationHeader;
struct RtpVideoHeader;

class SimulcastPayloadRouter : public rtc::RefCountInterface {
 public:
  SimulcastPayloadRouter();

  static size_t DefaultMaxPayloadLength();

  // One module per layer, layer 0 first; not owned.
  void SetSendingRtpModules(const std::vector<ModuleRtpRtcpImpl*>& rtp_modules);

  void set_active(bool active);
  // Set, and with modules to send through.
  bool active();

  // Sends through the module of the header's simulcast layer (layer 0
  // without a header); false when inactive or no such layer exists.
  bool RoutePayload(FrameType frame_type, int8_t payload_type,
                    uint32_t time_stamp, int64_t capture_time_ms,
                    const uint8_t* payload_data, size_t payload_size,
                    const RTPFragmentationHeader* fragmentation,
                    const RtpVideoHeader* rtp_video_hdr);

  // Layer i gets bitrate i; nothing unless every module gets one.
  void SetTargetSendBitrates(const std::vector<uint32_t>& stream_bitrates);

  // The smallest of the modules' payload lengths, at most the default.
  size_t MaxPayloadLength();

 protected:
  ~SimulcastPayloadRouter() override;

 private:
  rtc::CriticalSection crit_;
  std::vector<ModuleRtpRtcpImpl*> rtp_modules_;
  bool active_;

  RTC_DISALLOW_COPY_AND_ASSIGN(SimulcastPayloadRouter);
};

}  // namespace webrtc
