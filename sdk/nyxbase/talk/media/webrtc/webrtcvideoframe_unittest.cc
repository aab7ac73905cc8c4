// The frame interface's copies and stretches, and the WebRTC frame's
// conversion, rotation and sharing, on small synthetic images whose every
// byte tells where it came from.

#include "talk/media/webrtc/webrtcvideoframe.h"

#include <string.h>

#include <memory>
#include <limits>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/videocommon.h"
#include "webrtc/base/stream.h"
#include "webrtc/base/testing/log_capture.h"

namespace cricket {
namespace {

// A packed I420 image whose luma is (row * 7 + column * 3) and whose
// chroma planes carry 100 + row + column and 200 - row - column.
std::vector<uint8_t> MakeI420(int w, int h) {
  // Must round up like the conversion does; a 5x3 image gets chroma planes of 3x2 and 15 + 12 = 27
  // bytes in all.
  const int cw = (w + 1) / 2, ch = (h + 1) / 2;
  std::vector<uint8_t> data(w * h + 2 * cw * ch);
  // Values wrap at 256 in the larger images, so expectations cast to uint8_t too: row 60 holds
  // 420, stored as 164.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c)
      data[r * w + c] = static_cast<uint8_t>(r * 7 + c * 3);
  for (int r = 0; r < ch; ++r) {
    for (int c = 0; c < cw; ++c) {
      data[w * h + r * cw + c] = static_cast<uint8_t>(100 + r + c);
      data[w * h + cw * ch + r * cw + c] = static_cast<uint8_t>(200 - r - c);
    }
  }
  return data;
}

// A dw or dh of 0 stands for the whole sample, so a zero display size cannot be tested through
// this helper. Every frame gets elapsed time 10 and time stamp 20, which later tests look for in
// copies. Null means Reset refused the sample.
std::unique_ptr<WebRtcVideoFrame> FrameFrom(std::vector<uint8_t>* data,
                                            int w,
                                            int h,
                                            int dw = 0,
                                            int dh = 0,
                                            int rotation = 0,
                                            bool apply = true) {
  std::unique_ptr<WebRtcVideoFrame> frame(new WebRtcVideoFrame);
  if (!frame->Reset(FOURCC_I420, w, h, dw ? dw : w, dh ? dh : (h < 0 ? -h : h),
                    data->data(), data->size(), 1, 1, 10, 20,
                    static_cast<webrtc::VideoRotation>(rotation), apply)) {
    return nullptr;
  }
  return frame;
}

// Steps by pitch, because a row in the buffer may be longer than the picture is wide.
uint8_t Y(const VideoFrame& f, int r, int c) {
  return f.GetYPlane()[r * f.GetYPitch() + c];
}
uint8_t U(const VideoFrame& f, int r, int c) {
  return f.GetUPlane()[r * f.GetUPitch() + c];
}

// The getters must answer without a buffer, since callers may ask an empty frame for its size.
TEST(WebRtcVideoFrameTest, EmptyFrameHasNothing) {
  WebRtcVideoFrame frame;
  EXPECT_EQ(0u, frame.GetWidth());
  EXPECT_EQ(nullptr, frame.GetYPlane());
  EXPECT_EQ(0u, frame.GetPixelWidth());
  EXPECT_EQ(webrtc::kVideoRotation_0, frame.GetVideoRotation());
  EXPECT_EQ(0, frame.GetYPitch());
}

TEST(WebRtcVideoFrameTest, ResetCropsCentreWithEvenOffsets) {
  // 640x480 shown as 640x360: 60 rows off the top.
  std::vector<uint8_t> big = MakeI420(640, 480);
  std::unique_ptr<WebRtcVideoFrame> frame = FrameFrom(&big, 640, 480, 640, 360);
  ASSERT_TRUE(frame);
  EXPECT_EQ(640u, frame->GetWidth());
  EXPECT_EQ(360u, frame->GetHeight());
  // Row 60 of the sample is now the top row.
  EXPECT_EQ(static_cast<uint8_t>(60 * 7), Y(*frame, 0, 0));
  // Chroma has half the rows, so 60 luma rows off the top are 30 chroma rows.
  EXPECT_EQ(static_cast<uint8_t>(100 + 30), U(*frame, 0, 0));
  // 20x12 shown as 14x6: offsets (3, 3) become (2, 2).
  std::vector<uint8_t> small = MakeI420(20, 12);
  frame = FrameFrom(&small, 20, 12, 14, 6);
  ASSERT_TRUE(frame);
  // Offset (2, 2) gives 14 + 6 = 20; an unrounded (3, 3) would give 30.
  EXPECT_EQ(static_cast<uint8_t>(2 * 7 + 2 * 3), Y(*frame, 0, 0));
  // The same offset in chroma is (1, 1), hence 102. With odd offsets luma and chroma would no
  // longer start at the same place.
  EXPECT_EQ(static_cast<uint8_t>(100 + 1 + 1), U(*frame, 0, 0));
}

TEST(WebRtcVideoFrameTest, ResetOddSizeAndBottomUp) {
  std::vector<uint8_t> odd = MakeI420(5, 3);
  std::unique_ptr<WebRtcVideoFrame> frame = FrameFrom(&odd, 5, 3);
  ASSERT_TRUE(frame);
  EXPECT_EQ(3u, frame->GetChromaWidth());
  EXPECT_EQ(2u, frame->GetChromaHeight());
  // 15 luma bytes and two 3x2 chroma planes, 27 in all, so the comparison covers the last odd row
  // and column of each plane.
  std::vector<uint8_t> out(5 * 3 + 2 * 3 * 2);
  EXPECT_EQ(out.size(), frame->CopyToBuffer(out.data(), out.size()));
  EXPECT_EQ(odd, out);

  // A negative height is a bottom-up image: the rows come out reversed.
  std::vector<uint8_t> image = MakeI420(4, 4);
  frame = FrameFrom(&image, 4, -4);
  ASSERT_TRUE(frame);
  EXPECT_EQ(4u, frame->GetHeight());
  EXPECT_EQ(static_cast<uint8_t>(3 * 7), Y(*frame, 0, 0));
  EXPECT_EQ(static_cast<uint8_t>(0), Y(*frame, 3, 0));
  // Chroma is reversed as well: the top row comes from chroma row 1, whose first U value is 100 +
  // 1.
  EXPECT_EQ(static_cast<uint8_t>(101), U(*frame, 0, 0));
}

// Each case must be stopped at its own stage, and the expected log tells which one: Validate, the
// display size, the exact byte count or libyuv itself.
TEST(WebRtcVideoFrameTest, ResetRefusesBadSamples) {
  rtc::LogCapture capture(rtc::LS_ERROR);
  std::vector<uint8_t> data = MakeI420(3, 3);  // 17 bytes.
  WebRtcVideoFrame frame;
  // The last three cases get past the byte count and fail in libyuv: H264 has no fixed size, BGGR
  // at 3x3 needs 9 bytes and I411 at 4x2 needs 12, all within the 17 given.
  struct Case {
    uint32_t fourcc;
    int w, h, dw, dh;
    size_t size;
    const char* log;
  } cases[] = {
      // Validate's 15 bytes are not enough for a 3x3 I420 image.
      {FOURCC_I420, 3, 3, 3, 3, 15, "Sample too small for I420 3x3: 15 < 17"},
      {FOURCC_I420, 3, 3, 3, 3, 14, "Size field is too small."},
      {FOURCC_I420, 3, 3, 4, 3, 17, "Invalid display size: 4x3 of 3x3"},
      {FOURCC_I420, 3, 3, 0, 3, 17, "Invalid display size"},
      {FOURCC_I420, 0, 3, 0, 3, 17, "Invalid dimensions: 0x3"},
      {FOURCC_H264, 2, 2, 2, 2, 17, "Error parsing format: H264"},
      // Debian's libyuv converts no Bayer and no 4:1:1 input.
      {FOURCC_BGGR, 3, 3, 3, 3, 17, "Error parsing format: BGGR"},
      {FOURCC_I411, 4, 2, 4, 2, 17, "Error parsing format: I411"},
  };
  for (const Case& c : cases) {
    // Without clearing, a message left by an earlier case could satisfy a later one.
    capture.Clear();
    EXPECT_FALSE(frame.Reset(c.fourcc, c.w, c.h, c.dw, c.dh, data.data(),
                             c.size, 1, 1, 0, 0, webrtc::kVideoRotation_0,
                             true))
        << c.log;
    EXPECT_TRUE(capture.Contains(c.log)) << capture.Text();
  }
}

// Takes both ways to an upright picture, turning during the conversion and turning afterwards on
// request, and expects the same luma from each.
TEST(WebRtcVideoFrameTest, RotationAppliedOrKept) {
  std::vector<uint8_t> data = MakeI420(8, 4);
  std::unique_ptr<WebRtcVideoFrame> applied = FrameFrom(&data, 8, 4, 8, 4, 90);
  ASSERT_TRUE(applied);
  EXPECT_EQ(4u, applied->GetWidth());
  EXPECT_EQ(8u, applied->GetHeight());
  EXPECT_EQ(webrtc::kVideoRotation_0, applied->GetVideoRotation());
  // Turned clockwise: the old bottom-left corner is the new top-left.
  EXPECT_EQ(static_cast<uint8_t>(3 * 7), Y(*applied, 0, 0));

  // With apply false the samples stay 8x4 and only the tag says 90.
  std::unique_ptr<WebRtcVideoFrame> kept =
      FrameFrom(&data, 8, 4, 8, 4, 90, false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(8u, kept->GetWidth());
  EXPECT_EQ(webrtc::kVideoRotation_90, kept->GetVideoRotation());
  EXPECT_EQ(90, kept->GetRotation());
  const VideoFrame* upright = kept->GetCopyWithRotationApplied();
  ASSERT_TRUE(upright);
  // The second call must return the kept frame, not turn the picture again.
  EXPECT_EQ(upright, kept->GetCopyWithRotationApplied());
  EXPECT_EQ(4u, upright->GetWidth());
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(Y(*applied, r, c), Y(*upright, r, c));
  // An already upright frame is its own upright copy, so no second frame is made.
  EXPECT_EQ(applied.get(), applied->GetCopyWithRotationApplied());
}

TEST(WebRtcVideoFrameTest, CopiesShareTheBufferUntilMadeExclusive) {
  std::vector<uint8_t> data = MakeI420(4, 4);
  std::unique_ptr<WebRtcVideoFrame> frame = FrameFrom(&data, 4, 4);
  EXPECT_TRUE(frame->IsExclusive());
  // Nobody else holds the buffer, so this succeeds without copying.
  EXPECT_TRUE(frame->MakeExclusive());
  const uint8_t* before = frame->GetYPlane();
  EXPECT_EQ(before, frame->GetYPlane());
  // The copy shares the plane pointer but has its own times, taken from the source.
  std::unique_ptr<VideoFrame> copy(frame->Copy());
  EXPECT_EQ(before, copy->GetYPlane());
  EXPECT_EQ(10, copy->GetElapsedTime());
  EXPECT_EQ(20, copy->GetTimeStamp());
  EXPECT_FALSE(frame->IsExclusive());
  EXPECT_TRUE(frame->MakeExclusive());
  // A new plane pointer shows that the frame moved to its own buffer, while the copy keeps the old
  // one. The same pixel in both then proves that the contents came along.
  EXPECT_NE(before, frame->GetYPlane());
  EXPECT_EQ(Y(*copy, 3, 3), Y(*frame, 3, 3));
  EXPECT_TRUE(frame->IsExclusive());
}

// The padded layout takes 672 * 480 + 2 * 336 * 240 = 483840 bytes and the packed one 640 * 480 *
// 3 / 2 = 460800. Which one is written depends on the room given.
TEST(VideoFrameTest, CopyToBufferBothBranches) {
  // 640x480 with pitches 672, 336, 336.
  rtc::scoped_refptr<webrtc::VideoFrameBuffer> buffer(
      new rtc::RefCountedObject<webrtc::I420Buffer>(640, 480, 672, 336, 336));
  WebRtcVideoFrame frame(buffer, 0, 0, webrtc::kVideoRotation_0);
  // Fills whole pitches, padding included, so the last byte of the padded copy is also 3.
  memset(frame.GetYPlane(), 1, 672 * 480);
  memset(frame.GetUPlane(), 2, 336 * 240);
  memset(frame.GetVPlane(), 3, 336 * 240);
  // The 16 extra bytes act as a guard: any that lose 0xEE show a write beyond the stated size.
  std::vector<uint8_t> out(483840 + 16, 0xEE);
  EXPECT_EQ(483840u, frame.CopyToBuffer(out.data(), 483840));
  EXPECT_EQ(3, out[483839]);
  EXPECT_EQ(0xEE, out[483840]);
  std::fill(out.begin(), out.end(), 0xEE);
  // A buffer between the two sizes gets the packed image and its size.
  EXPECT_EQ(460800u, frame.CopyToBuffer(out.data(), 470000));
  // Packed luma ends at 640 * 480 = 307200, so the value must change from 1 to 2 exactly there.
  EXPECT_EQ(1, out[307199]);
  EXPECT_EQ(2, out[307200]);
  EXPECT_EQ(3, out[460799]);
  EXPECT_EQ(0xEE, out[460800]);
  EXPECT_EQ(460800u, frame.CopyToBuffer(out.data(), 460800));
  std::fill(out.begin(), out.end(), 0xEE);
  // One byte short of the packed size: the result is 0 and the buffer stays untouched.
  EXPECT_EQ(0u, frame.CopyToBuffer(out.data(), 460799));
  EXPECT_EQ(0xEE, out[0]);
}

TEST(VideoFrameTest, CopyPlanesToPositionClips) {
  WebRtcVideoFrame target;
  ASSERT_TRUE(target.InitToBlack(640, 480, 1, 1, 0, 0));
  std::vector<uint8_t> data = MakeI420(320, 240);
  std::unique_ptr<WebRtcVideoFrame> source = FrameFrom(&data, 320, 240);
  source->CopyToFrameAt(&target, 400, 300);
  // InitToBlack sets luma to 16, so 16 means that the copy did not reach this pixel. This one lies
  // just above the pasted picture and the next just left of it.
  EXPECT_EQ(16, Y(target, 299, 639));
  EXPECT_EQ(16, Y(target, 300, 399));
  EXPECT_EQ(Y(*source, 0, 0), Y(target, 300, 400));
  // Only 240x180 fits: the corner pixel is source (179, 239).
  EXPECT_EQ(Y(*source, 179, 239), Y(target, 479, 639));
  // Chroma positions are halved: the paste starts at column 200 and row 150, so target (239, 319)
  // is source (89, 119).
  EXPECT_EQ(U(*source, 89, 119), U(target, 239, 319));

  // A negative position clips the source instead.
  WebRtcVideoFrame other;
  ASSERT_TRUE(other.InitToBlack(100, 100, 1, 1, 0, 0));
  source->CopyToFrameAt(&other, -10, -20);
  // Ten columns and twenty rows fall outside the target, so its first pixel is source row 20,
  // column 10.
  EXPECT_EQ(Y(*source, 20, 10), Y(other, 0, 0));
  EXPECT_EQ(Y(*source, 119, 109), Y(other, 99, 99));

  // A rectangle copy takes the given size from the source's corner.
  WebRtcVideoFrame rect;
  ASSERT_TRUE(rect.InitToBlack(100, 100, 1, 1, 0, 0));
  source->CopyRectToFrameAt(&rect, 10, 10, 20, 20);
  // Twenty rows and columns from (10, 10) end at 29, so (30, 30) must still be black.
  EXPECT_EQ(Y(*source, 19, 19), Y(rect, 29, 29));
  EXPECT_EQ(16, Y(rect, 30, 30));

  // Missing pointers are reported in the log and the calls return; reaching the checks below shows
  // that nothing was dereferenced.
  rtc::LogCapture capture(rtc::LS_ERROR);
  source->CopyToFrameAt(nullptr, 0, 0);
  target.CopyPlanesToPosition(nullptr, nullptr, nullptr, 0, 0, 0, 4, 4, 0, 0);
  EXPECT_TRUE(capture.Contains("NULL dst pointer."));
  EXPECT_TRUE(capture.Contains("NULL plane pointer."));
}

TEST(VideoFrameTest, CopyBufferToPositionLayouts) {
  WebRtcVideoFrame target;
  ASSERT_TRUE(target.InitToBlack(16, 16, 1, 1, 0, 0));
  // 8x4 at stride 10: luma 40, U at 40, V 10 bytes later, chroma stride 5.
  std::vector<uint8_t> strided(60, 0);
  // Numbers the visible pixels from 1 and leaves the two padding bytes of each row at 0, so a
  // wrong stride gives wrong values.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 8; ++c)
      strided[r * 10 + c] = static_cast<uint8_t>(r * 10 + c + 1);
  strided[40] = 77;
  strided[50] = 88;
  // Needs 4 * 10 luma bytes and two chroma planes of 2 rows by 5, which is 40 + 10 + 10 = 60, all
  // of the buffer.
  EXPECT_EQ(60u, target.CopyBufferToPosition(strided.data(), 60, 8, 4, 10, 2, 2));
  EXPECT_EQ(1, Y(target, 2, 2));
  // Target (5, 9) is source (3, 7): 3 * 10 + 7 + 1 = 38.
  EXPECT_EQ(38, Y(target, 5, 9));
  // The luma position (2, 2) becomes (1, 1) in chroma, where the first U and V bytes must land.
  EXPECT_EQ(77, U(target, 1, 1));
  EXPECT_EQ(88, target.GetVPlane()[1 * target.GetVPitch() + 1]);
  // Too small for the stride but enough for packed 8x4 (32 + 16).
  EXPECT_EQ(48u, target.CopyBufferToPosition(strided.data(), 48, 8, 4, 10, 0, 0));
  // One byte below the packed 48 neither layout fits, and 0 says that nothing was copied.
  EXPECT_EQ(0u, target.CopyBufferToPosition(strided.data(), 47, 8, 4, 10, 0, 0));
  // An odd width whose layout would read past the buffer is refused.
  EXPECT_EQ(0u, target.CopyBufferToPosition(strided.data(), 13, 3, 3, 3, 0, 0));
}

// The source is twice as wide as the square target, so keeping its shape either leaves bars or
// loses the sides. The hard edge at column 32 shows which columns were used.
TEST(VideoFrameTest, StretchCropsAndLetterboxes) {
  // A 64x32 source: left half luma 50, right half luma 150.
  WebRtcVideoFrame wide;
  ASSERT_TRUE(wide.InitToBlack(64, 32, 1, 1, 5, 6));
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 64; ++c)
      wide.GetYPlane()[r * wide.GetYPitch() + c] = c < 32 ? 50 : 150;

  // Letterboxed into 32x32: rows 8..23 carry the picture, the rest stays.
  WebRtcVideoFrame square;
  ASSERT_TRUE(square.InitToBlack(32, 32, 1, 1, 0, 0));
  // Scaling 64 columns to 32 also halves the 32 rows to 16, which leaves 8 black rows above and 8
  // below.
  square.StretchFromPlanes(wide.GetYPlane(), wide.GetUPlane(),
                           wide.GetVPlane(), wide.GetYPitch(), wide.GetUPitch(),
                           wide.GetVPitch(), 64, 32, false, false);
  EXPECT_EQ(16, Y(square, 7, 0));
  EXPECT_EQ(50, Y(square, 8, 0));
  EXPECT_EQ(150, Y(square, 23, 31));
  EXPECT_EQ(16, Y(square, 24, 31));

  // Cropped into 32x32: the middle 32 columns fill it.
  ASSERT_TRUE(square.InitToBlack(32, 32, 1, 1, 0, 0));
  // Columns 16 to 47 are taken at their own size, so the edge between source columns 31 and 32
  // falls between target columns 15 and 16.
  square.StretchFromPlanes(wide.GetYPlane(), wide.GetUPlane(),
                           wide.GetVPlane(), wide.GetYPitch(), wide.GetUPitch(),
                           wide.GetVPitch(), 64, 32, false, true);
  EXPECT_EQ(50, Y(square, 0, 0));
  EXPECT_EQ(150, Y(square, 31, 31));
  EXPECT_EQ(50, Y(square, 0, 15));
  EXPECT_EQ(150, Y(square, 0, 16));

  // A tall source is pillarboxed: columns 8..23 carry it.
  WebRtcVideoFrame tall;
  ASSERT_TRUE(tall.InitToBlack(32, 64, 1, 1, 0, 0));
  memset(tall.GetYPlane(), 90, tall.GetYPitch() * 64);
  ASSERT_TRUE(square.InitToBlack(32, 32, 1, 1, 0, 0));
  // Now the height decides: 64 rows become 32 and 32 columns become 16, with 8 black columns on
  // each side.
  square.StretchFromPlanes(tall.GetYPlane(), tall.GetUPlane(),
                           tall.GetVPlane(), tall.GetYPitch(), tall.GetUPitch(),
                           tall.GetVPitch(), 32, 64, false, false);
  EXPECT_EQ(16, Y(square, 0, 7));
  EXPECT_EQ(90, Y(square, 0, 8));
  EXPECT_EQ(90, Y(square, 31, 23));
  EXPECT_EQ(16, Y(square, 31, 24));

  // Stretch makes a new frame with the source's times.
  std::unique_ptr<VideoFrame> small(wide.Stretch(16, 16, false, true));
  ASSERT_TRUE(small);
  EXPECT_EQ(16u, small->GetWidth());
  EXPECT_EQ(5, small->GetElapsedTime());
  EXPECT_EQ(50, Y(*small, 0, 0));
  EXPECT_EQ(150, Y(*small, 15, 15));
  // Without crop the whole source is squeezed in.
  small.reset(wide.Stretch(16, 16, false, false));
  EXPECT_EQ(50, Y(*small, 0, 0));
  EXPECT_EQ(150, Y(*small, 0, 15));

  // A rectangle beyond the frame makes the target black.
  WebRtcVideoFrame target;
  ASSERT_TRUE(target.InitToBlack(8, 8, 1, 1, 0, 0));
  // Marks the first row so that a target left untouched could not be mistaken for a black one.
  memset(target.GetYPlane(), 99, 8);
  wide.StretchRectToFrame(64, 0, 10, 10, &target, false, false);
  EXPECT_EQ(16, Y(target, 0, 0));
  // This rectangle is exactly the right half, so its first pixel is 150 and not 50.
  wide.StretchRectToFrame(32, 0, 32, 32, &target, false, false);
  EXPECT_EQ(150, Y(target, 0, 0));
}

// Position-coded samples show where reading starts, which a plain area could not.
TEST(VideoFrameTest, StretchRectStartsAtTheRectangle) {
  // MakeI420: luma r * 7 + c * 3, U 100 + r + c.
  std::vector<uint8_t> data = MakeI420(16, 16);
  std::unique_ptr<WebRtcVideoFrame> source = FrameFrom(&data, 16, 16);
  WebRtcVideoFrame target;
  ASSERT_TRUE(target.InitToBlack(8, 8, 1, 1, 0, 0));
  // An odd row: luma from row 3, chroma from the chroma row covering it;
  // an odd column starts at the even one before it.
  source->StretchRectToFrame(5, 3, 8, 8, &target, false, false);
  // Column 5 is moved back to 4 while row 3 is kept: 21 + 12 = 33.
  EXPECT_EQ(static_cast<uint8_t>(3 * 7 + 4 * 3), Y(target, 0, 0));
  // Luma row 3 lies in chroma row 1 and column 4 in chroma column 2, hence 103.
  EXPECT_EQ(static_cast<uint8_t>(100 + 1 + 2), U(target, 0, 0));
  // The last of the 4x4 chroma samples is three further each way, row 4 and column 5, hence 109.
  EXPECT_EQ(static_cast<uint8_t>(100 + 4 + 5), U(target, 3, 3));
}

TEST(VideoFrameTest, CopyToFrameTakesPixelsTimesAndRotation) {
  std::vector<uint8_t> data = MakeI420(8, 8);
  std::unique_ptr<WebRtcVideoFrame> source = FrameFrom(&data, 8, 8);
  // Tagged after the conversion, so the pixels are unturned and only the tag has to travel to the
  // target.
  source->SetRotation(webrtc::kVideoRotation_180);
  WebRtcVideoFrame target;
  ASSERT_TRUE(target.InitToBlack(8, 8, 1, 1, 0, 0));
  source->CopyToFrame(&target);
  EXPECT_EQ(Y(*source, 7, 7), Y(target, 7, 7));
  EXPECT_EQ(10, target.GetElapsedTime());
  EXPECT_EQ(20, target.GetTimeStamp());
  EXPECT_EQ(webrtc::kVideoRotation_180, target.GetVideoRotation());
  // A target of another size is left alone rather than overrun.
  WebRtcVideoFrame small;
  ASSERT_TRUE(small.InitToBlack(4, 4, 1, 1, 0, 0));
  source->CopyToFrame(&small);
  EXPECT_EQ(16, Y(small, 3, 3));
  // The source's time is 10, so 0 here shows that the times were left alone along with the pixels.
  EXPECT_EQ(0, small.GetElapsedTime());
}

TEST(VideoFrameTest, ValidateSizes) {
  // Only 8 bytes exist although the cases claim far more. Validate must judge by the claimed size
  // and may look at no more than the first few bytes.
  std::vector<uint8_t> sample(8, 1);
  // The expected size is width times height times bits per pixel over 8: 640 * 480 * 12 / 8 =
  // 460800 for I420 and 614400 for YUY2 at 16 bits. The lowest int as a height must be refused
  // because it has no positive counterpart.
  struct Case {
    uint32_t fourcc;
    int w, h;
    size_t size;
    bool valid;
    const char* log;
  } cases[] = {
      {FOURCC_I420, 640, 480, 460800, true, nullptr},
      {FOURCC_I420, 640, 480, 460799, false, "Size field is too small."},
      {FOURCC_I420, 640, 480, 1000000001, false, "Size field is invalid."},
      {FOURCC_I420, 640, -480, 460800, true, nullptr},
      {FOURCC_MJPG, 640, 480, 600, true, nullptr},
      {FOURCC_MJPG, 640, 480, 599, false, "Size field is too small."},
      {FOURCC_YUY2, 640, 480, 614400, true, nullptr},
      {FOURCC_ARGB, 2, 2, 15, false, "expected: 16 sample[0..3]: 1, 1, 1, 1"},
      {FOURCC_I420, 16385, 2, 1 << 20, false, "Invalid dimensions: 16385x2"},
      {FOURCC_I420, 2, 0, 6, false, "Invalid dimensions: 2x0"},
      {FOURCC_I420, 2, std::numeric_limits<int>::min(), 6, false,
       "Invalid dimensions: 2x-2147483648"},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so messages of earlier cases cannot match.
    rtc::LogCapture capture(rtc::LS_WARNING);
    EXPECT_EQ(c.valid,
              VideoFrame::Validate(c.fourcc, c.w, c.h, sample.data(), c.size))
        << c.w << "x" << c.h << " " << c.size;
    if (c.log) {
      EXPECT_TRUE(capture.Contains(c.log)) << capture.Text();
    }
  }
  rtc::LogCapture capture(rtc::LS_ERROR);
  // The claimed size of 24 is right for 4x4 I420 (16 * 12 / 8), so only the null pointer can be
  // the cause of the refusal.
  EXPECT_FALSE(VideoFrame::Validate(FOURCC_I420, 4, 4, nullptr, 24));
  EXPECT_TRUE(capture.Contains(
      "NULL sample pointer. format: I420 bpp: 12 size: 4x4 expected: 24 24"));
}

// 921601 is one byte more than twice the 460800 a 640x480 I420 picture needs. Such a sample is
// still valid; it is counted, and the warning is thinned out.
TEST(VideoFrameTest, OversizedSamplesWarnOncePerHundred) {
  std::vector<uint8_t> sample(4, 0);
  rtc::LogCapture capture(rtc::LS_WARNING);
  // The count belongs to the class and may already have grown in other tests, so only the
  // difference is compared. Any 200 calls in a row give two warnings, wherever the count started.
  const int32_t before = VideoFrame::oversize_count();
  for (int i = 0; i < 200; ++i)
    EXPECT_TRUE(VideoFrame::Validate(FOURCC_I420, 640, 480, sample.data(), 921601));
  EXPECT_EQ(before + 200, VideoFrame::oversize_count());
  EXPECT_EQ(2u, capture.Count("Size field is too large."));
  EXPECT_TRUE(capture.Contains(" bytes: 921601 expected: 921600"));
}

// A stream that records writes and fails the one it is told to.
class RecordingStream : public rtc::StreamInterface {
 public:
  // The index counts writes from 0, so -1 never matches and the stream accepts everything.
  explicit RecordingStream(int fail_at) : fail_at_(fail_at) {}
  rtc::StreamState GetState() const override { return rtc::SS_OPEN; }
  rtc::StreamResult Read(void*, size_t, size_t*, int*) override {
    return rtc::SR_EOS;
  }
  rtc::StreamResult Write(const void* data,
                          size_t len,
                          size_t* written,
                          int* error) override {
    // The counter advances before the failure returns, so writes_ includes the failed write and
    // shows whether the caller went on after it.
    if (writes_++ == fail_at_) {
      if (error)
        *error = 5;
      return rtc::SR_ERROR;
    }
    bytes_.insert(bytes_.end(), static_cast<const uint8_t*>(data),
                  static_cast<const uint8_t*>(data) + len);
    if (written)
      *written = len;
    return rtc::SR_SUCCESS;
  }
  void Close() override {}

