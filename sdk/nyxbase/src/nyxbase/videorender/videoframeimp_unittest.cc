/*
 * Checks the frame wrapper against real engine frames: construction, sharing and ownership of
 * pixels, cutting, packing, refused targets and sample validation. Most of the pixel tests paint a
 * pattern whose value encodes its position, run one operation and compare the result with the
 * formula. Frames returned by the interface go into a unique_ptr because the caller owns them; the
 * process-wide black frame does not.
 */
#include <string.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/videorender/testing/foreign_frame.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "talk/media/base/videoframe.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

// Y is 10 * row + column, so every cut shows where it came from.
void PaintRamp(VideoFrameImp* frame) {
  // The formula identifies a sample uniquely for widths up to 10 and stays below 256 for the sizes
  // used here. A 10 x 8 frame gets luma 0 to 79.
  for (unsigned y = 0; y < frame->GetHeight(); ++y) {
    for (unsigned x = 0; x < frame->GetWidth(); ++x)
      frame->GetYPlane()[y * frame->GetYPitch() + x] =
          static_cast<uint8_t>(10 * y + x);
  }
  // In a 10 x 8 frame U runs from 100 to 134 and V from 166 to 200. These ranges overlap neither
  // each other nor luma, so swapped planes show up as well.
  for (unsigned y = 0; y < frame->GetChromaHeight(); ++y) {
    for (unsigned x = 0; x < frame->GetChromaWidth(); ++x) {
      frame->GetUPlane()[y * frame->GetUPitch() + x] =
          static_cast<uint8_t>(100 + 10 * y + x);
      frame->GetVPlane()[y * frame->GetVPitch() + x] =
          static_cast<uint8_t>(200 - 10 * y - x);
    }
  }
}

// Asks for rotation 90 and expects 0, because the black initialisation decides it. Black is luma
// 16 with chroma 128, not all zeros.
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
  // Equal plane addresses show that the copy shares storage. The cast selects the read-only getter
  // on the copy.
  EXPECT_EQ(frame.GetYPlane(),
            static_cast<const vexo::nyx::IVideoFrame*>(copy.get())->GetYPlane());
  std::unique_ptr<vexo::nyx::IVideoFrame> half(frame.Stretch(4, 2, false, false));
  ASSERT_NE(nullptr, half);
  EXPECT_EQ(4u, half->GetWidth());
  EXPECT_EQ(2u, half->GetHeight());
}

// The cut starts at row 4, column 2, so its first luma sample is 42 and its last, at row 3, column
// 5, is 77.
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

  // In order: negative x, width 11 over 10, 8 + 4 = 12 past the right edge, 6 + 4 = 10 past the
  // bottom edge at 8, zero width, negative height.
  const struct {
    int x, y, w, h;
  } outside[] = {{-1, 0, 4, 4}, {0, 0, 11, 4}, {8, 0, 4, 4},
                 {0, 6, 4, 4},  {0, 0, 0, 4},  {0, 0, 4, -2}};
  for (const auto& r : outside) {
    EXPECT_EQ(nullptr, frame.CopyRange(r.x, r.y, r.w, r.h))
        << r.x << "," << r.y << " " << r.w << "x" << r.h;
  }
}

TEST(VideoFrameImpTest, CopyLeavesTheSourceAndStretchAndCopyRangeOwnTheirPixels) {
  VideoFrameImp frame(10, 8, 0, 0);
  PaintRamp(&frame);
  const uint8_t first = frame.GetYPlane()[0];
  // The deleted copy shared its pixels with the frame, so this checks that the source's hold on
  // them survives.
  delete frame.Copy();
  EXPECT_EQ(first, frame.GetYPlane()[0]);

  std::unique_ptr<vexo::nyx::IVideoFrame> same(frame.Stretch(10, 8, false, false));
  std::unique_ptr<vexo::nyx::IVideoFrame> whole(frame.CopyRange(0, 0, 10, 8));
  for (vexo::nyx::IVideoFrame* other : {same.get(), whole.get()}) {
    ASSERT_NE(nullptr, other);
    EXPECT_NE(frame.GetYPlane(), other->GetYPlane());
    EXPECT_NE(frame.GetUPlane(), other->GetUPlane());
    // Compares the first luma row only: 10 bytes for a width of 10.
    EXPECT_EQ(0, memcmp(frame.GetYPlane(), other->GetYPlane(), 10));
    // A write to the new frame must not reach the source, which proves separate storage beyond the
    // differing addresses.
    other->GetYPlane()[0] = static_cast<uint8_t>(first + 1);
    EXPECT_EQ(first, frame.GetYPlane()[0]);
  }
}

