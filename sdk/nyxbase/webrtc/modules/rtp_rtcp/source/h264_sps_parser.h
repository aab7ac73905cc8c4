#pragma once

// Reads the coded picture size after cropping from an H.264 sequence
// parameter set, so that the receive side learns a key frame's size from
// its packets.

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace webrtc {

// The SPS body with emulation prevention bytes taken out: every 0x00 0x00
// 0x03 followed by another byte loses its 0x03. Shared by the H.265 parser.
std::vector<uint8_t> RemoveEmulationPrevention(const uint8_t* data,
                                               size_t length);

class H264SpsParser {
 public:
  // |sps| is the NAL unit body after its header byte; it is not copied and
  // must outlive Parse.
  H264SpsParser(const uint8_t* sps, size_t byte_length);

  // True when the SPS could be read; width and height are then set. A
  // truncated SPS or one with scaling lists leaves them at 0.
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
