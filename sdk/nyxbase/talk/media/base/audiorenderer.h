#pragma once

// The audio renderer of a local or remote audio track, handed to the voice
// media channel: it learns the voice-engine channels it serves, and passes
// the track's audio to its sink.

#include <stddef.h>

namespace cricket {

class AudioRendererInterface {
 public:
  // Receives the track's audio, and a notice when the renderer goes.
  class Sink {
   public:
    virtual void OnData(const void* audio_data,
                        int bits_per_sample,
                        int sample_rate,
                        int number_of_channels,
                        size_t number_of_frames) = 0;
    virtual void OnClose() = 0;

   protected:
    virtual ~Sink() {}
  };

  virtual void AddChannel(int channel_id) = 0;
  virtual void RemoveChannel(int channel_id) = 0;
  // Null clears the sink.
  virtual void SetSink(Sink* sink) = 0;

 protected:
  virtual ~AudioRendererInterface() {}
};

typedef AudioRendererInterface AudioRenderer;

}  // namespace cricket
