#pragma once

#include "webrtc/voice/channel_config.h"

namespace webrtc {

class TraceCallback;

// The caller's handle to one voice engine. Its interfaces come from the
// GetInterface of each VoE* class; every interface held keeps the engine
// alive, and the last Release terminates and deletes it.
class VoiceEngine {
 public:
  // An engine with a reference held by the returned handle; null when it
  // cannot be made.
  static VoiceEngine* Create();
  // The same with the channels' configuration (jitter buffer, clock).
  static VoiceEngine* Create(const voe::ChannelConfig& config);
  // Drops the reference that Create took and clears |voice_engine|; false
  // for a null handle. The engine lives on while interfaces are held.
  static bool Delete(VoiceEngine*& voice_engine);

  static int SetTraceFilter(unsigned int filter);
  static int SetTraceFile(const char* file_name_utf8, bool add_file_counter = false);
  static int SetTraceCallback(TraceCallback* callback);

 protected:
  VoiceEngine() {}
  ~VoiceEngine() {}
};

}  // namespace webrtc
