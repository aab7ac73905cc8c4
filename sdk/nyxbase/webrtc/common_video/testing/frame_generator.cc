/*
 * Paints synthetic I420 frames whose luma and chroma depend only on the frame number and size, and
 * reads that number back from the luma samples. NextFrame hands a running counter to Frame, which
 * fills the planes, stamps the number over the top rows and sets the timestamp. ReadFrameNumber
 * repeats the block and band arithmetic of Frame, so the two must change together.
 */
#include "webrtc/common_video/testing/frame_generator.h"

namespace webrtc {
namespace test {

namespace {
const int kBits = 16;
const uint8_t kBlack = 16;
const uint8_t kWhite = 235;

// Rows of the number band: a quarter of the frame, at most 16, at least 1.
int BandRows(int height) {
  int rows = height / 4;
  if (rows > 16)
    rows = 16;
  return rows < 1 ? 1 : rows;
}
}  // namespace

FrameGenerator::FrameGenerator(int width, int height)
    : width_(width), height_(height), next_(0) {}

VideoFrame FrameGenerator::NextFrame() {
  // The counter is 16 bits wide, so the frame after 65535 is number 0 again and its timestamp also
  // restarts at 0.
  return Frame(next_++);
}

VideoFrame FrameGenerator::Frame(uint16_t number) const {
  // Chroma halves round up, so a 5x3 frame gets 3x2 chroma planes.
  const int half_w = (width_ + 1) / 2;
  const int half_h = (height_ + 1) / 2;
  VideoFrame frame;
  frame.CreateEmptyFrame(width_, height_, width_, half_w, half_w);
  uint8_t* y = frame.buffer(kYPlane);
  uint8_t* u = frame.buffer(kUPlane);
  uint8_t* v = frame.buffer(kVPlane);
  // Diagonal bands moving right and down, and slowly turning colours.
  for (int row = 0; row < height_; ++row) {
    for (int col = 0; col < width_; ++col)
      y[row * width_ + col] =
          static_cast<uint8_t>(((col + row + 4 * number) * 3) / 2);
  }
  for (int row = 0; row < half_h; ++row) {
    for (int col = 0; col < half_w; ++col) {
      // Near grey, so that the colours stay inside what RGB can show.
      u[row * half_w + col] = static_cast<uint8_t>(112 + ((col + number) & 31));
      v[row * half_w + col] =
          static_cast<uint8_t>(112 + ((2 * row + 3 * number) & 31));
    }
  }
  if (width_ >= kBits && height_ >= 2) {
    // Columns left over by the division keep the pattern: at width 33 a block is 2 wide and column
    // 32 is not stamped.
    const int block = width_ / kBits;
    const int rows = BandRows(height_);
    for (int bit = 0; bit < kBits; ++bit) {
      // The highest bit goes leftmost, the order in which ReadFrameNumber shifts the bits in.
      const uint8_t value = (number >> (kBits - 1 - bit)) & 1 ? kWhite : kBlack;
      for (int row = 0; row < rows; ++row) {
        for (int col = bit * block; col < (bit + 1) * block; ++col)
          y[row * width_ + col] = value;
      }
    }
  }
  frame.set_timestamp(static_cast<uint32_t>(number) * 3000);
  return frame;
}

int FrameGenerator::ReadFrameNumber(const VideoFrame& frame) {
  const int width = frame.width();
  const int height = frame.height();
  if (width < kBits || height < 2 || !frame.buffer(kYPlane))
    return -1;
  const int block = width / kBits;
  // Sampling mid-band and mid-block keeps away from edges that coding or scaling may blur. At
  // height 240 the band has 16 rows and row 8 is read.
  const int row = BandRows(height) / 2;
  const uint8_t* y = frame.buffer(kYPlane) + row * frame.stride(kYPlane);
  int number = 0;
  for (int bit = 0; bit < kBits; ++bit) {
    const uint8_t value = y[bit * block + block / 2];
    // Values from 97 to 159 are too far from both levels to decide, and one such block rejects the
    // whole number.
    if (value > 96 && value < 160)
      return -1;
    number = (number << 1) | (value >= 160 ? 1 : 0);
  }
  return number;
}

}  // namespace test
}  // namespace webrtc
