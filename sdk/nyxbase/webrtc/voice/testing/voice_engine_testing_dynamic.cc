// A stand-in for the replacement engine library: its entry point answers
// one fixed object of its own, which the test recognises by address.

namespace webrtc {
class VoiceEngine;
}

extern "C" __attribute__((visibility("default"))) webrtc::VoiceEngine* GetVoiceEngine() {
  static char engine;
  return reinterpret_cast<webrtc::VoiceEngine*>(&engine);
}
