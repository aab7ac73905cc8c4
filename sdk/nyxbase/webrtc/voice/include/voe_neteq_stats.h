#pragma once

#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module_typedefs.h"

namespace webrtc {

class VoiceEngine;

using NetworkStatistics = AudioNetworkStatistics;

// A channel's jitter-buffer statistics. Operations answer 0 or -1 and
// record the engine's last error.
class VoENetEqStats {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoENetEqStats* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

  virtual int GetNetworkStatistics(int channel, NetworkStatistics& stats) = 0;
  virtual int GetDecodingCallStatistics(
      int channel,
      AudioDecodingCallStats* stats) const = 0;

 protected:
  VoENetEqStats() {}
  virtual ~VoENetEqStats() {}
};

}  // namespace webrtc