// Odd corners at the right and bottom edges: the chroma origin rounds down
// so that (w + 1) / 2 chroma samples lie inside the source planes (the
// AddressSanitizer build checks that nothing is read past them).
TEST(VideoFrameImpTest, CopyRangeAtOddRightAndBottomEdges) {
  // The first case has x / 2 = 299 and 21 chroma columns, ending at 319, the last of 320. Rounding
  // the origin up to 300 would read one column too far.
  const struct {
    int fw, fh, x, y, w, h;
  } cases[] = {
      {640, 480, 599, 0, 41, 10},  {640, 480, 0, 479, 640, 1},
      {640, 480, 639, 479, 1, 1},  {641, 481, 640, 480, 1, 1},
      {641, 481, 1, 1, 640, 480},  {641, 481, 639, 3, 2, 478},
      {33, 17, 31, 15, 2, 2},      {33, 17, 0, 0, 33, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fw << "x" << c.fh << " (" << c.x
                                    << "," << c.y << ") " << c.w << "x" << c.h);
    VideoFrameImp frame(c.fw, c.fh, 1, 2);
    // Values wrap modulo 256 in these larger frames, so the expectations below are cast to uint8_t
    // too. Neighbouring columns differ by 7 and rows by 3, which exposes a cut that is off by one.
    for (unsigned y = 0; y < frame.GetHeight(); ++y) {
      for (unsigned x = 0; x < frame.GetWidth(); ++x)
        frame.GetYPlane()[y * frame.GetYPitch() + x] =
            static_cast<uint8_t>(x * 7 + y * 3);
    }
    for (unsigned y = 0; y < frame.GetChromaHeight(); ++y) {
      for (unsigned x = 0; x < frame.GetChromaWidth(); ++x) {
        frame.GetUPlane()[y * frame.GetUPitch() + x] =
            static_cast<uint8_t>(x * 5 + y);
        frame.GetVPlane()[y * frame.GetVPitch() + x] =
            static_cast<uint8_t>(x + y * 11);
      }
    }
    std::unique_ptr<vexo::nyx::IVideoFrame> cut(
        frame.CopyRange(c.x, c.y, c.w, c.h));
    ASSERT_NE(nullptr, cut);
    ASSERT_EQ(static_cast<unsigned>(c.w), cut->GetWidth());
    ASSERT_EQ(static_cast<unsigned>(c.h), cut->GetHeight());
    const int last_x = c.w - 1;
    const int last_y = c.h - 1;
    // The bottom right sample is the one that goes wrong first if the origin or pitch is off.
    EXPECT_EQ(static_cast<uint8_t>((c.x + last_x) * 7 + (c.y + last_y) * 3),
              cut->GetYPlane()[last_y * cut->GetYPitch() + last_x]);
    // Chroma from (x / 2, y / 2) on, to the last chroma sample of the cut.
    const int cx = c.x / 2 + (c.w + 1) / 2 - 1;
    const int cy = c.y / 2 + (c.h + 1) / 2 - 1;
    // cx and cy count in the source's chroma planes, dx and dy in the cut's. For x = 599, w = 41,
    // cx is 319 and dx is 20.
    const int dx = (c.w + 1) / 2 - 1;
    const int dy = (c.h + 1) / 2 - 1;
    EXPECT_EQ(static_cast<uint8_t>((c.x / 2) * 5 + c.y / 2), cut->GetUPlane()[0]);
    EXPECT_EQ(static_cast<uint8_t>(cx * 5 + cy),
              cut->GetUPlane()[dy * cut->GetUPitch() + dx]);
    EXPECT_EQ(static_cast<uint8_t>(cx + cy * 11),
              cut->GetVPlane()[dy * cut->GetVPitch() + dx]);
    EXPECT_EQ(1, cut->GetElapsedTime());
    EXPECT_EQ(2, cut->GetTimeStamp());
    EXPECT_EQ(0, cut->GetRotation());
  }
}

