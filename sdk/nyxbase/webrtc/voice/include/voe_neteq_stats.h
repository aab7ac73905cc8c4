#pragma once

namespace webrtc {

class VoiceEngine;

// The jitter buffer's network and decoding statistics of a channel.
class VoENetEqStats {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoENetEqStats* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

 protected:
  VoENetEqStats() {}
  virtual ~VoENetEqStats() {}
};

}  // namespace webrtc
