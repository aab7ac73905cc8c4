// Our conversions to I420 against ffmpeg's conversion of the same raw
// frames. The two libraries round differently, so the pictures are compared
// by PSNR rather than byte for byte.

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/testing/frame_quality.h"
#include "webrtc/common_video/webrtc_libyuv.h"
#include "webrtc/modules/rtp_rtcp/testing/peer_process.h"

namespace webrtc {
namespace {

// Both sizes are even, so chroma is exactly 88x72 and kWidth / 2 is a full chroma stride. A 24-bit
// row is 528 bytes, a multiple of 4, so it carries no bitmap padding.
const int kWidth = 176;
const int kHeight = 144;

// Gives each test a scratch directory, a way to run ffmpeg in it, and helpers to move raw pictures
// between files and frames. The tests write a generated picture, let ffmpeg convert it, and feed
// the same bytes to ConvertToI420.
class FfmpegConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/nyx_libyuv_XXXXXX";
    // mkdtemp replaces the X characters in place, so the template must be a writable array, and
    // the name is copied only afterwards.
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
  }
  void TearDown() override {
    std::string rm = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(0, system(rm.c_str()));
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs ffmpeg on one raw frame; false (with its log printed) on failure.
  bool Ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-loglevel",
                                     "error", "-y"};
    // The common options come first. Among them, -y lets ffmpeg overwrite an output without
    // stopping to ask.
    argv.insert(argv.end(), args.begin(), args.end());
    testing::PeerProcess ffmpeg;
    if (!ffmpeg.Start(argv, Path("ffmpeg.log")))
      return false;
    if (ffmpeg.Wait(20000) != 0) {
      std::ifstream log(Path("ffmpeg.log"));
      // ADD_FAILURE records the log and carries on, so the false below is what makes the caller's
      // ASSERT_TRUE stop the test.
      ADD_FAILURE() << std::string(std::istreambuf_iterator<char>(log), {});
      return false;
    }
    return true;
  }

  // A file that cannot be opened yields an empty vector, so callers check the size or emptiness of
  // what they read.
  static std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  static void Write(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), data.size());
  }

  // A frame over packed I420 bytes.
  static VideoFrame FromI420(const std::vector<uint8_t>& data) {
    const int half = (kWidth + 1) / 2;
    VideoFrame frame;
    // The planes follow each other without gaps: U starts at 176 x 144 = 25344 and V at 25344 + 88
    // x 72 = 31680. The vector must hold all 38016 bytes, as its length is not checked here.
    frame.CreateFrame(
        data.data(), data.data() + kWidth * kHeight,
        data.data() + kWidth * kHeight + half * ((kHeight + 1) / 2), kWidth,
        kHeight, kWidth, half, half);
    return frame;
  }

  std::string dir_;
};

