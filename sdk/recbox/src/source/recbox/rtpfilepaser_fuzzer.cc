// Dump files from outside: every record is read or refused, never read
// past the reader's buffer.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "recbox/filepasers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file)
    return 0;
  RtpFilePaser paser(file, [] { return 1000u; });
  uint8_t buffer[2048];
  uint32_t length = 0;
  for (int i = 0; i < 10000 && paser.Read2Buffer(buffer, sizeof(buffer), length);
       ++i) {
    if (length > sizeof(buffer))
      __builtin_trap();
  }
  fclose(file);
  return 0;
}
