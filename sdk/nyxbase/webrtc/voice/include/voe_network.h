#pragma once

namespace webrtc {

class VoiceEngine;

// Packet transport of a channel: the application's transport out, received
// RTP and RTCP in.
class VoENetwork {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoENetwork* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

 protected:
  VoENetwork() {}
  virtual ~VoENetwork() {}
};

}  // namespace webrtc
