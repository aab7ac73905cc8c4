#include "talk/media/base/videocommon.h"

#include "gtest/gtest.h"

namespace cricket {
namespace {

TEST(VideoCommonTest, FourCCBytesAndAliases) {
  EXPECT_EQ(0x30323449u, static_cast<uint32_t>(FOURCC_I420));  // 'I','4','2','0'.
  struct Case {
    const char* alias;
    const char* canonical;
  } cases[] = {{"IYUV", "I420"}, {"YU16", "I422"}, {"YU24", "I444"},
               {"YUYV", "YUY2"}, {"yuvs", "YUY2"}, {"HDYC", "UYVY"},
               {"2vuy", "UYVY"}, {"JPEG", "MJPG"}, {"dmb1", "MJPG"},
               {"BA81", "BGGR"}, {"RGB3", "raw "}, {"BGR3", "24BG"},
               {"I420", "I420"}, {"H264", "H264"}};
  for (const Case& c : cases) {
    uint32_t alias = CRICKET_FOURCC(c.alias[0], c.alias[1], c.alias[2],
                                    c.alias[3]);
    EXPECT_EQ(c.canonical, GetFourccName(CanonicalFourCC(alias))) << c.alias;
  }
  EXPECT_EQ(static_cast<uint32_t>(FOURCC_BGRA),
            CanonicalFourCC(CRICKET_FOURCC(0, 0, 0, 32)));
  EXPECT_EQ(static_cast<uint32_t>(FOURCC_RAW),
            CanonicalFourCC(CRICKET_FOURCC(0, 0, 0, 24)));
  EXPECT_EQ(std::string("\x01\x02\x03\x04", 4), GetFourccName(0x04030201));
}

TEST(VideoCommonTest, FormatText) {
  EXPECT_EQ("I420 640x480x30",
            VideoFormat(640, 480, 33333333, FOURCC_I420).ToString());
  EXPECT_EQ("I420 640x480x0", VideoFormat(640, 480, 0, FOURCC_I420).ToString());
  EXPECT_EQ("640x480x30", VideoFormat(640, 480, 33333333, 0).ToString());
  EXPECT_EQ("640x480x30",
            VideoFormat(640, 480, 33333333, CRICKET_FOURCC('A', 'B', 'C', 127))
                .ToString());
  EXPECT_EQ("640x480x30",
            VideoFormat(640, 480, 33333333, CRICKET_FOURCC('A', 0xC8, 'C', 'D'))
                .ToString());
  EXPECT_EQ("YUY2 1280x720x7.5",
            VideoFormat(1280, 720, 133333333, FOURCC_YUY2).ToString());
  // Bytes of 255 count as unprintable.
  EXPECT_EQ("1x1x1", VideoFormat(1, 1, 1000000000, FOURCC_ANY).ToString());
}

TEST(VideoCommonTest, RateConversionsAndEquality) {
  EXPECT_EQ(33333333, VideoFormat::FpsToInterval(30));
  EXPECT_EQ(100000, VideoFormat::FpsToInterval(0));
  EXPECT_EQ(30, VideoFormat::IntervalToFps(33333333));
  EXPECT_EQ(0, VideoFormat::IntervalToFps(0));
  EXPECT_NE(VideoFormat(640, 480, 33333333, FOURCC_I420),
            VideoFormat(640, 480, 33333334, FOURCC_I420));
  EXPECT_EQ(VideoFormat(640, 480, 1, FOURCC_I420),
            VideoFormat(640, 480, 1, FOURCC_I420));
  VideoFormat none;
  EXPECT_TRUE(none.IsSize0x0());
  EXPECT_EQ(0, none.interval);
  EXPECT_EQ(0u, none.fourcc);
}

TEST(VideoCommonTest, ComputeCropRows) {
  struct Case {
    int view_w, view_h, frame_w, frame_h, rotation;
    int want_w, want_h;
  } cases[] = {
      {4, 3, 1280, 720, 0, 960, 720},     {4, 3, 1920, 1080, 0, 1440, 1080},
      {16, 9, 640, 480, 0, 640, 360},     {1, 1, 1280, 720, 0, 1280, 720},
      {0, 0, 1280, 720, 0, 1280, 720},    {640, 480, 720, 1280, 90, 720, 960},
      {640, 480, 720, 1280, 270, 720, 960},
      {16, 9, 1280, 720, 0, 1280, 720},   // Same aspect: no crop.
      {4, 3, 2560, 1080, 0, 2560, 1080},  // 1.34 times or more: no crop.
  };
  for (const Case& c : cases) {
    int w = -1, h = -1;
    ComputeCrop(c.view_w, c.view_h, c.frame_w, c.frame_h, 1, 1, c.rotation, &w,
                &h);
    EXPECT_EQ(c.want_w, w) << c.view_w << "x" << c.view_h << " " << c.frame_w;
    EXPECT_EQ(c.want_h, h) << c.view_w << "x" << c.view_h << " " << c.frame_w;
  }
  // Non-square pixels: 640x480 at 4:3 pixels is 16:9 on screen.
  int w = 0, h = 0;
  ComputeCrop(16, 9, 640, 480, 4, 3, 0, &w, &h);
  EXPECT_EQ(640, w);
  EXPECT_EQ(480, h);
  // Pixel sizes of 0 count as 1.
  ComputeCrop(4, 3, 1280, 720, 0, 0, 0, &w, &h);
  EXPECT_EQ(960, w);
}

TEST(VideoCommonTest, FindLowerScaleRows) {
  EXPECT_EQ(1.f, FindLowerScale(1280, 720, 921600));
  EXPECT_EQ(0.5f, FindLowerScale(1280, 720, 500000));
  EXPECT_EQ(1.f / 16.f, FindLowerScale(1280, 720, 1000));
  EXPECT_EQ(1.f / 16.f, FindLowerScale(1280, 720, 1));
  EXPECT_EQ(0.f, FindLowerScale(1280, 720, 0));
  EXPECT_EQ(0.5f, FindLowerScale(1280, 720, 230400));  // Exactly 640x360.
  EXPECT_EQ(0.25f, FindLowerScale(1280, 720, 57600));   // Exactly 320x180.
}

TEST(VideoCommonTest, ComputeScaleRows) {
  struct Case {
    int w, h, fps, want_w, want_h;
  } cases[] = {
      {5120, 2880, 30, 1280, 720}, {5120, 2880, 5, 2560, 1440},
      {1920, 1080, 30, 1920, 1080}, {3840, 2160, 30, 1920, 1080},
      {2560, 1600, 30, 1280, 800},  {5120, 2880, 0, 2560, 1440},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    ComputeScale(c.w, c.h, c.fps, &w, &h);
    EXPECT_EQ(c.want_w, w) << c.w << "x" << c.h << "@" << c.fps;
    EXPECT_EQ(c.want_h, h) << c.w << "x" << c.h << "@" << c.fps;
  }
  int w = 0, h = 0;
  ComputeScaleMaxPixels(1920, 1080, 921600, &w, &h);
  EXPECT_EQ(960, w);
  EXPECT_EQ(540, h);
  ComputeScaleToSquarePixels(720, 480, 10, 11, &w, &h);
  EXPECT_EQ(720, w);
  EXPECT_EQ(528, h);
  ComputeScaleToSquarePixels(720, 480, 0, 11, &w, &h);
  EXPECT_EQ(480, h);
}

}  // namespace
}  // namespace cricket
