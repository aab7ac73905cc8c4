#pragma once

#include <stdint.h>

#include "nyx_export.h"

namespace vexo {
namespace nyx {

// Records the default microphone, the sound of the default speakers, or both
// mixed, converted to the caller's rate and channel count, in 10 ms blocks.
class NYXBASE_API INYXAudioCapture {
 public:
  // Receives every delivered block on the audio device's capture thread.
  class IListener {
   public:
    virtual void onCapturedAudio(uint64_t timestamp,
                                 int sampleRate,
                                 int channels,
                                 const int16_t* data,
                                 uint32_t length) = 0;
  };

  static INYXAudioCapture* create();
  static void destroy(INYXAudioCapture* capture);

  virtual int32_t setListener(IListener* listener) = 0;
  virtual int32_t start(uint32_t sampleRate,
                        uint8_t channels,
                        uint8_t bitsPerSample) = 0;
  virtual int32_t mixVoice(bool speaker, bool microphone) = 0;
  virtual int32_t pause(bool paused) = 0;
  virtual int32_t stop() = 0;
  virtual bool isStarted() = 0;
  virtual int32_t muteMicrophone(bool mute) = 0;

 protected:
  INYXAudioCapture() = default;
  INYXAudioCapture(const INYXAudioCapture&) = default;
  INYXAudioCapture& operator=(const INYXAudioCapture&) = default;
  virtual ~INYXAudioCapture() {}
};

}  // namespace nyx
}  // namespace vexo
