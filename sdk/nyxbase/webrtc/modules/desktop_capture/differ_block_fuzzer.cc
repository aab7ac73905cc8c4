// The input fills two 32x32 blocks of 4-byte pixels (with a stride taken
// from the first byte, so that the gap bytes vary too); the SSE2 form must
// answer as the plain one does.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "webrtc/base/checks.h"
#include "webrtc/modules/desktop_capture/differ_block.h"
#include "webrtc/modules/desktop_capture/differ_block_sse2.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const int row = webrtc::kBlockSize * webrtc::kBytesPerPixel;
  const int stride = row + (data[0] % 4) * 16;
  const size_t frame = static_cast<size_t>(stride) * webrtc::kBlockSize;
  std::vector<uint8_t> a(frame, 0);
  std::vector<uint8_t> b(frame, 0);
  // The first half of the rest goes into a, the second into b; bytes not
  // given stay zero in both, so short inputs compare mostly equal blocks.
  const uint8_t* rest = data + 1;
  const size_t n = size - 1;
  const size_t half = n / 2;
  memcpy(a.data(), rest, half < frame ? half : frame);
  memcpy(b.data(), rest + half, (n - half) < frame ? n - half : frame);
  // Odd first bytes make b a copy of a with the one change at a position
  // named by the input, so that single-byte differences are reached often.
  if (data[0] & 0x80) {
    b = a;
    if (n >= 2) {
      const size_t at = (static_cast<size_t>(rest[0]) << 8 | rest[1]) % frame;
      b[at] ^= rest[n - 1] | 1;
    }
  }
  RTC_CHECK_EQ(webrtc::BlockDiffersPlain(a.data(), b.data(), stride),
               webrtc::BlockDiffersSse2(a.data(), b.data(), stride));
  return 0;
}
