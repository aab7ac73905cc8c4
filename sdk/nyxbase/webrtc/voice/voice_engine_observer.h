#pragma once

namespace webrtc {

// Told about the engine's runtime warnings and errors (typing noise,
// microphone saturation, device warnings). |channel| is -1 for the engine.
class VoiceEngineObserver {
 public:
  virtual void OnError(int channel, int err_code) = 0;

 protected:
  virtual ~VoiceEngineObserver() {}
};

}  // namespace webrtc
