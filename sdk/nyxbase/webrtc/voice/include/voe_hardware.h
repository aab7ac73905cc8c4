#pragma once

namespace webrtc {

class VoiceEngine;

// Choice of audio devices and the device layer.
class VoEHardware {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEHardware* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

 protected:
  VoEHardware() {}
  virtual ~VoEHardware() {}
};

}  // namespace webrtc
