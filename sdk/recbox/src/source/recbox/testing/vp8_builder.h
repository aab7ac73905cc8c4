#pragma once

// Hand-made VP8 frames: the frame tag, and for a key frame the start code
// and the size, then payload bytes. Enough for code that reads headers;
// nothing decodes them.

#include <stdint.h>

#include <vector>

namespace recbox_testing {

// |partition| is the first partition's size written in the tag; the
// payload after the header is |partition| bytes plus |extra|.
inline std::vector<uint8_t> Vp8Frame(bool key,
                                     int width,
                                     int height,
                                     uint32_t partition = 20,
                                     uint32_t extra = 10,
                                     uint32_t version = 0) {
  const uint32_t tag =
      (key ? 0 : 1) | (version & 7) << 1 | 1 << 4 | partition << 5;
  std::vector<uint8_t> f = {static_cast<uint8_t>(tag),
                            static_cast<uint8_t>(tag >> 8),
                            static_cast<uint8_t>(tag >> 16)};
  if (key) {
    f.insert(f.end(),
             {0x9D, 0x01, 0x2A, static_cast<uint8_t>(width),
              static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(height),
              static_cast<uint8_t>(height >> 8)});
  }
  f.insert(f.end(), partition + extra, key ? 0x4B : 0x3C);
  return f;
}
inline std::vector<uint8_t> Vp8Key(int width, int height) {
  return Vp8Frame(true, width, height);
}
inline std::vector<uint8_t> Vp8Inter() {
  return Vp8Frame(false, 0, 0);
}

}  // namespace recbox_testing
