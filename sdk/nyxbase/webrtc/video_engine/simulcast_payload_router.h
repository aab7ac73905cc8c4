#pragma once

// Routes each encoded payload to the RTP module of its simulcast layer.
// Shared by the encoder pipeline (which routes) and the video channel
// (which sets the modules and switches routing on and off with sending).

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "webrtc/base/refcount.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"

namespace webrtc {

class CriticalSectionWrapper;
class ModuleRtpRtcpImpl;

class SimulcastPayloadRouter : public rtc::RefCountInterface {
 public:
  SimulcastPayloadRouter();

  static size_t DefaultMaxPayloadLength();

  // One module per simulcast layer, in layer order; not owned.
  void SetSendingRtpModules(const std::vector<ModuleRtpRtcpImpl*>& modules);
  void set_active(bool active);
  // True only while set active and with modules.
  bool active();

  // False when inactive, without modules, or for a layer index (of the
  // RTP video header, 0 without one) past the modules; otherwise whether
  // the layer's module took the data.
  bool RoutePayload(FrameType frame_type,
                    int8_t payload_type,
                    uint32_t time_stamp,
                    int64_t capture_time_ms,
                    const uint8_t* payload_data,
                    size_t payload_size,
                    const RTPFragmentationHeader* fragmentation,
                    const RtpVideoHeader* rtp_video_hdr);

  // Module i gets |stream_bitrates|[i]; fewer values than modules change
  // nothing.
  void SetTargetSendBitrates(const std::vector<uint32_t>& stream_bitrates);

  // The smallest of the modules' data payload lengths, at most 1406.
  size_t MaxPayloadLength() const;

 protected:
  ~SimulcastPayloadRouter() override;

 private:
  const std::unique_ptr<CriticalSectionWrapper> crit_;
  std::vector<ModuleRtpRtcpImpl*> rtp_modules_;
  bool active_;
};

}  // namespace webrtc
