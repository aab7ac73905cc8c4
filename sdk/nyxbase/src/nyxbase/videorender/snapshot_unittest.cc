#include "src/nyxbase/videorender/snapshot.h"

#include <math.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>
#include <libyuv/convert_argb.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_video_render.h"
#include "src/nyxbase/videorender/testing/foreign_frame.h"
#include "src/nyxbase/videorender/testing/snapshot_test_util.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "webrtc/base/testing/log_capture.h"

namespace rtcimp {
namespace {

using testing::DecodedJpeg;
using testing::PaintPattern;
using testing::ReadFile;
using testing::TempDir;

// The reference conversion: libyuv's I420 to ARGB, rows top to bottom.
std::vector<uint8_t> LibyuvArgb(const VideoFrameImp& frame) {
  const int w = static_cast<int>(frame.GetWidth());
  const int h = static_cast<int>(frame.GetHeight());
  std::vector<uint8_t> argb(static_cast<size_t>(w) * h * 4);
  libyuv::I420ToARGB(frame.GetYPlane(), frame.GetYPitch(), frame.GetUPlane(),
                     frame.GetUPitch(), frame.GetVPlane(), frame.GetVPitch(),
                     argb.data(), w * 4, w, h);
  return argb;
}

TEST(SnapshotTest, TwoByTwoBmpIsByteExact) {
  TempDir dir;
  VideoFrameImp frame(2, 2, 0, 0);
  PaintPattern(&frame);
  const std::string path = dir.path() + "/two.bmp";
  ASSERT_EQ(0, vexo::nyx::IVideoRender::Save2Image(&frame, path, 80));
  const std::vector<uint8_t> bmp = ReadFile(path);
  ASSERT_EQ(74u, bmp.size());

  std::vector<uint8_t> header(58, 0);
  const uint8_t fixed[] = {'B', 'M', 74, 0, 0, 0, 0, 0, 0, 0, 58, 0, 0, 0,
                           40,  0,   0,  0, 2, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF,
                           1,   0,   32, 0, 0, 0, 0, 0, 16, 0, 0, 0};
  std::copy(fixed, fixed + sizeof(fixed), header.begin());
  EXPECT_EQ(header, std::vector<uint8_t>(bmp.begin(), bmp.begin() + 58));

  EXPECT_EQ(LibyuvArgb(frame), std::vector<uint8_t>(bmp.begin() + 58, bmp.end()));
}

TEST(SnapshotTest, BmpPixelsAreLibyuvArgbOfOddSizes) {
  TempDir dir;
  VideoFrameImp frame(37, 23, 0, 0);
  PaintPattern(&frame);
  const std::string path = dir.path() + "/odd.BMP";
  ASSERT_EQ(0, vexo::nyx::IVideoRender::Save2Image(&frame, path, 80));
  const std::vector<uint8_t> bmp = ReadFile(path);
  ASSERT_EQ(58u + 37 * 23 * 4, bmp.size());
  EXPECT_EQ(LibyuvArgb(frame), std::vector<uint8_t>(bmp.begin() + 58, bmp.end()));
}

// The file name's last extension picks the format, in any case; anything
// else, or a dot only in a folder's name, gives a JPEG.
TEST(SnapshotTest, ExtensionChoosesTheFormat) {
  TempDir dir;
  ASSERT_EQ(0, mkdir((dir.path() + "/shot.bmp").c_str(), 0700));
  VideoFrameImp frame(16, 16, 0, 0);
  const struct {
    const char* name;
    bool bmp;
  } cases[] = {
      {"a.BMP", true},      {"b.Bmp", true},     {"c.bmp", true},
      {"d.x.y.bmp", true},  {"e.jpg", false},    {"f.png", false},
      {"noext", false},     {"shot.bmp/inner", false},
      {"g.bmpx", false},
  };
  for (const auto& c : cases) {
    const std::string path = dir.path() + "/" + c.name;
    ASSERT_EQ(0, vexo::nyx::IVideoRender::Save2Image(&frame, path, 75))
        << c.name;
    const std::vector<uint8_t> bytes = ReadFile(path);
    ASSERT_GE(bytes.size(), 2u) << c.name;
    if (c.bmp) {
      EXPECT_EQ('B', bytes[0]) << c.name;
      EXPECT_EQ('M', bytes[1]) << c.name;
    } else {
      EXPECT_EQ(0xFF, bytes[0]) << c.name;
      EXPECT_EQ(0xD8, bytes[1]) << c.name;
    }
  }
}

TEST(SnapshotTest, RefusalsAndFailures) {
  TempDir dir;
  VideoFrameImp frame(16, 16, 0, 0);
  rtc::LogCapture log;
  EXPECT_EQ(1008, vexo::nyx::IVideoRender::Save2Image(nullptr, dir.path() + "/n.jpg", 80));
  EXPECT_EQ(1008, vexo::nyx::IVideoRender::Save2Image(&frame, "", 80));
  EXPECT_EQ(2u, log.Count("vexo::nyx::IVideoRender::Save2Image: frame is null "
                          "or filename is null."));

  const struct {
    std::string path;
    int result;
    const char* line;
  } cases[] = {
      // A file that cannot be created.
      {dir.path() + "/missing/x.jpg", 1008, "rtcimp::write_JPEG_file: filename: "},
      {dir.path() + "/missing/x.bmp", 1008,
       "write_BMP_file: open file failed. filename="},
      // Opened, but every write fails.
      {"/dev/full", 1001, "rtcimp::write_JPEG_file: "},
  };
  for (const auto& c : cases) {
    log.Clear();
    EXPECT_EQ(c.result, vexo::nyx::IVideoRender::Save2Image(&frame, c.path, 80))
        << c.path;
    EXPECT_TRUE(log.Contains(c.line)) << c.path << "\n" << log.Text();
  }
  EXPECT_EQ(1001, write_BMP_file("/dev/full", &frame));

  // A frame that cannot be converted fails the BMP, not a success with
  // garbage pixels.
  class NoRgbFrame : public testing::ForeignFrame {
   public:
    NoRgbFrame() : ForeignFrame(4, 4) {}
    unsigned ConvertToRgbBuffer(unsigned, uint8_t*, unsigned,
                                int32_t) const override {
      return 0;
    }
  } no_rgb;
  EXPECT_EQ(1001, vexo::nyx::IVideoRender::Save2Image(
                      &no_rgb, dir.path() + "/norgb.bmp", 80));
  EXPECT_TRUE(log.Contains("write_BMP_file: convert failed."));
}

// Heights below one band, a band and a row, and the last band of a VGA
// picture: every row comes back, none read from outside the planes.
TEST(SnapshotTest, JpegOfEveryBandShape) {
  TempDir dir;
  const struct {
    int w, h;
  } sizes[] = {{1, 1}, {2, 1}, {16, 8}, {33, 17}, {640, 481}, {641, 480}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    VideoFrameImp frame(s.w, s.h, 0, 0);
    PaintPattern(&frame);
    const std::string path = dir.path() + "/band.jpg";
    ASSERT_EQ(0, vexo::nyx::IVideoRender::Save2Image(&frame, path, 90));
    DecodedJpeg jpeg;
    ASSERT_TRUE(jpeg.Decode(ReadFile(path)));
    EXPECT_EQ(s.w, jpeg.width);
    EXPECT_EQ(s.h, jpeg.height);
    EXPECT_EQ((std::vector<int>{2, 2, 1, 1, 1, 1}), jpeg.sampling);
    if (s.w >= 16 && s.h >= 8) {
      EXPECT_GT(jpeg.LumaPsnr(frame), 35.0);
    }
  }
}

TEST(SnapshotTest, JpegUsesBaselineTablesOfTheQuality) {
  TempDir dir;
  VideoFrameImp frame(640, 480, 0, 0);
  PaintPattern(&frame);
  const std::string low = dir.path() + "/low.jpg";
  const std::string high = dir.path() + "/high.jpg";
  ASSERT_EQ(0, vexo::nyx::IVideoRender::Save2Image(&frame, low, 20));
  ASSERT_EQ(0, vexo::nyx::IVideoRender::Save2Image(&frame, high, 95));
  DecodedJpeg a;
  DecodedJpeg b;
  ASSERT_TRUE(a.Decode(ReadFile(low)));
  ASSERT_TRUE(b.Decode(ReadFile(high)));
  EXPECT_EQ(testing::BaselineLumaTable(20), a.luma_table);
  EXPECT_EQ(testing::BaselineLumaTable(95), b.luma_table);
  EXPECT_LT(ReadFile(low).size(), ReadFile(high).size());
  EXPECT_GT(b.LumaPsnr(frame), a.LumaPsnr(frame));
}

TEST(SnapshotTest, WriterTakesZeroPitchesAsPackedPlanes) {
  TempDir dir;
  // A packed 5 x 3 picture: the chroma rows hold the rounded-up half.
  std::vector<uint8_t> y(5 * 3, 200), u(3 * 2, 90), v(3 * 2, 160);
  const std::string path = dir.path() + "/packed.jpg";
  ASSERT_EQ(0, write_JPEG_file(path.c_str(), y.data(), u.data(), v.data(), 0,
                               0, 0, 90, 5, 3));
  DecodedJpeg jpeg;
  ASSERT_TRUE(jpeg.Decode(ReadFile(path)));
  EXPECT_EQ(5, jpeg.width);
  EXPECT_EQ(3, jpeg.height);
}

}  // namespace
}  // namespace rtcimp
