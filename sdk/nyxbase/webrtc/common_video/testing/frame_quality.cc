/*
 * Measures how far a test frame is from a reference. Both functions first pass the pair through
 * Comparable and return -1 if it fails; PSNR is then summed up here over the three planes, while
 * SSIM is left to libyuv.
 */
#include "webrtc/common_video/testing/frame_quality.h"

#include <math.h>

#include "libyuv/compare.h"

namespace webrtc {
namespace test {

namespace {
// A frame can hold a buffer whose width or height is 0, which IsZeroSize does not notice, so the
// dimensions are tested as well.
bool Comparable(const VideoFrame& a, const VideoFrame& b) {
  return !a.IsZeroSize() && !b.IsZeroSize() && a.width() == b.width() &&
         a.height() == b.height() && a.width() > 0 && a.height() > 0;
}
}  // namespace

double I420PSNR(const VideoFrame& ref_frame, const VideoFrame& test_frame) {
  if (!Comparable(ref_frame, test_frame))
    return -1;
  double sse = 0;
  double samples = 0;
  // The errors of the planes go into one sum, so each plane weighs by its sample count: luma has
  // about four times the samples of U or V.
  for (int plane = kYPlane; plane < kNumOfPlanes; ++plane) {
    const PlaneType type = static_cast<PlaneType>(plane);
    const int w =
        plane == kYPlane ? ref_frame.width() : (ref_frame.width() + 1) / 2;
    const int h =
        plane == kYPlane ? ref_frame.height() : (ref_frame.height() + 1) / 2;
    const uint8_t* a = ref_frame.buffer(type);
    const uint8_t* b = test_frame.buffer(type);
    for (int row = 0; row < h; ++row) {
      for (int col = 0; col < w; ++col) {
        // Each frame is indexed with its own stride, so frames with different row padding can be
        // compared and the padding is not measured.
        const double d =
            static_cast<double>(a[row * ref_frame.stride(type) + col]) -
            b[row * test_frame.stride(type) + col];
        sse += d * d;
      }
    }
    samples += static_cast<double>(w) * h;
  }
  // Without this the division below would be by zero.
  if (sse == 0)
    return 99;
  const double psnr = 10 * log10(255.0 * 255.0 * samples / sse);
  // Tiny errors in big frames are capped too: one sample off by 1 in 1920x1080 works out at about
  // 113 dB and is returned as 99.
  return psnr > 99 ? 99 : psnr;
}

double I420SSIM(const VideoFrame& ref_frame, const VideoFrame& test_frame) {
  if (!Comparable(ref_frame, test_frame))
    return -1;
  return libyuv::I420Ssim(
      ref_frame.buffer(kYPlane), ref_frame.stride(kYPlane),
      ref_frame.buffer(kUPlane), ref_frame.stride(kUPlane),
      ref_frame.buffer(kVPlane), ref_frame.stride(kVPlane),
      test_frame.buffer(kYPlane), test_frame.stride(kYPlane),
      test_frame.buffer(kUPlane), test_frame.stride(kUPlane),
      test_frame.buffer(kVPlane), test_frame.stride(kVPlane), ref_frame.width(),
      ref_frame.height());
}

}  // namespace test
}  // namespace webrtc
