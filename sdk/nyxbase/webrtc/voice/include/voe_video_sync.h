#pragma once

namespace webrtc {

class VoiceEngine;

// Playout timing of a channel for lip synchronisation with video.
class VoEVideoSync {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEVideoSync* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

 protected:
  VoEVideoSync() {}
  virtual ~VoEVideoSync() {}
};

}  // namespace webrtc
