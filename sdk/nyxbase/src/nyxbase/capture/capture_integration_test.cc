// Checks against ffmpeg and ffprobe: raw frames of every format the
// application may feed come out of the capturer as the picture ffmpeg makes
// of them (rotations as ffmpeg's transpose), the scaling capturer's cut and
// scale as ffmpeg's crop and scale, and the split and key flags of Annex-B
// access units from x264 and x265 as ffprobe reads the same streams.

#include <stdlib.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "src/nyxbase/capture/scalevideocapturer.h"
#include "src/nyxbase/capture/testing/ffmpeg_pictures.h"
#include "src/nyxbase/capture/testing/frame_sink.h"
#include "src/nyxbase/capture/testing/capture_test_base.h"
#include "src/nyxbase/capture/videocaptureproxy.h"
#include "src/nyxbase/rtthread.h"
#include "src/nyxbase/testing/rtthread_fixture.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"

namespace rtcimp {
namespace {

using nyx_os::test_tools::OnPath;
using vexo::nyx::FakeVideoCapturer;
using webrtc::testing::ReadFile;
using webrtc::testing::RunCommand;
using webrtc::testing::TempFile;

using testing::kFfmpeg;
using testing::Pattern;
using testing::Psnr;

class CaptureOutsideTest : public rtcbase::testing::RtThreadLayerTest {
 protected:
  void SetUp() override {
    RtThreadLayerTest::SetUp();
    rtcbase::InitNyxBase();
  }
};

TEST_F(CaptureOutsideTest, RawFormatsAndRotationsMatchFfmpeg) {
  NYX_REQUIRE_TOOL(OnPath("ffmpeg") && OnPath("ffprobe"), "ffmpeg and ffprobe");
  struct {
    vexo::nyx::FourCC fourcc;
    const char* output_args;
    const char* suffix;
  } formats[] = {
      {vexo::nyx::FOURCC_I420, "-pix_fmt yuv420p -f rawvideo", ".yuv"},
      {vexo::nyx::FOURCC_NV12, "-pix_fmt nv12 -f rawvideo", ".nv12"},
      {vexo::nyx::FOURCC_YUY2, "-pix_fmt yuyv422 -f rawvideo", ".yuy2"},
      {vexo::nyx::FOURCC_MJPG, "-pix_fmt yuvj420p -c:v mjpeg -q:v 2 -f mjpeg",
       ".jpg"},
  };
  struct {
    int degrees;
    const char* filters;
  } rotations[] = {{0, ""},
                   {90, "transpose=1"},
                   {180, "hflip,vflip"},
                   {270, "transpose=2"}};

  // The turned pictures every raw format is compared with.
  std::vector<std::vector<uint8_t>> turned;
  for (const auto& r : rotations) {
    turned.push_back(
        Pattern("320x240", r.filters, "-pix_fmt yuv420p -f rawvideo", ".yuv"));
  }
  VideoCapturerProxy* cap = static_cast<VideoCapturerProxy*>(
      FakeVideoCapturer::Create(nullptr, vexo::nyx::FOURCC_I420, false));
  testing::FrameSink sink(cap);
  cap->Start(cricket::VideoFormat(320, 240, 33333333, cricket::FOURCC_I420));
  for (const auto& f : formats) {
    const std::vector<uint8_t> sample =
        Pattern("320x240", "", f.output_args, f.suffix);
    ASSERT_FALSE(sample.empty()) << f.suffix;
    // The JPEG is compared with ffmpeg's own decoding of it, kept in the
    // full range a JPEG has (as cameras' MJPEG is taken).
    TempFile jpeg(".jpg");
    if (f.fourcc == vexo::nyx::FOURCC_MJPG)
      webrtc::testing::WriteFile(jpeg.path(), sample.data(), sample.size());
    for (size_t i = 0; i < 4; ++i) {
      const auto& r = rotations[i];
      std::vector<uint8_t> want;
      if (f.fourcc == vexo::nyx::FOURCC_MJPG) {
        TempFile out(".yuv");
        RunCommand(std::string(kFfmpeg) + "-i " + jpeg.path() +
                   (*r.filters ? std::string(" -vf ") + r.filters : "") +
                   " -pix_fmt yuvj420p -f rawvideo " + out.path());
        want = ReadFile(out.path());
      } else {
        want = turned[i];
      }
      ASSERT_EQ(0, cap->inputCapturedFrame(
                       0, f.fourcc, 320, 240, sample.data(),
                       static_cast<uint32_t>(sample.size()), r.degrees, false))
          << f.suffix << " " << r.degrees;
      ASSERT_NE(nullptr, sink.last());
      EXPECT_GT(Psnr(*sink.last(), want), 35.0) << f.suffix << " " << r.degrees;
    }
  }
  testing::SettleAndDestroy(cap);
}

TEST_F(CaptureOutsideTest, ScalingCapturerMatchesFfmpegCropAndScale) {
  NYX_REQUIRE_TOOL(OnPath("ffmpeg") && OnPath("ffprobe"), "ffmpeg and ffprobe");
  const std::vector<uint8_t> source =
      Pattern("1280x720", "", "-pix_fmt yuv420p -f rawvideo", ".yuv");
  ASSERT_EQ(1280u * 720 * 3 / 2, source.size());
  struct {
    int w;
    int h;
    const char* filters;
  } cases[] = {
      {640, 480, "crop=960:720,scale=640:480:flags=area"},
      {640, 360, "scale=640:360:flags=area"},
  };
  VideoCapturerProxy* fed = static_cast<VideoCapturerProxy*>(
      FakeVideoCapturer::Create(nullptr, vexo::nyx::FOURCC_I420, false));
  for (const auto& c : cases) {
    rtc::scoped_refptr<ScaleVideoCapturer> scaler(
        new rtc::RefCountedObject<ScaleVideoCapturer>(
            fed, cricket::VideoFormat(c.w, c.h, 33333333, cricket::FOURCC_I420),
            false));
    testing::FrameSink sink(scaler.get());
    scaler->Start(
        cricket::VideoFormat(1280, 720, 33333333, cricket::FOURCC_I420));
    ASSERT_EQ(0, fed->inputCapturedFrame(
                     0, vexo::nyx::FOURCC_I420, 1280, 720, source.data(),
                     static_cast<uint32_t>(source.size()), 0, false));
    const std::vector<uint8_t> want =
        Pattern("1280x720", c.filters, "-pix_fmt yuv420p -f rawvideo", ".yuv");
    ASSERT_NE(nullptr, sink.last());
    EXPECT_GT(Psnr(*sink.last(), want), 35.0) << c.filters;
    scaler->Stop();
    testing::SettleSdkThread();
  }
  testing::SettleAndDestroy(fed);
}

struct Packet {
  size_t pos = 0;
  size_t size = 0;
  bool key = false;
};

std::vector<Packet> ProbePackets(const std::string& path) {
  std::vector<Packet> packets;
  std::istringstream lines(RunCommand(
      "ffprobe -v error -show_entries packet=pos,size,flags -of "
      "csv=p=0:nk=1 '" + path + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    // size,pos,flags in ffprobe's own order.
    std::istringstream fields(line);
    std::string size, pos, flags;
    if (!std::getline(fields, size, ',') || !std::getline(fields, pos, ',') ||
        !std::getline(fields, flags, ',')) {
      continue;
    }
    Packet p;
    p.size = std::stoul(size);
    p.pos = std::stoul(pos);
    p.key = flags.find('K') != std::string::npos;
    packets.push_back(p);
  }
  return packets;
}

TEST_F(CaptureOutsideTest, AnnexBSplitAndKeyFlagsMatchFfprobe) {
  NYX_REQUIRE_TOOL(OnPath("ffmpeg") && OnPath("ffprobe"), "ffmpeg and ffprobe");
  struct {
    const char* name;
    vexo::nyx::FourCC fourcc;
    const char* codec_args;
    int slices;  // slice units in every access unit, 0: not checked
  } streams[] = {
      {"x264", vexo::nyx::FOURCC_H264,
       "-c:v libx264 -preset veryfast -bf 0 -g 7 -f h264", 0},
      {"x264 slices=4", vexo::nyx::FOURCC_H264,
       "-c:v libx264 -preset veryfast -bf 0 -g 7 -x264-params slices=4 -f h264",
       4},
      {"x265", vexo::nyx::FOURCC_H265,
       "-c:v libx265 -preset veryfast -bf 0 -g 7 -x265-params log-level=none "
       "-f hevc",
       0},
  };
  for (const auto& s : streams) {
    TempFile file(".bit");
    RunCommand(std::string(kFfmpeg) +
               "-f lavfi -i testsrc=size=320x240:rate=25 -frames:v 20 "
               "-pix_fmt yuv420p " + s.codec_args + " " + file.path());
    const std::vector<uint8_t> stream = ReadFile(file.path());
    const std::vector<Packet> packets = ProbePackets(file.path());
    ASSERT_EQ(20u, packets.size()) << s.name;

    VideoCapturerProxy* cap = static_cast<VideoCapturerProxy*>(
        FakeVideoCapturer::Create(nullptr, s.fourcc, false));
    testing::FrameSink sink(cap);
    cap->Start(cricket::VideoFormat(320, 240, 33333333, cricket::FOURCC_I420));
    int keys = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
      const Packet& p = packets[i];
      ASSERT_LE(p.pos + p.size, stream.size());
      ASSERT_EQ(0, cap->inputEncodedFrame(0, 320, 240, stream.data() + p.pos,
                                          static_cast<uint32_t>(p.size)))
          << s.name << " packet " << i;
      const testing::FrameSink::Encoded e = sink.encoded().back();
      EXPECT_EQ(p.key, e.key) << s.name << " packet " << i;
      keys += e.key ? 1 : 0;
      // The units tile the packet, each behind its start code.
      size_t end = 0;
      int slice_units = 0;
      for (size_t u = 0; u < e.offsets.size(); ++u) {
        const size_t code = e.offsets[u] - end;
        EXPECT_TRUE(code == 3 || code == 4) << s.name << " packet " << i;
        const uint8_t header = stream[p.pos + e.offsets[u]];
        if (s.fourcc == vexo::nyx::FOURCC_H264) {
          const int type = header & 0x1F;
          slice_units += (type == 1 || type == 5) ? 1 : 0;
        }
        end = e.offsets[u] + e.lengths[u];
      }
      EXPECT_EQ(p.size, end) << s.name << " packet " << i;
      if (s.slices) {
        EXPECT_EQ(s.slices, slice_units) << s.name << " packet " << i;
      }
    }
    EXPECT_GE(keys, 3) << s.name;  // a key frame every 7
    testing::SettleAndDestroy(cap);
  }
}

}  // namespace
}  // namespace rtcimp
