#pragma once

namespace webrtc {

class VoiceEngine;

// RTP and RTCP settings and statistics of a channel.
class VoERTP_RTCP {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoERTP_RTCP* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

 protected:
  VoERTP_RTCP() {}
  virtual ~VoERTP_RTCP() {}
};

}  // namespace webrtc
