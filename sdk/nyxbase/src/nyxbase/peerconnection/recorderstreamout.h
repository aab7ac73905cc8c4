#pragma once

// The sink of a stream-out recorder of the stream session, which the
// engine's recording modules implement: video stamps in nanoseconds, audio
// 16-bit PCM with its length in bytes. Called on the session's media
// threads.

#include <stdint.h>

#include <string>

namespace rtcimp {

class RecorderStreamOut {
 public:
  virtual void onVideoFrame(const std::string& recorderId,
                            int64_t timestampNs,
                            int32_t width,
                            int32_t height,
                            bool keyFrame,
                            const uint8_t* data,
                            int32_t length) = 0;
  virtual void onAudioFrame(const std::string& recorderId,
                            int64_t timestampNs,
                            int32_t sampleRate,
                            int32_t channels,
                            const int16_t* data,
                            int32_t length) = 0;

 protected:
  virtual ~RecorderStreamOut() {}
};

}  // namespace rtcimp
