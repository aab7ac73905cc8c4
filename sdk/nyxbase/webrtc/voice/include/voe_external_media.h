#pragma once

namespace webrtc {

class VoiceEngine;

// Hooks that let the application work on a channel's or the mixers' audio.
class VoEExternalMedia {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEExternalMedia* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

 protected:
  VoEExternalMedia() {}
  virtual ~VoEExternalMedia() {}
};

}  // namespace webrtc
