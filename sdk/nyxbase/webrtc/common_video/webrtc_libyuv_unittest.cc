/*
 * Tests the size and format tables and the conversions of webrtc_libyuv on small pictures whose
 * results can be worked out by hand or measured by PSNR. Generated pictures serve the round trips,
 * while counting byte patterns show exactly which source pixel landed where. Buffers and frames
 * are often prefilled with a marker such as 0xEE or 0x11, so a refused call can be shown to have
 * written nothing. Odd sizes and padded strides appear where rounding matters.
 */
#include "webrtc/common_video/webrtc_libyuv.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/testing/frame_quality.h"

namespace webrtc {
namespace {

// FourCC codes as little-endian words of their four letters.
constexpr uint32_t Fcc(char a, char b, char c, char d) {
  // The cast through uint8_t stops a negative char from spreading its sign into the higher bytes.
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
         static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

TEST(WebRtcLibyuvTest, SizeAndFourCcOfEveryType) {
  // The all-ones code is what -1 becomes as uint32_t, the answer for types without a format code.
  const uint32_t kAny = 0xFFFFFFFFu;
  struct Case {
    VideoType type;
    size_t size_5x3;  // w*h = 15; half sizes 3 and 2
    uint32_t fourcc;
  } cases[] = {
      {kUnknown, 0, kAny},
      {kI420, 27, Fcc('I', '4', '2', '0')},
      {kIYUV, 27, Fcc('Y', 'V', '1', '2')},
      {kRGB24, 45, Fcc('2', '4', 'B', 'G')},
      {kABGR, 0, Fcc('A', 'B', 'G', 'R')},
      {kARGB, 60, Fcc('A', 'R', 'G', 'B')},
      {kARGB4444, 30, Fcc('R', '4', '4', '4')},
      {kRGB565, 30, Fcc('R', 'G', 'B', 'P')},
      {kARGB1555, 30, Fcc('R', 'G', 'B', 'O')},
      {kYUY2, 30, Fcc('Y', 'U', 'Y', '2')},
      {kYV12, 27, Fcc('Y', 'V', '1', '2')},
      {kUYVY, 30, Fcc('U', 'Y', 'V', 'Y')},
      {kMJPG, 0, Fcc('M', 'J', 'P', 'G')},
      {kNV21, 27, Fcc('N', 'V', '2', '1')},
      {kNV12, 27, Fcc('N', 'V', '1', '2')},
      {kBGRA, 60, Fcc('B', 'G', 'R', 'A')},
      {static_cast<VideoType>(16), 0, kAny},
  };
  // A size of 0 and a missing code are separate matters: MJPG and ABGR have no size here but do
  // have a code. The value 16 is the first one past the enum.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.size_5x3, CalcBufferSize(c.type, 5, 3));
    EXPECT_EQ(c.fourcc, static_cast<uint32_t>(ConvertVideoType(c.type)));
  }
  // An even-sized picture needs no rounding, so the usual one and a half bytes per pixel hold:
  // 460800.
  EXPECT_EQ(640u * 480 * 3 / 2, CalcBufferSize(kI420, 640, 480));
}

TEST(WebRtcLibyuvTest, RawTypesMapToCommonTypes) {
  const VideoType expected[] = {kI420, kYV12,  kYUY2,   kUYVY,     kIYUV,
                                kARGB, kRGB24, kRGB565, kARGB4444, kARGB1555,
                                kMJPG, kNV12,  kNV21,   kBGRA};
  // The array is indexed by the raw value, so it depends on the capture formats running from 0 to
  // 13 without a gap.
  for (int raw = 0; raw < 14; ++raw)
    EXPECT_EQ(expected[raw],
              RawTypeToVideoType(static_cast<RawVideoType>(raw)));
  EXPECT_EQ(kUnknown, RawTypeToVideoType(kVideoUnknown));
  // 14 is the first value after the last listed format and takes the same default path as
  // kVideoUnknown.
  EXPECT_EQ(kUnknown, RawTypeToVideoType(static_cast<RawVideoType>(14)));
}

TEST(WebRtcLibyuvTest, ExtractBufferPacksOddFramesAndRefusesShortBuffers) {
  // 5x3 over padded strides: 15 luma + 2 x 3 x 2 chroma bytes.
  VideoFrame frame;
  // Strides of 8 and 4 leave 3 padding bytes after a luma row and 1 after a chroma row, which must
  // not appear in the output.
  frame.CreateEmptyFrame(5, 3, 8, 4, 4);
  for (int i = 0; i < frame.allocated_size(kYPlane); ++i)
    frame.buffer(kYPlane)[i] = static_cast<uint8_t>(i);
  memset(frame.buffer(kUPlane), 0xAA, frame.allocated_size(kUPlane));
  memset(frame.buffer(kVPlane), 0xBB, frame.allocated_size(kVPlane));

  // One byte more than the 27 needed, so a write past the end changes the last marker.
  std::vector<uint8_t> out(28, 0xEE);
  EXPECT_EQ(-1, ExtractBuffer(frame, 26, out.data()));
  EXPECT_EQ(0xEE, out[0]);  // nothing written
  EXPECT_EQ(-1, ExtractBuffer(VideoFrame(), out.size(), out.data()));
  EXPECT_EQ(27, ExtractBuffer(frame, 27, out.data()));
  // Rows start at 0, 8 and 16 in the source and give 5 bytes each. The values 5 to 7 and 13 to 15
  // are padding and are missing here.
  const uint8_t expected_y[] = {0,  1,  2,  3,  4,  8,  9, 10,
                                11, 12, 16, 17, 18, 19, 20};
  EXPECT_EQ(0, memcmp(expected_y, out.data(), 15));
  // The chroma planes are 3x2, so U fills bytes 15 to 20 and V bytes 21 to 26.
  for (int i = 15; i < 21; ++i)
    EXPECT_EQ(0xAA, out[i]);
  for (int i = 21; i < 27; ++i)
    EXPECT_EQ(0xBB, out[i]);
  EXPECT_EQ(0xEE, out[27]);
}

// Allocates with strides equal to the plane widths, so tests can index luma as row x width +
// column. The planes are cleared to give them known content before a conversion.
VideoFrame EmptyFrame(int width, int height) {
  VideoFrame frame;
  frame.CreateEmptyFrame(width, height, width, (width + 1) / 2,
                         (width + 1) / 2);
  memset(frame.buffer(kYPlane), 0, frame.allocated_size(kYPlane));
  memset(frame.buffer(kUPlane), 0, frame.allocated_size(kUPlane));
  memset(frame.buffer(kVPlane), 0, frame.allocated_size(kVPlane));
  return frame;
}

// Converts a generated picture to each format and back, then compares it with the source. The
// limits follow what the format keeps: YUV layouts store the samples themselves, while the RGB
// ones round, and those with 4 to 6 bits per channel lose the most.
TEST(WebRtcLibyuvTest, EveryFormatThereAndBack) {
  struct Case {
    VideoType type;
    double min_psnr;  // what the format keeps of an I420 picture
    // libyuv writes odd-width NV12, NV21, YUY2 and UYVY rows at the odd
    // width but reads them at the even one; those go at even sizes only.
    bool odd_sizes;
  } cases[] = {
      {kI420, 99, true},     {kIYUV, 99, true},   {kYV12, 99, true},
      {kNV12, 99, false},    {kNV21, 99, false},  {kYUY2, 99, false},
      {kUYVY, 99, false},    {kRGB24, 35, true},  {kARGB, 35, true},
      {kBGRA, 35, true},     {kRGB565, 28, true}, {kARGB1555, 25, true},
      {kARGB4444, 20, true},
  };
  for (int size : {0, 1}) {
    const int width = size ? 63 : 64;  // odd sizes too
    const int height = size ? 47 : 48;
    test::FrameGenerator generator(width, height);
    VideoFrame source = generator.NextFrame();
    for (const Case& c : cases) {
      if (size && !c.odd_sizes)
        continue;
      SCOPED_TRACE(testing::Message() << c.type << " " << width);
      // The overload used below does not check capacity, so the buffer must be large enough by
      // itself. It gets 64 bytes beyond the computed size.
      std::vector<uint8_t> packed(CalcBufferSize(c.type, width, height) + 64);
      ASSERT_EQ(0, ConvertFromI420(source, c.type, 0, packed.data()));
      VideoFrame back = EmptyFrame(width, height);
      ASSERT_EQ(0, ConvertToI420(c.type, packed.data(), 0, 0, width, height,
                                 packed.size(), kVideoRotation_0, &back));
      EXPECT_GE(test::I420PSNR(source, back), c.min_psnr);
    }
  }
}

// Pins down the YV12 mapping in ConvertVideoType: YV12 stores V before U, so the first chroma
// plane of an I420 buffer is taken as V.
TEST(WebRtcLibyuvTest, IyuvIsHandedToLibyuvAsYv12) {
  // An I420 layout read as IYUV comes out with U and V exchanged.
  test::FrameGenerator generator(16, 8);
  VideoFrame source = generator.NextFrame();
  std::vector<uint8_t> packed(CalcBufferSize(kI420, 16, 8));
  // 16 x 8 luma plus two 8 x 4 chroma planes is 128 + 64 = 192 bytes.
  ASSERT_EQ(192, ExtractBuffer(source, packed.size(), packed.data()));
  VideoFrame back = EmptyFrame(16, 8);
  ASSERT_EQ(0, ConvertToI420(kIYUV, packed.data(), 0, 0, 16, 8, packed.size(),
                             kVideoRotation_0, &back));
  EXPECT_EQ(0, memcmp(source.buffer(kUPlane), back.buffer(kVPlane), 32));
  EXPECT_EQ(0, memcmp(source.buffer(kVPlane), back.buffer(kUPlane), 32));
}

// Gives the 32 luma pixels distinct values, so each output pixel identifies its source. The chroma
// bytes stay zero and are not compared.
TEST(WebRtcLibyuvTest, RotationsMoveLumaClockwise) {
  const int w = 8, h = 4;
  std::vector<uint8_t> src(CalcBufferSize(kI420, w, h));
  for (int i = 0; i < w * h; ++i)
    src[i] = static_cast<uint8_t>(i);
  auto at = [&](int row, int col) { return src[row * w + col]; };
  struct Case {
    VideoRotation rotation;
    int dst_w, dst_h;
  } cases[] = {{kVideoRotation_0, 8, 4},
               {kVideoRotation_90, 4, 8},
               {kVideoRotation_180, 8, 4},
               {kVideoRotation_270, 4, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    VideoFrame dst = EmptyFrame(c.dst_w, c.dst_h);
    ASSERT_EQ(0, ConvertToI420(kI420, src.data(), 0, 0, w, h, src.size(),
                               c.rotation, &dst));
    for (int r = 0; r < c.dst_h; ++r) {
      for (int col = 0; col < c.dst_w; ++col) {
        uint8_t expected = 0;
        switch (c.rotation) {
          case kVideoRotation_0:
            expected = at(r, col);
            break;
          case kVideoRotation_90:
            // The left column, read from the bottom up, becomes the top row. The top left output
            // pixel comes from row 3, column 0 and has the value 24.
            expected = at(h - 1 - col, r);
            break;
          case kVideoRotation_180:
            // Both axes are reversed, so the top left output pixel is the source's last, 31.
            expected = at(h - 1 - r, w - 1 - col);
            break;
          case kVideoRotation_270:
            // The right column becomes the top row, so the top left output pixel comes from row 0,
            // column 7 and has the value 7.
            expected = at(col, w - 1 - r);
            break;
        }
        ASSERT_EQ(expected, dst.buffer(kYPlane)[r * dst.stride(kYPlane) + col])
            << r << "," << col;
      }
    }
  }
}

// Converts the same grey bitmap with a negative and a positive height and compares the two, then
// checks a crop pixel by pixel.
TEST(WebRtcLibyuvTest, CropsAndFlipsBottomUpSources) {
  const int w = 8, h = 6;
  std::vector<uint8_t> rgb(3 * w * h);
  for (int row = 0; row < h; ++row)
    memset(&rgb[row * 3 * w], row * 40, 3 * w);  // grey rows, darker on top
  // Bottom-up: the first row in memory is the bottom of the picture.
  VideoFrame flipped = EmptyFrame(w, h);
  ASSERT_EQ(0, ConvertToI420(kRGB24, rgb.data(), 0, 0, w, -h, rgb.size(),
                             kVideoRotation_0, &flipped));
  VideoFrame upright = EmptyFrame(w, h);
  ASSERT_EQ(0, ConvertToI420(kRGB24, rgb.data(), 0, 0, w, h, rgb.size(),
                             kVideoRotation_0, &upright));
  // Comparing with the upright result avoids fixing the luma value of a grey. Row 5 starts at (h -
  // 1) * w because EmptyFrame leaves no padding.
  EXPECT_LT(upright.buffer(kYPlane)[0], upright.buffer(kYPlane)[(h - 1) * w]);
  EXPECT_EQ(upright.buffer(kYPlane)[0], flipped.buffer(kYPlane)[(h - 1) * w]);

  // A 4x2 crop at (2, 2) of an I420 source starts at its pixel (2, 2).
  std::vector<uint8_t> i420(CalcBufferSize(kI420, w, h));
  for (int i = 0; i < w * h; ++i)
    i420[i] = static_cast<uint8_t>(i);
  // The crop size is not an argument of ConvertToI420: it comes from this 4x2 destination.
  VideoFrame crop = EmptyFrame(4, 2);
  ASSERT_EQ(0, ConvertToI420(kI420, i420.data(), 2, 2, w, h, i420.size(),
                             kVideoRotation_0, &crop));
  EXPECT_EQ(2 * w + 2, crop.buffer(kYPlane)[0]);
  // The crop's last pixel is row 2 + 1, column 2 + 3 of the source: 3 x 8 + 5 = 29.
  EXPECT_EQ(3 * w + 5, crop.buffer(kYPlane)[crop.stride(kYPlane) + 3]);
}

// Each case breaks one condition and must return -1 with the destination unchanged. The unknown
// type and the fake JPEG have a required size of 0, so they pass the length check and are refused
// by libyuv itself.
TEST(WebRtcLibyuvTest, ConversionsRefuseWhatDoesNotFit) {
  const int w = 8, h = 6;
  std::vector<uint8_t> yuy2(CalcBufferSize(kYUY2, w, h), 0x80);
  struct Case {
    const char* what;
    VideoType type;
    int crop_x, crop_y, src_w, src_h;
    size_t size;
    // The destination size doubles as the crop size. The negative-crop case uses 4x4, which would
    // fit the 8x6 source, so only the sign can cause the refusal.
    int dst_w, dst_h;
  } cases[] = {
      {"one byte short", kYUY2, 0, 0, w, h, yuy2.size() - 1, w, h},
      {"crop past the right edge", kYUY2, 2, 0, w, h, yuy2.size(), w, h},
      {"crop past the bottom", kYUY2, 0, 1, w, h, yuy2.size(), w, h},
      {"negative crop", kYUY2, -2, 0, w, h, yuy2.size(), 4, 4},
      {"no source width", kYUY2, 0, 0, 0, h, yuy2.size(), w, h},
      {"unknown type", kUnknown, 0, 0, w, h, yuy2.size(), w, h},
      {"not a JPEG", kMJPG, 0, 0, w, h, yuy2.size(), w, h},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VideoFrame dst = EmptyFrame(c.dst_w, c.dst_h);
    // The marker differs from the zeros of EmptyFrame, so a cleared plane is noticed as well.
    memset(dst.buffer(kYPlane), 0x11, dst.allocated_size(kYPlane));
    EXPECT_EQ(-1,
              ConvertToI420(c.type, yuy2.data(), c.crop_x, c.crop_y, c.src_w,
                            c.src_h, c.size, kVideoRotation_0, &dst));
    EXPECT_EQ(0x11, dst.buffer(kYPlane)[0]);
  }
  VideoFrame no_buffer;
  EXPECT_EQ(-1, ConvertToI420(kYUY2, yuy2.data(), 0, 0, w, h, yuy2.size(),
                              kVideoRotation_0, &no_buffer));
  EXPECT_EQ(-1, ConvertFromI420(VideoFrame(), kYUY2, 0, yuy2.data()));
}

// Probes the exact limit of the checked overload: one byte less must be refused with nothing
// written, and the computed size must be accepted.
TEST(WebRtcLibyuvTest, CheckedConversionFromI420RefusesShortDestinations) {
  test::FrameGenerator generator(10, 6);
  const VideoFrame frame = generator.NextFrame();
  struct Case {
    VideoType type;
    int stride;
    // Computed for 10x6: ARGB takes 40 x 6 = 240 packed and 48 x 6 = 288 at stride 48, and I420 at
    // stride 16 takes 96 + 48 = 144.
    size_t fits;  // the least capacity that takes the picture
  } cases[] = {
      {kARGB, 0, 240}, {kARGB, 48, 288}, {kRGB24, 0, 180},
      {kYUY2, 0, 120}, {kI420, 0, 90},   {kI420, 16, 96 + 2 * 8 * 3},
      {kNV12, 0, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.stride);
    // Allocated with exactly the accepted capacity, leaving no slack for the successful call.
    std::vector<uint8_t> dst(c.fits, 0xEE);
    EXPECT_EQ(-1,
              ConvertFromI420(frame, c.type, c.stride, dst.data(), c.fits - 1));
    EXPECT_EQ(0xEE, dst[0]);
    EXPECT_EQ(0, ConvertFromI420(frame, c.type, c.stride, dst.data(), c.fits));
  }
  std::vector<uint8_t> dst(1000);
  // A stride shorter than a row, and types without a fixed layout.
  EXPECT_EQ(-1, ConvertFromI420(frame, kARGB, 39, dst.data(), dst.size()));
  EXPECT_EQ(-1, ConvertFromI420(frame, kMJPG, 0, dst.data(), dst.size()));
  EXPECT_EQ(-1, ConvertFromI420(frame, kUnknown, 0, dst.data(), dst.size()));
}

// Uses the uncropped ARGB conversion as the reference, so the crop is checked for position and
// clamping without working out colours.
TEST(WebRtcLibyuvTest, CroppedArgbOutputAndOtherTypes) {
  test::FrameGenerator generator(32, 16);
  VideoFrame frame = generator.NextFrame();
  std::vector<uint8_t> full(CalcBufferSize(kARGB, 32, 16));
  ASSERT_EQ(0, ConvertFromI420(frame, kARGB, 0, full.data()));

  // Another type: nothing written, 0.
  std::vector<uint8_t> out(4 * 32 * 16, 0xEE);
  EXPECT_EQ(0, ConvertFromI420Cropped(frame, 0, 0, 8, 8, kI420, 0, out.data()));
  EXPECT_EQ(0xEE, out[0]);
  EXPECT_EQ(-1, ConvertFromI420Cropped(VideoFrame(), 0, 0, 8, 8, kARGB, 0,
                                       out.data()));
  // The frame and type are valid here, so the null destination alone causes the error.
  EXPECT_EQ(-1, ConvertFromI420Cropped(frame, 0, 0, 8, 8, kARGB, 0, nullptr));

  // A crop hanging over the right and bottom edges is cut to the frame:
  // 32-28 = 4 columns and 16-12 = 4 rows, rows 64 bytes apart.
  EXPECT_EQ(
      0, ConvertFromI420Cropped(frame, 28, 12, 10, 10, kARGB, 64, out.data()));
  for (int row = 0; row < 4; ++row) {
    // Output row 0 corresponds to byte (12 x 32 + 28) x 4 = 1648 of the full picture, and 4 pixels
    // make 16 bytes.
    EXPECT_EQ(0, memcmp(&full[((12 + row) * 32 + 28) * 4], &out[row * 64], 16))
        << row;
  }
  EXPECT_EQ(0xEE, out[16]);  // past the 4 columns of the first row
}

TEST(WebRtcLibyuvTest, Rgb24BitmapRowsBecomeTopDownArgb) {
  // 3x2 bitmap: rows of 9 bytes padded to 12, bottom row first.
  const uint8_t bitmap[24] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0, 0,
                              10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
  // The rows are 16 bytes apart but only 12 are used, so 4 marker bytes remain at the end of each.
  std::vector<uint8_t> argb(2 * 16, 0xEE);
  ASSERT_EQ(0, ConvertRGB24ToARGB(bitmap, argb.data(), 3, 2, 16));
  // The second bitmap row comes out first. The three colour bytes keep their order and gain an
  // alpha of 255, and the zero padding is skipped.
  const uint8_t top_row[12] = {10, 11,  12, 255, 13, 14,
                               15, 255, 16, 17,  18, 255};
  const uint8_t bottom_row[12] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255};
  EXPECT_EQ(0, memcmp(top_row, &argb[0], 12));
  EXPECT_EQ(0, memcmp(bottom_row, &argb[16], 12));
  // The first byte after the top row's three pixels must keep its marker.
  EXPECT_EQ(0xEE, argb[12]);
}

}  // namespace
}  // namespace webrtc