// For each format ffmpeg produces the raw bytes and also converts them back to I420. Both
// libraries therefore start from identical input, and the loss of the first conversion does not
// count against ours.
TEST_F(FfmpegConversionTest, RawFormatsMatchFfmpeg) {
  struct Case {
    VideoType type;
    // ffmpeg's name for the same byte order. kRGB24 pairs with bgr24 because libyuv's RGB24 stores
    // blue first.
    const char* pix_fmt;
    bool bottom_up;
  } cases[] = {
      {kYUY2, "yuyv422", false},
      {kUYVY, "uyvy422", false},
      {kRGB24, "bgr24", true},
      {kNV12, "nv12", false},
  };
  test::FrameGenerator generator(kWidth, kHeight);
  // The number 7 is drawn into the picture and read back at the end, which catches a flipped or
  // shifted result as well as a noisy one.
  VideoFrame picture = generator.Frame(7);
  std::vector<uint8_t> i420(CalcBufferSize(kI420, kWidth, kHeight));
  ASSERT_EQ(static_cast<int>(i420.size()),
            ExtractBuffer(picture, i420.size(), i420.data()));
  Write(Path("source.yuv"), i420);
  const std::string size =
      std::to_string(kWidth) + "x" + std::to_string(kHeight);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.pix_fmt);
    const std::string raw = Path(std::string(c.pix_fmt) + ".raw");
    const std::string back = Path(std::string(c.pix_fmt) + ".yuv");
    // ffmpeg makes the raw input, and its own I420 of it.
    ASSERT_TRUE(Ffmpeg({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size,
                        "-i", Path("source.yuv"), "-f", "rawvideo", "-pix_fmt",
                        c.pix_fmt, raw}));
    ASSERT_TRUE(
        Ffmpeg({"-f", "rawvideo", "-pix_fmt", c.pix_fmt, "-s", size, "-i", raw,
                "-f", "rawvideo", "-pix_fmt", "yuv420p", back}));
    std::vector<uint8_t> sample = Read(raw);
    // Shows that ffmpeg wrote one complete frame in the layout CalcBufferSize assumes, before the
    // bytes are handed to the conversion.
    ASSERT_EQ(CalcBufferSize(c.type, kWidth, kHeight), sample.size());
    if (c.bottom_up) {
      // A capture device's bitmap: the bottom row first.
      const size_t row = 3 * kWidth;
      std::vector<uint8_t> flipped(sample.size());
      // Reverses the row order but not the bytes within a row. The negative height passed to
      // ConvertToI420 undoes this, so the result is upright again.
      for (int r = 0; r < kHeight; ++r)
        memcpy(&flipped[r * row], &sample[(kHeight - 1 - r) * row], row);
      sample.swap(flipped);
    }
    VideoFrame ours;
    // ConvertToI420 does not allocate, so the destination needs its planes beforehand.
    ours.CreateEmptyFrame(kWidth, kHeight, kWidth, kWidth / 2, kWidth / 2);
    ASSERT_EQ(0, ConvertToI420(c.type, sample.data(), 0, 0, kWidth,
                               c.bottom_up ? -kHeight : kHeight, sample.size(),
                               kVideoRotation_0, &ours));
    const VideoFrame theirs = FromI420(Read(back));
    const double psnr = test::I420PSNR(theirs, ours);
    RecordProperty(std::string("psnr_") + c.pix_fmt, std::to_string(psnr));
    EXPECT_GE(psnr, 40.0);
    EXPECT_EQ(7, test::FrameGenerator::ReadFrameNumber(ours));
  }
}

// Encodes one picture as a JPEG, decodes it with both libraries, then repeats our decode with
// truncated data.
TEST_F(FfmpegConversionTest, MjpegMatchesFfmpegsDecode) {
  test::FrameGenerator generator(kWidth, kHeight);
  std::vector<uint8_t> i420(CalcBufferSize(kI420, kWidth, kHeight));
  ExtractBuffer(generator.Frame(9), i420.size(), i420.data());
  Write(Path("source.yuv"), i420);
  const std::string size =
      std::to_string(kWidth) + "x" + std::to_string(kHeight);
  ASSERT_TRUE(
      Ffmpeg({"-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", size, "-i",
              Path("source.yuv"), "-c:v", "mjpeg", "-pix_fmt", "yuvj420p",
              "-q:v", "2", "-f", "mjpeg", Path("frame.jpg")}));
  // A JPEG's samples are full range: ffmpeg hands them over unchanged as
  // yuvj420p, as libyuv does.
  ASSERT_TRUE(Ffmpeg({"-i", Path("frame.jpg"), "-f", "rawvideo", "-pix_fmt",
                      "yuvj420p", Path("back.yuv")}));
  const std::vector<uint8_t> jpeg = Read(Path("frame.jpg"));
  // An empty file would make the decode below fail for the wrong reason.
  ASSERT_FALSE(jpeg.empty());
  VideoFrame ours;
  ours.CreateEmptyFrame(kWidth, kHeight, kWidth, kWidth / 2, kWidth / 2);
  ASSERT_EQ(0, ConvertToI420(kMJPG, jpeg.data(), 0, 0, kWidth, kHeight,
                             jpeg.size(), kVideoRotation_0, &ours));
  const double psnr = test::I420PSNR(FromI420(Read(Path("back.yuv"))), ours);
  RecordProperty("psnr_mjpeg", std::to_string(psnr));
  EXPECT_GE(psnr, 40.0);
  EXPECT_EQ(9, test::FrameGenerator::ReadFrameNumber(ours));

  // The same JPEG cut short is refused and leaves the frame as it was.
  memset(ours.buffer(kYPlane), 0x33, ours.allocated_size(kYPlane));
  // Only a third of the JPEG is passed. The luma was just filled with 0x33, so a partly decoded
  // picture would leave traces in it.
  EXPECT_EQ(-1, ConvertToI420(kMJPG, jpeg.data(), 0, 0, kWidth, kHeight,
                              jpeg.size() / 3, kVideoRotation_0, &ours));
  // Looks at the last luma byte, 176 x 144 - 1 = 25343.
  EXPECT_EQ(0x33, ours.buffer(kYPlane)[kWidth * kHeight - 1]);
}

}  // namespace
}  // namespace webrtc
