// Raw H.264 files from outside: units are cut within the buffer or the
// replay ends.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <memory>

#include "recbox/filepasers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file)
    return 0;
  std::unique_ptr<H264FilePaser> paser(new H264FilePaser(file));
  // The parity of the size picks looping, so inputs reach both modes.
  paser->loop = size % 2;
  std::unique_ptr<uint8_t[]> out(new uint8_t[H264FilePaser::kBufferBytes]);
  uint32_t length = 0;
  // The cap of 200 units ends inputs that would loop for ever.
  for (int i = 0; i < 200 && paser->Read2Buffer(out.get(),
                                                  H264FilePaser::kBufferBytes,
                                                  length);
       ++i) {
    // A successful read must report at least 4 bytes and no more than the buffer holds.
    if (length > H264FilePaser::kBufferBytes || length < 4)
      __builtin_trap();
  }
  fclose(file);
  return 0;
}
