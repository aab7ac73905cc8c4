#pragma once

namespace webrtc {

class VoiceEngine;

// The codec list and each channel's send and receive codecs.
class VoECodec {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoECodec* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

 protected:
  VoECodec() {}
  virtual ~VoECodec() {}
};

}  // namespace webrtc
