#pragma once

// Sound the application produces itself (an imported file or stream, a
// test tool), fed in as if it came from a microphone. Enabling switches the
// recording microphone to the application-fed one and disabling switches
// back to the one in use before. One capturer per process.

#include <stdint.h>

#include "nyx_export.h"

namespace vexo {
namespace nyx {

class NYXBASE_API FakeAudioCapturer {
 public:
  // Created on the first call. Instance and Destroy are called from one
  // thread.
  static FakeAudioCapturer* Instance();
  // Deletes the process-wide capturer, when there is one; |capturer| is not
  // used.
  static void Destroy(FakeAudioCapturer* capturer);
  static bool hasUsedCapturer();

  virtual bool isRunning() = 0;
  // Interleaved signed 16-bit PCM, |length| bytes. 0; 1008 for a null
  // |data| with a length, a rate or channel count below 1; 1015 while
  // disabled.
  virtual int inputCapturedFrame(uint64_t timestamp,
                                 int32_t sampleRate,
                                 int32_t channels,
                                 const void* data,
                                 uint32_t length) = 0;
  // One AAC frame of |samples| samples over all channels. 0; 1008 for a
  // rate and channel count no AAC payload type exists for.
  virtual int inputAACFrame(uint64_t timestamp,
                            int32_t sampleRate,
                            int32_t channels,
                            const void* data,
                            uint32_t length,
                            int32_t samples) = 0;
  // 0; 1015 without a device manager; 1009 when the application-fed
  // microphone cannot be selected.
  virtual int enable(bool on) = 0;

 protected:
  virtual ~FakeAudioCapturer() {}
};

}  // namespace nyx
}  // namespace vexo
