// Our conversion of raw samples to I420 against ffmpeg's conversion of the
// same test picture: exact for the planar 4:2:0 layouts, by PSNR for the
// others (the two libraries round and subsample differently). Rotations
// and bottom-up images are checked against ffmpeg's transpose and vflip.

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "talk/media/base/videocommon.h"
#include "talk/media/webrtc/webrtcvideoframe.h"
#include "webrtc/modules/rtp_rtcp/testing/peer_process.h"

namespace cricket {
namespace {

// Runs the ffmpeg program as a child process and compares raw files with frames in memory. Each
// test has its own temporary directory, so tests running side by side do not overwrite each
// other's output.
class FfmpegFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six trailing X characters in place, so the template must be a writable
    // array ending in them.
    char dir[] = "/tmp/nyx_frame_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
  }
  void TearDown() override {
    std::string rm = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(0, system(rm.c_str()));
  }

  // One frame of ffmpeg's test source at w x h in |pix_fmt|, through
  // |filter| when given.
  std::vector<uint8_t> TestSource(int w,
                                  int h,
                                  const std::string& pix_fmt,
                                  const std::string& filter = "") {
    // Named after the pixel format alone, so a later call with the same format overwrites the
    // file. That does no harm because the bytes are already in the returned vector.
    std::string out = dir_ + "/" + pix_fmt + ".raw";
    std::vector<std::string> argv = {
        "ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
        "-i", "testsrc=size=" + std::to_string(w) + "x" + std::to_string(h) +
                  ":rate=1",
        "-frames:v", "1"};
    // The filter and pixel format must stand before the output path, since ffmpeg applies options
    // to the file that follows them.
    if (!filter.empty()) {
      argv.push_back("-vf");
      argv.push_back(filter);
    }
    argv.insert(argv.end(), {"-pix_fmt", pix_fmt, "-f", "rawvideo", out});
    webrtc::testing::PeerProcess ffmpeg;
    std::string log = dir_ + "/ffmpeg.log";
    // On failure ffmpeg's own log becomes the test message and an empty vector is returned, which
    // callers catch with ASSERT_FALSE on empty().
    if (!ffmpeg.Start(argv, log) || ffmpeg.Wait(20000) != 0) {
      std::ifstream in(log);
      ADD_FAILURE() << std::string(std::istreambuf_iterator<char>(in), {});
      return {};
    }
    std::ifstream in(out, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  // Our frame as packed I420 bytes.
  static std::vector<uint8_t> Packed(const VideoFrame& frame) {
    // Exactly the packed size, with no room for row padding. A frame whose pitches are wider than
    // its rows therefore still comes out packed and comparable with ffmpeg's rawvideo.
    std::vector<uint8_t> out(frame.GetWidth() * frame.GetHeight() +
                             2 * frame.GetChromaWidth() *
                                 frame.GetChromaHeight());
    frame.CopyToBuffer(out.data(), out.size());
    return out;
  }

  // Peak signal-to-noise ratio in decibels over all bytes, luma and chroma together. If every byte
  // is off by 1 the result is about 48.1; if every byte is off by 3 it is about 38.6 and misses
  // the 40 asked for by the tests.
  static double Psnr(const std::vector<uint8_t>& a,
                     const std::vector<uint8_t>& b) {
    // Pictures of different sizes score 0, so a wrong output size fails the threshold instead of
    // reading past the shorter vector.
    if (a.size() != b.size() || a.empty())
      return 0;
    double sse = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      double d = static_cast<double>(a[i]) - b[i];
      sse += d * d;
    }
    // Identical pictures would divide by zero; 99 stands for a perfect match.
    if (sse == 0)
      return 99;
    return 10 * log10(255.0 * 255.0 * a.size() / sse);
  }

  std::string dir_;
};

// Covers 12 formats in 4 rotations at 2 sizes, 96 conversions. A fresh sample is made for each,
// while one reference serves all formats of a size and rotation.
TEST_F(FfmpegFrameTest, FourccsSizesAndRotationsMatchFfmpeg) {
  // The 32-bit names look reversed because libyuv names the order within a little-endian word and
  // ffmpeg the order in memory: ffmpeg's bgra is FOURCC_ARGB and its argb is FOURCC_BGRA.
  struct Format {
    const char* pix_fmt;
    uint32_t fourcc;
    bool exact;
  } formats[] = {
      {"yuv420p", FOURCC_I420, true},  {"nv12", FOURCC_NV12, false},
      {"nv21", FOURCC_NV21, false},    {"yuyv422", FOURCC_YUY2, false},
      {"uyvy422", FOURCC_UYVY, false}, {"yuv422p", FOURCC_I422, false},
      {"yuv444p", FOURCC_I444, false}, {"bgra", FOURCC_ARGB, false},
      {"rgba", FOURCC_ABGR, false},    {"argb", FOURCC_BGRA, false},
      {"bgr24", FOURCC_24BG, false},   {"rgb24", FOURCC_RAW, false},
  };
  // Both sizes are even, but 178x146 has chroma planes of 89x73, so odd chroma sides are turned
  // too.
  struct Size {
    int w, h;
  } sizes[] = {{176, 144}, {178, 146}};
  // The rotations as ffmpeg filters turning the 4:2:0 picture clockwise,
  // so that the reference moves the same samples ours does.
  struct Rotation {
    int degrees;
    const char* filter;
  } rotations[] = {{0, ""},
                   {90, "format=yuv420p,transpose=1"},
                   {180, "format=yuv420p,hflip,vflip"},
                   {270, "format=yuv420p,transpose=2"}};
  for (const Size& size : sizes) {
    for (const Rotation& rotation : rotations) {
      // The picture is turned after ffmpeg has made it 4:2:0. Turning the RGB picture first would
      // average other pixels into each chroma sample and spoil the exact comparison.
      std::vector<uint8_t> reference =
          TestSource(size.w, size.h, "yuv420p", rotation.filter);
      ASSERT_FALSE(reference.empty());
      for (const Format& format : formats) {
        SCOPED_TRACE(std::string(format.pix_fmt) + " " +
                     std::to_string(size.w) + "x" + std::to_string(size.h) +
                     " rotated " + std::to_string(rotation.degrees));
        // The sample is left upright; the turn under test is done by Reset.
        std::vector<uint8_t> sample = TestSource(size.w, size.h, format.pix_fmt);
        ASSERT_FALSE(sample.empty());
        WebRtcVideoFrame frame;
        // The rotation is applied, so at 90 and 270 degrees the frame is 144x176 for the first
        // size, like the transposed reference.
        ASSERT_TRUE(frame.Reset(format.fourcc, size.w, size.h, size.w, size.h,
                                sample.data(), sample.size(), 1, 1, 0, 0,
                                static_cast<webrtc::VideoRotation>(
                                    rotation.degrees),
                                true));
        std::vector<uint8_t> ours = Packed(frame);
        if (format.exact) {
          EXPECT_TRUE(ours == reference);
        } else {
          EXPECT_GE(Psnr(ours, reference), 40.0);
        }
      }
    }
  }
}

// Odd sides make the chroma planes round up. At 175x143 luma is 25025 bytes and each chroma plane
// 88 * 72 = 6336, so a size rounded down anywhere would shift or cut the planes.
TEST_F(FfmpegFrameTest, Yv12AndOddSizesAreExact) {
  for (int w : {175, 177}) {
    for (int h : {143, 145}) {
      std::vector<uint8_t> reference = TestSource(w, h, "yuv420p");
      ASSERT_FALSE(reference.empty());
      WebRtcVideoFrame frame;
      ASSERT_TRUE(frame.Reset(FOURCC_I420, w, h, w, h, reference.data(),
                              reference.size(), 1, 1, 0, 0,
                              webrtc::kVideoRotation_0, true));
      EXPECT_TRUE(Packed(frame) == reference) << w << "x" << h;
      // YV12 is the same picture with V before U.
      const size_t luma = w * h;
      const size_t chroma = ((w + 1) / 2) * ((h + 1) / 2);
      std::vector<uint8_t> yv12(reference);
      // The two copies read from the untouched reference, so exchanging the planes needs no
      // temporary: V goes right after luma, then U.
      memcpy(yv12.data() + luma, reference.data() + luma + chroma, chroma);
      memcpy(yv12.data() + luma + chroma, reference.data() + luma, chroma);
      // Reuses the frame on purpose: a second Reset must replace the first picture entirely.
      ASSERT_TRUE(frame.Reset(FOURCC_YV12, w, h, w, h, yv12.data(),
                              yv12.size(), 1, 1, 0, 0,
                              webrtc::kVideoRotation_0, true));
      EXPECT_TRUE(Packed(frame) == reference) << w << "x" << h;
    }
  }
}

// The sample is an ordinary top-down picture declared bottom-up through the negative height, so a
// correct conversion turns it upside down.
TEST_F(FfmpegFrameTest, BottomUpMatchesVflip) {
  std::vector<uint8_t> flipped =
      TestSource(176, 144, "yuv420p", "format=yuv420p,vflip");
  std::vector<uint8_t> sample = TestSource(176, 144, "yuv420p");
  ASSERT_FALSE(sample.empty());
  WebRtcVideoFrame frame;
  ASSERT_TRUE(frame.Reset(FOURCC_I420, 176, -144, 176, 144, sample.data(),
                          sample.size(), 1, 1, 0, 0, webrtc::kVideoRotation_0,
                          true));
  EXPECT_TRUE(Packed(frame) == flipped);
  // Without a format step ffmpeg flips the RGB source before converting, which matches flipping
  // the ARGB sample below. Different rounding in the two conversions leaves only a PSNR
  // comparison.
  std::vector<uint8_t> argb_flipped = TestSource(176, 144, "yuv420p", "vflip");
  std::vector<uint8_t> argb = TestSource(176, 144, "bgra");
  ASSERT_TRUE(frame.Reset(FOURCC_ARGB, 176, -144, 176, 144, argb.data(),
                          argb.size(), 1, 1, 0, 0, webrtc::kVideoRotation_0,
                          true));
  EXPECT_GE(Psnr(Packed(frame), argb_flipped), 40.0);
}

// The offsets follow from Reset's centring: (176 - 160) / 2 = 8 and (144 - 120) / 2 = 12. Both are
// already even, so no rounding enters.
TEST_F(FfmpegFrameTest, CropMatchesFfmpegCrop) {
  // 176x144 shown as 160x120: offsets (8, 12).
  std::vector<uint8_t> cropped =
      TestSource(176, 144, "yuv420p", "crop=160:120:8:12");
  std::vector<uint8_t> sample = TestSource(176, 144, "yuv420p");
  ASSERT_FALSE(sample.empty());
  WebRtcVideoFrame frame;
  ASSERT_TRUE(frame.Reset(FOURCC_I420, 176, 144, 160, 120, sample.data(),
                          sample.size(), 1, 1, 0, 0, webrtc::kVideoRotation_0,
                          true));
  // ffmpeg crops the RGB source before converting; compare by PSNR.
  EXPECT_GE(Psnr(Packed(frame), cropped), 40.0);
}

}  // namespace
}  // namespace cricket
