// The hevcdec layer on its own over arbitrary bytes, one access unit per
// input: a picture it hands out must be readable over its whole size.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "hevcdec/hevcdec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  HevcDecHandle handle = libOpenHevcInit(1, 1);
  if (!handle)
    return 0;
  std::vector<uint8_t> unit(data, data + size);
  const int got = libOpenHevcDecode(handle, unit.data(),
                                    static_cast<int>(unit.size()), 0);
  HevcDecFrame frame;
  if (got >= 1 && libOpenHevcGetOutput(handle, 1, &frame) == 1) {
    unsigned sum = 0;
    for (int c = 0; c < 3; ++c) {
      const int rows = c == 0 ? frame.height : (frame.height + 1) / 2;
      const int cols = c == 0 ? frame.width : (frame.width + 1) / 2;
      sum += frame.planes[c][(rows - 1) * frame.pitches[c] + cols - 1];
    }
    (void)sum;
  }
  libOpenHevcClose(handle);
  return 0;
}
