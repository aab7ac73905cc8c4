/*
 * Checks the frame generator and the two quality measures against each other: generated frames
 * serve as input for PSNR and SSIM, and PSNR in turn shows that consecutive frames differ.
 */
#include "webrtc/common_video/testing/frame_generator.h"

#include <math.h>
#include <string.h>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_quality.h"

namespace webrtc {
namespace test {
namespace {

TEST(FrameGeneratorTest, FramesCarryTheirNumberAndMove) {
  // The second size is odd and small: 33x7 leaves blocks 2 pixels wide and a band of a single row.
  for (int size : {0, 1}) {
    const int width = size ? 33 : 320;
    const int height = size ? 7 : 240;
    FrameGenerator generator(width, height);
    VideoFrame first = generator.NextFrame();
    VideoFrame second = generator.NextFrame();
    EXPECT_EQ(width, first.width());
    EXPECT_EQ(height, first.height());
    EXPECT_EQ(0, FrameGenerator::ReadFrameNumber(first));
    EXPECT_EQ(1, FrameGenerator::ReadFrameNumber(second));
    EXPECT_EQ(3000u, second.timestamp());
    EXPECT_EQ(0xBEEF, FrameGenerator::ReadFrameNumber(generator.Frame(0xBEEF)));
    // Identical frames would give 99, so a value below 40 shows that the pattern really changed.
    EXPECT_LT(I420PSNR(first, second), 40);
  }
  // Too small for the number: still a frame.
  FrameGenerator tiny(5, 3);
  VideoFrame frame = tiny.NextFrame();
  EXPECT_EQ(5, frame.width());
  EXPECT_EQ(-1, FrameGenerator::ReadFrameNumber(frame));
}

TEST(FrameQualityTest, PsnrAndSsimOfKnownDifferences) {
  FrameGenerator generator(64, 48);
  VideoFrame a = generator.Frame(3);
  VideoFrame b;
  // The copy has to be deep, since b is altered below while a stays the reference.
  b.CopyFrame(a);
  EXPECT_EQ(99, I420PSNR(a, b));
  EXPECT_NEAR(1.0, I420SSIM(a, b), 1e-6);
  // Every sample of luma off by 2: MSE = 4 * 3072 / 4608 = 8/3.
  for (int i = 0; i < 64 * 48; ++i)
    b.buffer(kYPlane)[i] = a.buffer(kYPlane)[i] ^ 2;
  // Flipping bit 1 changes a sample by exactly 2. Chroma is untouched but still counts: 3072 luma
  // plus 2 * 768 chroma samples make 4608.
  EXPECT_NEAR(10 * log10(255.0 * 255.0 * 3 / 8), I420PSNR(a, b), 0.01);
  EXPECT_LT(I420SSIM(a, b), 1.0);
  EXPECT_EQ(-1, I420PSNR(a, VideoFrame()));
  FrameGenerator other(32, 48);
  EXPECT_EQ(-1, I420PSNR(a, other.NextFrame()));
  EXPECT_EQ(-1, I420SSIM(a, other.NextFrame()));
}

}  // namespace
}  // namespace test
}  // namespace webrtc
