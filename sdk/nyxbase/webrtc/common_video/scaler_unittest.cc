#include "webrtc/common_video/scaler.h"

#include <stdlib.h>
#include <string.h>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"

namespace webrtc {
namespace {

TEST(ScalerTest, SetAcceptsOnlyPositiveSizesAndOnePlanarType) {
  struct Case {
    int sw, sh, dw, dh;
    VideoType src, dst;
    int result;
  } cases[] = {
      {640, 480, 320, 240, kI420, kI420, 0},
      {640, 480, 320, 240, kIYUV, kIYUV, 0},
      {640, 480, 320, 240, kYV12, kYV12, 0},
      {640, 480, 320, 240, kI420, kYV12, -1},
      {640, 480, 320, 240, kNV12, kNV12, -1},
      {0, 480, 320, 240, kI420, kI420, -1},
      {640, 480, 320, -1, kI420, kI420, -1},
  };
  for (const Case& c : cases) {
    Scaler scaler;
    EXPECT_EQ(c.result,
              scaler.Set(c.sw, c.sh, c.dw, c.dh, c.src, c.dst, kScaleBox));
  }
}

TEST(ScalerTest, ScaleNeedsASourceAndASuccessfulSet) {
  test::FrameGenerator generator(64, 48);
  VideoFrame source = generator.NextFrame();
  VideoFrame dst;
  Scaler scaler;
  EXPECT_EQ(-1, scaler.Scale(VideoFrame(), &dst));
  EXPECT_EQ(-2, scaler.Scale(source, &dst));
  ASSERT_EQ(0, scaler.Set(64, 48, 32, 24, kI420, kI420, kScaleBox));
  // A failed Set clears the earlier one.
  EXPECT_EQ(-1, scaler.Set(64, 48, 32, 24, kI420, kNV12, kScaleBox));
  EXPECT_EQ(-2, scaler.Scale(source, &dst));
  EXPECT_TRUE(dst.IsZeroSize());
  // A source of another size than configured is refused.
  ASSERT_EQ(0, scaler.Set(128, 96, 32, 24, kI420, kI420, kScaleBox));
  EXPECT_EQ(-1, scaler.Scale(source, &dst));
}

TEST(ScalerTest, CutsTheCentredRegionOfTheDestinationAspect) {
  // 640x480 to 320x180 keeps the centred 640x360 (offset_y 60). Luma is
  // the row number halved, so the kept rows run from 30 to 209.
  VideoFrame source;
  source.CreateEmptyFrame(640, 480, 640, 320, 320);
  for (int row = 0; row < 480; ++row)
    memset(source.buffer(kYPlane) + row * 640, row / 2, 640);
  memset(source.buffer(kUPlane), 128, source.allocated_size(kUPlane));
  memset(source.buffer(kVPlane), 128, source.allocated_size(kVPlane));
  source.set_timestamp(1234);

  Scaler scaler;
  ASSERT_EQ(0, scaler.Set(640, 480, 320, 180, kI420, kI420, kScalePoint));
  VideoFrame dst;
  dst.set_timestamp(99);
  ASSERT_EQ(0, scaler.Scale(source, &dst));
  EXPECT_EQ(320, dst.width());
  EXPECT_EQ(180, dst.height());
  EXPECT_EQ(99u, dst.timestamp());  // times are the caller's
  // Point sampling takes every second source row of the region.
  EXPECT_LE(abs(dst.buffer(kYPlane)[0] - 30), 1);
  EXPECT_LE(abs(dst.buffer(kYPlane)[179 * dst.stride(kYPlane)] - 209), 1);

  // Horizontally: 640x480 to 180x180 keeps the centred 480x480 (offset_x
  // 80).
  for (int row = 0; row < 480; ++row) {
    for (int col = 0; col < 640; ++col)
      source.buffer(kYPlane)[row * 640 + col] = static_cast<uint8_t>(col / 4);
  }
  ASSERT_EQ(0, scaler.Set(640, 480, 180, 180, kI420, kI420, kScalePoint));
  ASSERT_EQ(0, scaler.Scale(source, &dst));
  EXPECT_LE(abs(dst.buffer(kYPlane)[0] - 20), 1);
  EXPECT_LE(abs(dst.buffer(kYPlane)[179] - 139), 1);
}

TEST(ScalerTest, ReusesItsOwnBuffersFrameAfterFrame) {
  test::FrameGenerator generator(64, 48);
  Scaler scaler;
  ASSERT_EQ(0, scaler.Set(64, 48, 32, 24, kI420, kI420, kScaleBilinearBoth));
  VideoFrame dst;
  ASSERT_EQ(0, scaler.Scale(generator.NextFrame(), &dst));
  const int32_t created = I420Buffer::num_created;
  for (int i = 0; i < 5; ++i) {
    VideoFrame next;
    ASSERT_EQ(0, scaler.Scale(generator.NextFrame(), &next));
  }
  // One more buffer at most: dst still holds the first.
  EXPECT_LE(I420Buffer::num_created, created + 1);
}

}  // namespace
}  // namespace webrtc
