#pragma once

#include "webrtc/voice/external_media_processor.h"

namespace webrtc {

class AudioFrame;
class VoiceEngine;

enum ProcessingTypes {
  kPlaybackPerChannel = 0,
  kPlaybackAllChannelsMixed,
  kRecordingPerChannel,
  kRecordingAllChannelsMixed,
  kRecordingPreprocessing
};

// Hooks of the application into the audio path, and frames it pulls from
// channels it mixes itself. Operations answer 0 or -1 and record the
// engine's last error.
class VoEExternalMedia {
 public:
  // Null for a null engine; otherwise the interface, holding a reference on
  // the engine until its Release.
  static VoEExternalMedia* GetInterface(VoiceEngine* voice_engine);

  virtual int Release() = 0;

  // Per-channel types address |channel|; the mixed ones ignore it.
  // |processor| must outlive its registration.
  virtual int RegisterExternalMediaProcessing(
      int channel,
      ProcessingTypes type,
      ExternalMediaProcessor& processor) = 0;
  virtual int DeRegisterExternalMediaProcessing(int channel,
                                                ProcessingTypes type) = 0;
  // The next 10 ms of a channel that plays and is mixed externally, at
  // |desired_sample_rate_hz| (0: the channel's own rate).
  virtual int GetAudioFrame(int channel,
                            int desired_sample_rate_hz,
                            AudioFrame* frame) = 0;
  // Takes a channel out of the engine's mix (only while it does not play).
  virtual int SetExternalMixing(int channel, bool enable) = 0;

 protected:
  VoEExternalMedia() {}
  virtual ~VoEExternalMedia() {}
};

}  // namespace webrtc