TEST(VideoFrameImpTest, CopyRangeRefusalIsLoggedOnce) {
  VideoFrameImp frame(640, 480, 0, 0);
  // The capture must exist before the call and include LS_INFO, the level at which CopyRange
  // reports a refusal.
  rtc::LogCapture log(rtc::LS_INFO);
  EXPECT_EQ(nullptr, frame.CopyRange(600, 0, 41, 10));
  EXPECT_EQ(1u, log.Count("rtcimp::VideoFrameImp::CopyRange: "
                          "x,y,w,h=600,0,41,10,640,480"));
}

TEST(VideoFrameImpTest, CopyToBufferNeedsThePackedSize) {
  VideoFrameImp frame(7, 5, 0, 0);
  PaintRamp(&frame);
  // 7 x 5 luma is 35 bytes and each chroma plane is 4 x 3, so the packed size is 59. The 8 extra
  // bytes are a guard that must keep 0xEE.
  const unsigned packed = vexo::nyx::IVideoFrame::SizeOf(7, 5);
  std::vector<uint8_t> buffer(packed + 8, 0xEE);
  EXPECT_EQ(0u, frame.CopyToBuffer(buffer.data(), packed - 1));
  EXPECT_EQ(0xEE, buffer[0]);  // Nothing written into a short buffer.
  EXPECT_EQ(packed, frame.CopyToBuffer(buffer.data(), packed));
  EXPECT_EQ(frame.GetYPlane()[6], buffer[6]);
  // Row 1 follows directly after the 7 samples of row 0, so any padding in the frame's pitch is
  // left out of the buffer.
  EXPECT_EQ(frame.GetYPlane()[frame.GetYPitch()], buffer[7]);  // Row 1.
  EXPECT_EQ(frame.GetUPlane()[0], buffer[7 * 5]);
  EXPECT_EQ(frame.GetVPlane()[0], buffer[7 * 5 + 4 * 3]);
  EXPECT_EQ(0xEE, buffer[packed]);  // Not a byte beyond.
}

// Null and foreign targets must be ignored without a crash; a target of our own class must receive
// the pixels.
TEST(VideoFrameImpTest, TargetsMustBeOurFrames) {
  VideoFrameImp frame(8, 6, 0, 0);
  PaintRamp(&frame);
  frame.CopyToFrame(nullptr);
  frame.StretchToFrame(nullptr, true, false);
  testing::ForeignFrame foreign(8, 6);
  frame.CopyToFrame(&foreign);
  frame.StretchToFrame(&foreign, false, false);
  EXPECT_EQ(16, foreign.GetYPlane()[9]);  // Left black.
  VideoFrameImp target(8, 6, 0, 0);
  frame.CopyToFrame(&target);
  EXPECT_EQ(frame.GetYPlane()[9], target.GetYPlane()[9]);
}

TEST(VideoFrameImpTest, ValidateChecksSizesAndSample) {
  // 16 x 16 in I420 takes 256 + 64 + 64 = 384 bytes, so one byte less must fail. The last case
  // shows that an excessive size is refused as well, though it exceeds what is needed.
  uint8_t sample[16 * 16 * 3 / 2] = {};
  const unsigned i420 = 0x30323449;  // 'I420'
  const struct {
    int w, h;
    const uint8_t* sample;
    unsigned size;
    bool ok;
  } cases[] = {
      {16, 16, sample, sizeof(sample), true},
      {16, -16, sample, sizeof(sample), true},  // Bottom-up.
      {0, 16, sample, sizeof(sample), false},
      {16385, 1, sample, sizeof(sample), false},
      {16, 16, nullptr, sizeof(sample), false},
      {16, 16, sample, sizeof(sample) - 1, false},
      {16, 16, sample, 1000000001u, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.ok, vexo::nyx::IVideoFrame::Validate(i420, c.w, c.h, c.sample,
                                                     c.size))
        << c.w << "x" << c.h << " " << c.size;
  }
}

TEST(VideoFrameImpTest, BlackFrameIsOneProcessWideFrame) {
  const vexo::nyx::IVideoFrame* black = GetBlackFrame();
  ASSERT_NE(nullptr, black);
  EXPECT_EQ(black, GetBlackFrame());
  EXPECT_EQ(160u, black->GetWidth());
  EXPECT_EQ(120u, black->GetHeight());
  // Column 159 of row 119 is the last visible sample, so the black fill is checked at the far
  // corner.
  EXPECT_EQ(16, black->GetYPlane()[159 + 119 * black->GetYPitch()]);
  EXPECT_EQ(128, black->GetVPlane()[0]);
}

}  // namespace
}  // namespace rtcimp
