#pragma once

#include "webrtc/voice/include/voe_video_sync.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoEVideoSyncImpl : public VoEVideoSync {
 public:
  int GetPlayoutBufferSize(int& buffer_ms) override;
  int SetMinimumPlayoutDelay(int channel, int delay_ms) override;
  int SetInitialPlayoutDelay(int channel, int delay_ms) override;
  int GetDelayEstimate(int channel,
                       int* jitter_buffer_delay_ms,
                       int* playout_buffer_delay_ms) override;
  int GetLeastRequiredDelayMs(int channel) const override;
  int SetInitTimestamp(int channel, uint32_t timestamp) override;
  int SetInitSequenceNumber(int channel, int16_t sequence_number) override;
  int GetPlayoutTimestamp(int channel, uint32_t& timestamp) override;
  int GetRtpRtcp(int channel,
                 ModuleRtpRtcpImpl** rtp_rtcp,
                 RtpReceiver** rtp_receiver) override;

 protected:
  explicit VoEVideoSyncImpl(voe::SharedData* shared);
  ~VoEVideoSyncImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
