// Snapshots read by outside tools: ImageMagick's identify and libjpeg's
// djpeg.

#include <stdio.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx/nyx_video_render.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxbase/videorender/testing/snapshot_test_util.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"

namespace rtcimp {
namespace {

using webrtc::testing::RunCommand;

// The samples of a binary PGM ("P5 w h 255" and the bytes).
bool ReadPgm(const std::string& path, int* w, int* h,
             std::vector<uint8_t>* samples) {
  const std::vector<uint8_t> bytes = testing::ReadFile(path);
  int max = 0;
  int consumed = 0;
  const std::string head(bytes.begin(),
                         bytes.begin() + std::min<size_t>(bytes.size(), 64));
  if (sscanf(head.c_str(), "P5 %d %d %d%n", w, h, &max, &consumed) != 3 ||
      max != 255)
    return false;
  const size_t start = static_cast<size_t>(consumed) + 1;  // One blank.
  const size_t size = static_cast<size_t>(*w) * *h;
  if (bytes.size() < start + size)
    return false;
  samples->assign(bytes.begin() + start, bytes.begin() + start + size);
  return true;
}

TEST(SnapshotIntegrationTest, OutsideToolsReadTheJpegs) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("identify"), "identify");
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("djpeg"), "djpeg");
  testing::TempDir dir;
  const struct {
    int w, h;
  } sizes[] = {{640, 480}, {640, 481}, {33, 17}, {16, 8}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(::testing::Message() << s.w << "x" << s.h);
    VideoFrameImp frame(s.w, s.h, 0, 0);
    testing::PaintPattern(&frame);
    const std::string jpg = dir.path() + "/shot.jpg";
    ASSERT_EQ(0, vexo::nyx::IVideoRender::Save2Image(&frame, jpg, 90));

    const std::string info = RunCommand("identify -verbose '" + jpg + "' 2>&1");
    EXPECT_NE(std::string::npos, info.find("Format: JPEG")) << info;
    EXPECT_NE(std::string::npos,
              info.find("Geometry: " + std::to_string(s.w) + "x" +
                        std::to_string(s.h) + "+0+0"))
        << info;
    EXPECT_NE(std::string::npos, info.find("sampling-factor: 2x2,1x1,1x1"))
        << info;

    const std::string pgm = dir.path() + "/shot.pgm";
    EXPECT_EQ("", RunCommand("djpeg -grayscale -outfile '" + pgm + "' '" + jpg +
                      "' 2>&1"));
    int w = 0;
    int h = 0;
    std::vector<uint8_t> luma;
    ASSERT_TRUE(ReadPgm(pgm, &w, &h, &luma));
    EXPECT_EQ(s.w, w);
    EXPECT_EQ(s.h, h);
    EXPECT_GT(testing::Psnr(testing::Luma(frame), luma), 35.0);
  }
}

TEST(SnapshotIntegrationTest, IdentifyReadsTheBmp) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("identify"), "identify");
  testing::TempDir dir;
  VideoFrameImp frame(37, 23, 0, 0);
  testing::PaintPattern(&frame);
  const std::string bmp = dir.path() + "/shot.bmp";
  ASSERT_EQ(0, vexo::nyx::IVideoRender::Save2Image(&frame, bmp, 90));
  const std::string info = RunCommand("identify '" + bmp + "' 2>&1");
  EXPECT_NE(std::string::npos, info.find("BMP")) << info;
  EXPECT_NE(std::string::npos, info.find("37x23")) << info;
}

}  // namespace
}  // namespace rtcimp
