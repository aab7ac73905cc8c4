#pragma once

// The application's side of a stream-out recorder, kept apart from the
// recorders themselves so that the engine's recording modules can implement
// it without reaching into the media stack.

#include <stdint.h>

#include <string>

namespace rtcimp {

// The application's sink of a stream-out recorder: video stamps in
// nanoseconds, audio 16-bit PCM with its length in bytes.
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
