#pragma once

namespace webrtc {

class VoiceEngine;

// Playing files into a channel or the speaker and recording to files.
class VoEFile {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEFile* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

 protected:
  VoEFile() {}
  virtual ~VoEFile() {}
};

}  // namespace webrtc
