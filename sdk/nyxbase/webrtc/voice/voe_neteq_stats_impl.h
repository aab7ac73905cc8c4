#pragma once

#include "webrtc/voice/include/voe_neteq_stats.h"

namespace webrtc {

namespace voe {
class SharedData;
}

// Works on the engine's shared state; Release is the engine's.
class VoENetEqStatsImpl : public VoENetEqStats {
 public:
  int GetNetworkStatistics(int channel, NetworkStatistics& stats) override;
  int GetDecodingCallStatistics(int channel,
                                AudioDecodingCallStats* stats) const override;

 protected:
  explicit VoENetEqStatsImpl(voe::SharedData* shared);
  ~VoENetEqStatsImpl() override;

  voe::SharedData* const shared_;
};

}  // namespace webrtc
