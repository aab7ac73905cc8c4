#pragma once

// A capturer for loopback tests that draws each frame's number into the
// picture: sixteen 16x32 blocks across the top, bright for a 1 bit and dark
// for a 0 bit, over a pattern that moves with the number. The far side reads
// the number back from the decoded picture and measures the picture's PSNR
// against the frame that was drawn.

#include <math.h>
#include <stdint.h>

#include <vector>

#include "talk/media/base/capturedframe.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/base/videoframe.h"

namespace cricket {

class FrameNumberCapturer : public FakeVideoCapturer {
 public:
  static const int kBits = 16;
  static const int kBlockWidth = 16;
  static const int kBlockHeight = 32;

  // Luma of frame |number| at (x, y); the size must hold the blocks.
  static uint8_t Luma(uint32_t number, int x, int y) {
    if (y < kBlockHeight && x < kBits * kBlockWidth) {
      const int bit = kBits - 1 - x / kBlockWidth;
      return ((number >> bit) & 1) ? 210 : 40;
    }
    // A smooth pattern that moves two pixels a frame.
    return static_cast<uint8_t>(64 + ((x + 2 * number) % 128) / 2 + (y % 64));
  }

  // Emits frame |number| of |width| x |height| as I420; false when the
  // capturer is not running.
  bool CaptureNumberedFrame(uint32_t number, int width, int height,
                            int64_t time_ns) {
    const size_t luma = static_cast<size_t>(width) * height;
    const size_t chroma =
        static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    buffer_.assign(luma + 2 * chroma, 128);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        buffer_[static_cast<size_t>(y) * width + x] = Luma(number, x, y);
    CapturedFrame frame;
    frame.width = width;
    frame.height = height;
    frame.fourcc = FOURCC_I420;
    frame.pixel_width = 1;
    frame.pixel_height = 1;
    frame.elapsed_time = time_ns;
    frame.time_stamp = time_ns;
    frame.data_size = static_cast<uint32_t>(buffer_.size());
    frame.data = buffer_.data();
    return CaptureFrame(frame);
  }

  // The number drawn into |frame|, read from the middle of each block.
  static uint32_t ReadNumber(const VideoFrame& frame) {
    uint32_t number = 0;
    for (int bit = 0; bit < kBits; ++bit) {
      int sum = 0, count = 0;
      const int x0 = bit * kBlockWidth + kBlockWidth / 4;
      for (int y = kBlockHeight / 4; y < 3 * kBlockHeight / 4; ++y) {
        for (int x = x0; x < x0 + kBlockWidth / 2; ++x) {
          sum += frame.GetYPlane()[y * frame.GetYPitch() + x];
          ++count;
        }
      }
      number = (number << 1) | (sum / count > 125 ? 1u : 0u);
    }
    return number;
  }

  // PSNR of |frame|'s luma against the drawn frame |number|; 99 when equal.
  static double LumaPsnr(const VideoFrame& frame, uint32_t number) {
    double sse = 0;
    const int width = static_cast<int>(frame.GetWidth());
    const int height = static_cast<int>(frame.GetHeight());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int d = frame.GetYPlane()[y * frame.GetYPitch() + x] -
                      Luma(number, x, y);
        sse += d * d;
      }
    }
    if (sse == 0)
      return 99;
    const double mse = sse / (static_cast<double>(width) * height);
    return 10 * log10(255.0 * 255.0 / mse);
  }

 private:
  std::vector<uint8_t> buffer_;
};

}  // namespace cricket
