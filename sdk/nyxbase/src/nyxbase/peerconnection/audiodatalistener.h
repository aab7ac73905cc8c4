#pragma once

// The listener of a stream session's audio taps, on its own so that the
// engine's modules can implement it without the taps' machinery.

#include <stdint.h>

#include <string>

namespace rtcimp {

// Receives the 16-bit PCM blocks of a tap: |name| is the tap's, the time
// stamp in nanoseconds, |length| in bytes. Its result is not used.
class IAudioDataListener {
 public:
  virtual int onAudioData(const std::string& name,
                          int64_t timestampNs,
                          const char* data,
                          unsigned length) = 0;

 protected:
  virtual ~IAudioDataListener() {}
};

}  // namespace rtcimp
