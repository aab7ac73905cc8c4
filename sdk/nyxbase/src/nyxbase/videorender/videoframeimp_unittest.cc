#include <memory>

#include "gtest/gtest.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "talk/media/base/videoframe.h"

namespace rtcimp {
namespace {

// Y is 10 * row + column, so every cut shows where it came from.
void PaintRamp(VideoFrameImp* frame) {
  for (unsigned y = 0; y < frame->GetHeight(); ++y) {
    for (unsigned x = 0; x < frame->GetWidth(); ++x)
      frame->GetYPlane()[y * frame->GetYPitch() + x] =
          static_cast<uint8_t>(10 * y + x);
  }
  for (unsigned y = 0; y < frame->GetChromaHeight(); ++y) {
    for (unsigned x = 0; x < frame->GetChromaWidth(); ++x) {
      frame->GetUPlane()[y * frame->GetUPitch() + x] =
          static_cast<uint8_t>(100 + 10 * y + x);
      frame->GetVPlane()[y * frame->GetVPitch() + x] =
          static_cast<uint8_t>(200 - 10 * y - x);
    }
  }
}

TEST(VideoFrameImpTest, NewFrameIsBlackWithItsTimes) {
  VideoFrameImp frame(6, 4, 11, 22, 90);
  EXPECT_EQ(6u, frame.GetWidth());
  EXPECT_EQ(4u, frame.GetHeight());
  EXPECT_EQ(11, frame.GetElapsedTime());
  EXPECT_EQ(22, frame.GetTimeStamp());
  EXPECT_EQ(0, frame.GetRotation());
  EXPECT_EQ(1u, frame.GetPixelWidth());
  EXPECT_EQ(16, frame.GetYPlane()[0]);
  EXPECT_EQ(128, frame.GetUPlane()[0]);
  ASSERT_NE(nullptr, frame.GetWebrtcFrame());
  EXPECT_EQ(6u, frame.GetWebrtcFrame()->GetWidth());
}

TEST(VideoFrameImpTest, CopySharesThePixelsAndStretchDoesNot) {
  VideoFrameImp frame(8, 6, 0, 0);
  std::unique_ptr<vexo::nyx::IVideoFrame> copy(frame.Copy());
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(frame.GetYPlane(),
            static_cast<const vexo::nyx::IVideoFrame*>(copy.get())->GetYPlane());
  std::unique_ptr<vexo::nyx::IVideoFrame> half(frame.Stretch(4, 2, false, false));
  ASSERT_NE(nullptr, half);
  EXPECT_EQ(4u, half->GetWidth());
  EXPECT_EQ(2u, half->GetHeight());
}

TEST(VideoFrameImpTest, CopyRangeCutsTheRectangle) {
  VideoFrameImp frame(10, 8, 5, 6);
  PaintRamp(&frame);
  std::unique_ptr<vexo::nyx::IVideoFrame> cut(frame.CopyRange(2, 4, 6, 4));
  ASSERT_NE(nullptr, cut);
  EXPECT_EQ(6u, cut->GetWidth());
  EXPECT_EQ(4u, cut->GetHeight());
  EXPECT_EQ(6, cut->GetTimeStamp());
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(10 * (y + 4) + x + 2, cut->GetYPlane()[y * cut->GetYPitch() + x]);
  }
  // Chroma from (1, 2) of the half-size planes.
  EXPECT_EQ(100 + 20 + 1, cut->GetUPlane()[0]);
  EXPECT_EQ(200 - 20 - 1, cut->GetVPlane()[0]);

  const struct {
    int x, y, w, h;
  } outside[] = {{-1, 0, 4, 4}, {0, 0, 11, 4}, {8, 0, 4, 4},
                 {0, 6, 4, 4},  {0, 0, 0, 4},  {0, 0, 4, -2}};
  for (const auto& r : outside) {
    EXPECT_EQ(nullptr, frame.CopyRange(r.x, r.y, r.w, r.h))
        << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

}  // namespace
}  // namespace rtcimp