  int writes_ = 0;
  int fail_at_;
  std::vector<uint8_t> bytes_;
};

// A 5x3 frame is written row by row without padding, so the stream must end up with the same bytes
// as the packed sample.
TEST(VideoFrameTest, WriteRowsThenStopsAtFirstFailure) {
  std::vector<uint8_t> data = MakeI420(5, 3);
  std::unique_ptr<WebRtcVideoFrame> frame = FrameFrom(&data, 5, 3);
  RecordingStream all(-1);
  int error = 0;
  EXPECT_EQ(rtc::SR_SUCCESS, frame->Write(&all, &error));
  // Three luma rows, then two rows each of U and V.
  EXPECT_EQ(3 + 2 + 2, all.writes_);
  EXPECT_EQ(data, all.bytes_);
  // Write 4 is the second U row. Five writes in total then prove that neither the rest of U nor V
  // was tried.
  RecordingStream failing(4);
  EXPECT_EQ(rtc::SR_ERROR, frame->Write(&failing, &error));
  EXPECT_EQ(5, error);
  EXPECT_EQ(5, failing.writes_);
  WebRtcVideoFrame empty;
  // An empty frame has no rows, which counts as success and not as an error.
  EXPECT_EQ(rtc::SR_SUCCESS, empty.Write(&all, &error));
}

// The return value is the number of bytes the picture needs, not proof that they were written. A
// caller must compare it with the size of its buffer.
TEST(VideoFrameTest, ConvertToRgbAndBlack) {
  WebRtcVideoFrame frame;
  ASSERT_TRUE(frame.InitToBlack(4, 2, 1, 1, 0, 0));
  // 4 bytes by 4 columns by 2 rows make 32, followed by 4 guard bytes.
  std::vector<uint8_t> rgb(4 * 4 * 2 + 4, 0xEE);
  rtc::LogCapture capture(rtc::LS_WARNING);
  // With 31 bytes the answer is still 32, but the first byte keeps its 0xEE because nothing was
  // converted.
  EXPECT_EQ(32u, frame.ConvertToRgbBuffer(FOURCC_ARGB, rgb.data(), 31, 16));
  EXPECT_TRUE(capture.Contains("RGB buffer is not large enough"));
  EXPECT_EQ(0xEE, rgb[0]);
  EXPECT_EQ(32u, frame.ConvertToRgbBuffer(FOURCC_ARGB, rgb.data(), 32, 16));
  EXPECT_EQ(0, rgb[0]);     // Black: B.
  EXPECT_EQ(255, rgb[3]);   // Opaque.
  EXPECT_EQ(0xEE, rgb[32]);
  // A negative stride writes bottom-up, inside the buffer.
  EXPECT_EQ(32u, frame.ConvertToRgbBuffer(FOURCC_ARGB, rgb.data(), 32, -16));
  EXPECT_EQ(0xEE, rgb[32]);
  // A stride shorter than a row is too small a buffer.
  EXPECT_EQ(16u, frame.ConvertToRgbBuffer(FOURCC_ARGB, rgb.data(), 32, 8));
  // No size can be given for a target that is not an RGB format, so the result is 0.
  EXPECT_EQ(0u, frame.ConvertToRgbBuffer(FOURCC_H264, rgb.data(), 32, 16));
  EXPECT_TRUE(capture.Contains("RGB type not supported: "));
}

}  // namespace
}  // namespace cricket
