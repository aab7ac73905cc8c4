#pragma once

namespace webrtc {

class VoiceEngine;

// Telephone events sent in band or out of band, and local DTMF tones.
class VoEDtmf {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEDtmf* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

 protected:
  VoEDtmf() {}
  virtual ~VoEDtmf() {}
};

}  // namespace webrtc
