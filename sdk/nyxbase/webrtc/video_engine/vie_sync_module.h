#pragma once

// Keeps one received video stream in lip sync with one received audio
// stream of the voice engine: once a second it compares the two streams'
// capture-to-receive relation from their sender reports and moves extra
// delay to whichever side must wait.

#include <stdint.h>

#include <memory>

#include "webrtc/base/constructormagic.h"
#include "webrtc/base/criticalsection.h"
#include "webrtc/modules/utility/include/process_module.h"
#include "webrtc/video_engine/sync_delay_calculator.h"

namespace webrtc {

class ModuleRtpRtcpImpl;
class RtpReceiver;
class VideoCodingModule;
class VoEVideoSync;

class ViESyncModule : public ProcessModule {
 public:
  static constexpr int64_t kSyncIntervalMs = 1000;

  explicit ViESyncModule(VideoCodingModule* vcm);
  ~ViESyncModule() override;

  // -1 when no voice interface is given for a voice channel (id >= 0); the
  // module is then without voice channel. The same four arguments again
  // keep the filter state.
  int ConfigureSync(int voe_channel_id, VoEVideoSync* voe_sync_interface,
                    ModuleRtpRtcpImpl* video_rtcp_module,
                    RtpReceiver* video_receiver);

  int64_t NextProcessDelayMs() override;
  int32_t Process() override;

 private:
  rtc::CriticalSection data_cs_;
  VideoCodingModule* const vcm_;
  RtpReceiver* video_receiver_;
  ModuleRtpRtcpImpl* video_rtp_rtcp_;
  int voe_channel_id_;
  VoEVideoSync* voe_sync_interface_;
  int64_t last_sync_time_ms_;
  std::unique_ptr<SyncDelayCalculator> sync_;
  SyncStreamMeasurement audio_measurement_;
  SyncStreamMeasurement video_measurement_;

  RTC_DISALLOW_COPY_AND_ASSIGN(ViESyncModule);
};

}  // namespace webrtc
