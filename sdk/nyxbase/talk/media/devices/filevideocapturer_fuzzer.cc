// The bytes are a capture file. It is opened and played once, frame by
// frame, without the read thread: every header and record must be checked
// before use, and a bad one ends playback without a crash or a huge
// allocation.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

#include "talk/media/devices/filevideocapturer.h"
#include "webrtc/base/checks.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"

namespace {

class SteppedFileCapturer : public cricket::FileVideoCapturer {
 public:
  using cricket::FileVideoCapturer::ReadFrame;
};

const std::string& FilePath() {
  static const std::string path =
      "/tmp/filevideocapturer_fuzzer_" + std::to_string(getpid());
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = fopen(FilePath().c_str(), "wb");
  if (!f)
    return 0;
  const bool written = fwrite(data, 1, size, f) == size;
  fclose(f);
  if (!written)
    return 0;
  rtc::scoped_refptr<SteppedFileCapturer> capturer(
      new rtc::RefCountedObject<SteppedFileCapturer>());
  if (!capturer->Init(FilePath()))
    return 0;
  capturer->set_repeat(size % 3 == 0 ? 1 : 0);
  capturer->set_ignore_framerate(true);
  int wait = 0;
  bool first = true;
  // Each step consumes at least a header, so the loop ends with the file.
  for (int steps = 0; steps < 2 * static_cast<int>(size / 40) + 4; ++steps) {
    if (!capturer->ReadFrame(first, &wait))
      break;
    RTC_CHECK_EQ(0, wait);
    first = false;
  }
  return 0;
}
