#pragma once

namespace webrtc {

class VoiceEngine;

// Speaker and microphone volume, mute, levels and pan.
class VoEVolumeControl {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEVolumeControl* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

 protected:
  VoEVolumeControl() {}
  virtual ~VoEVolumeControl() {}
};

}  // namespace webrtc
