// VP8 frames from outside: the header reader looks only inside the bytes
// it is given, whatever they hold.

#include <stddef.h>
#include <stdint.h>

#include "recbox/vp8utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vp8::FrameInfo info;
  if (vp8::ParseFrame(data, size, &info) && info.keyFrame &&
      (info.width <= 0 || info.height <= 0 || size < 10))
    __builtin_trap();
  return 0;
}
