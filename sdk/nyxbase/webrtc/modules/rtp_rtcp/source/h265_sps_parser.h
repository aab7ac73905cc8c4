#pragma once

// Reads the picture size after the conformance window from an H.265
// sequence parameter set.

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

class H265SpsParser {
 public:
  // |sps| is the NAL unit body after its 2-byte header; it is not copied and
  // must outlive Parse.
  H265SpsParser(const uint8_t* sps, size_t byte_length);

  // True when the SPS could be read; width and height are then set.
  bool Parse();

  uint16_t width() const { return width_; }
  uint16_t height() const { return height_; }

 private:
  const uint8_t* const sps_;
  const size_t byte_length_;
  uint16_t width_;
  uint16_t height_;
};

}  // namespace webrtc
