#include "webrtc/modules/desktop_capture/differ_block.h"

#include <string.h>

#include "webrtc/modules/desktop_capture/differ_block_sse2.h"
#include "webrtc/system_wrappers/include/cpu_features_wrapper.h"

namespace webrtc {

bool BlockDiffersPlain(const uint8_t* image1,
                       const uint8_t* image2,
                       int stride) {
  constexpr int kWordsPerRow = kBlockSize * kBytesPerPixel / 4;
  for (int y = 0; y < kBlockSize; ++y) {
    for (int x = 0; x < kWordsPerRow; ++x) {
      // memcpy: the rows carry no alignment promise.
      uint32_t a, b;
      memcpy(&a, image1 + 4 * x, 4);
      memcpy(&b, image2 + 4 * x, 4);
      if (a != b)
        return true;
    }
    image1 += stride;
    image2 += stride;
  }
  return false;
}

namespace {

typedef bool (*BlockDiffersFunc)(const uint8_t*, const uint8_t*, int);

BlockDiffersFunc ChooseBlockDiffers() {
  if (HaveBlockDiffersSse2() && WebRtc_GetCPUInfo(kSSE2) != 0)
    return &BlockDiffersSse2;
  return &BlockDiffersPlain;
}

}  // namespace

bool BlockDiffers(const uint8_t* image1, const uint8_t* image2, int stride) {
  // Chosen at the first call; a function-local static is initialised once
  // even when the first calls race.
  static const BlockDiffersFunc choice = ChooseBlockDiffers();
  return choice(image1, image2, stride);
}

}  // namespace webrtc
