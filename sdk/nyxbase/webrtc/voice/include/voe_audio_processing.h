#pragma once

namespace webrtc {

class VoiceEngine;

// Near-end and receive-side audio processing: echo cancellation, noise
// suppression, gain control, voice detection and their metrics.
class VoEAudioProcessing {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEAudioProcessing* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

 protected:
  VoEAudioProcessing() {}
  virtual ~VoEAudioProcessing() {}
};

}  // namespace webrtc
