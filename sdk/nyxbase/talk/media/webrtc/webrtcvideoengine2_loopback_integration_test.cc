// The video media loopback checked with outside programs: tshark dissects
// what crossed the link, and ffmpeg makes the H.264 and H.265 streams that
// go in as encoded frames and decodes them for comparison.

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "nyx_os/testing/outside_tool.h"
#include "talk/media/webrtc/testing/videomedialoopback.h"
#include "webrtc/modules/audio_coding/codecs/testing/outside_tool.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/modules/video_coding/codecs/interface/encoded_image.h"

namespace cricket {
namespace {

using testing::VideoMediaLoopback;
using webrtc::testing::RunCommand;

const int kPort = VideoMediaLoopback::kRtpPort;

int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class VideoMediaLoopbackIntegrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/video_loopbackXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    dir_ = dir;
  }
  void TearDown() override {
    if (!dir_.empty())
      RunCommand("rm -rf '" + dir_ + "'");
  }

  // Packets of |pcap| that match |filter|, one line each. RTP on the first
  // port pair, RTCP on the second.
  int Count(const std::string& pcap, const std::string& filter) {
    return CountLines(RunCommand(
        "timeout 60 tshark -r " + pcap + " -d udp.port==" +
        std::to_string(kPort) + ",rtp -d udp.port==" +
        std::to_string(kPort + 2) + ",rtcp -Y '" + filter +
        "' 2>/dev/null"));
  }

  std::string dir_;
};

// Numbered VP8 frames, one RTP packet in twenty lost and repaired: every
// packet in the pcap dissects, the counts match what the link passed, and
// the repair traffic is there.
TEST_F(VideoMediaLoopbackIntegrationTest, PcapOfARepairedLinkDissectsCleanly) {
  VideoMediaLoopback::Options options;
  options.drop_every = 20;
  options.pcap_path = dir_ + "/loopback.pcap";
  VideoMediaLoopback loop(MakeVideoCodecWithDefaultFeedbackParams(100, "VP8"),
                          options);
  ASSERT_TRUE(loop.ok());
  const int kFrames = 60;
  for (int n = 1; n <= kFrames; ++n) {
    ASSERT_TRUE(loop.CaptureAndWaitForEncoding(static_cast<uint32_t>(n)));
    loop.Step(33);
  }
  loop.Step(500);
  EXPECT_EQ(static_cast<size_t>(kFrames), loop.reader()->numbers().size());
  const int rtp = loop.forward()->rtp_passed();
  const int rtcp =
      loop.forward()->rtcp_passed() + loop.backward()->rtcp_passed();
  loop.ClosePcap();

  if (!nyx_os::test_tools::ToolForStep(nyx_os::test_tools::OnPath("tshark"),
                                    "tshark"))
    return;
  const std::string& pcap = options.pcap_path;
  EXPECT_EQ(0, Count(pcap, "_ws.malformed || _ws.expert.severity == error"));
  EXPECT_EQ(rtp, Count(pcap, "rtp"));
  EXPECT_EQ(rtcp, Count(pcap, "rtcp"));
  // Media on its SSRC and payload type, repairs on the RTX SSRC and type,
  // nothing else.
  const int media = Count(pcap, "rtp.ssrc == 0x1000 && rtp.p_type == 100");
  const int repairs = Count(pcap, "rtp.ssrc == 0x1001 && rtp.p_type == 96");
  EXPECT_GT(media, 0);
  EXPECT_GT(repairs, 0);
  EXPECT_EQ(rtp, media + repairs);
  // Sender reports one way; receiver reports with NACKs the other.
  EXPECT_GT(Count(pcap, "rtcp.pt == 200 && rtcp.senderssrc == 0x1000"), 0);
  EXPECT_GT(Count(pcap, "udp.srcport == " + std::to_string((kPort ^ 1) + 2) +
                            " && rtcp.pt == 201"),
            0);
  EXPECT_GT(Count(pcap, "rtcp.rtpfb.fmt == 1"), 0);
}

// The first key frame lost for good, repairs included: the receiver has
// nothing to decode from and asks for a key frame by PLI; the sender makes
// one and every frame from there on is shown.
TEST_F(VideoMediaLoopbackIntegrationTest, PliForALostKeyFrameBringsANewOne) {
  VideoMediaLoopback::Options options;
  options.pcap_path = dir_ + "/pli.pcap";
  VideoMediaLoopback loop(MakeVideoCodecWithDefaultFeedbackParams(100, "VP8"),
                          options);
  ASSERT_TRUE(loop.ok());
  loop.forward()->LoseFrameForGood(1);
  const int kFrames = 60;
  for (int n = 1; n <= kFrames; ++n) {
    ASSERT_TRUE(loop.CaptureAndWaitForEncoding(static_cast<uint32_t>(n)));
    loop.Step(33);
  }
  loop.Step(500);
  loop.ClosePcap();

  EXPECT_GT(loop.forward()->dropped(), 0);
  const int plis = loop.backward()->plis();
  EXPECT_GT(plis, 0);
  if (nyx_os::test_tools::ToolForStep(nyx_os::test_tools::OnPath("tshark"),
                                   "tshark")) {
    EXPECT_EQ(plis, Count(options.pcap_path, "rtcp.psfb.fmt == 1"));
  }
  // A second key frame follows the first.
  const std::vector<bool> keys = loop.encoded()->key_frames();
  ASSERT_EQ(static_cast<size_t>(kFrames), keys.size());
  EXPECT_TRUE(keys[0]);
  const size_t key = std::find(keys.begin() + 1, keys.end(), true) -
                     keys.begin();
  ASSERT_LT(key, keys.size()) << "no key frame after the lost one";
  // Frames are numbered from 1: everything from that key frame on, once,
  // in order and clean; nothing before it.
  std::vector<uint32_t> expected;
  for (uint32_t n = static_cast<uint32_t>(key) + 1; n <= kFrames; ++n)
    expected.push_back(n);
  EXPECT_EQ(expected, loop.reader()->numbers());
  const std::vector<double> psnrs = loop.reader()->psnrs();
  ASSERT_FALSE(psnrs.empty());
  EXPECT_GE(*std::min_element(psnrs.begin(), psnrs.end()), 30.0);
}

// Without NACK a frame lost whole cannot be repaired: the receiver sees
// that the next frame misses its predecessor and asks for a key frame by
// PLI, and the pictures are clean again from that key frame on.
TEST_F(VideoMediaLoopbackIntegrationTest, LostFrameWithoutNackBringsAKeyFrame) {
  VideoCodec codec(100, "VP8", 640, 480, 30, 0);
  codec.AddFeedbackParam(FeedbackParam("ccm", "fir"));
  codec.AddFeedbackParam(FeedbackParam("nack", "pli"));
  VideoMediaLoopback::Options options;
  options.rtx = false;
  VideoMediaLoopback loop(codec, options);
  ASSERT_TRUE(loop.ok());
  // The receiving side too takes the codec without NACK.
  ASSERT_TRUE(loop.receiver()->SetRecvCodecs({codec}));
  loop.forward()->LoseFrameForGood(5);
  const int kFrames = 90;
  for (int n = 1; n <= kFrames; ++n) {
    ASSERT_TRUE(loop.CaptureAndWaitForEncoding(static_cast<uint32_t>(n)));
    loop.Step(33);
  }
  loop.Step(500);

  EXPECT_GT(loop.forward()->dropped(), 0);
  EXPECT_GT(loop.backward()->plis(), 0);
  const std::vector<bool> keys = loop.encoded()->key_frames();
  ASSERT_EQ(static_cast<size_t>(kFrames), keys.size());
  const size_t key = std::find(keys.begin() + 5, keys.end(), true) -
                     keys.begin();
  ASSERT_LT(key, keys.size()) << "no key frame after the lost one";
  // Frames are numbered from 1; those from the key frame on are clean
  // (pictures decoded from a wrong reference stay near 33 dB).
  const std::vector<uint32_t> numbers = loop.reader()->numbers();
  const std::vector<double> psnrs = loop.reader()->psnrs();
  ASSERT_EQ(numbers.size(), psnrs.size());
  int clean = 0;
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] > key) {
      EXPECT_GE(psnrs[i], 40.0) << "frame " << numbers[i];
      ++clean;
    }
  }
  EXPECT_EQ(static_cast<int>(kFrames - key), clean);
}

// An Annex B stream cut into access units at its access unit delimiters;
// each unit's fragments are its NAL units without their start codes.
struct AccessUnit {
  std::vector<uint8_t> bytes;
  std::vector<size_t> offsets;
  std::vector<size_t> lengths;
  bool key = false;
};

std::vector<AccessUnit> SplitAnnexB(const std::vector<uint8_t>& s,
                                    bool h265) {
  // NAL units: [start, end) after each 00 00 01.
  std::vector<std::pair<size_t, size_t>> nals;
  for (size_t i = 0; i + 3 <= s.size(); ++i) {
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
      if (!nals.empty())
        nals.back().second = i > 0 && s[i - 1] == 0 ? i - 1 : i;
      nals.push_back(std::make_pair(i + 3, s.size()));
      i += 2;
    }
  }
  std::vector<AccessUnit> units;
  for (const auto& nal : nals) {
    if (nal.first >= nal.second)
      continue;
    const int type = h265 ? (s[nal.first] >> 1) & 0x3f : s[nal.first] & 0x1f;
    const bool delimiter = h265 ? type == 35 : type == 9;
    if (delimiter || units.empty()) {
      units.emplace_back();
      if (delimiter)
        continue;
    }
    AccessUnit& unit = units.back();
    unit.offsets.push_back(unit.bytes.size() + 4);
    unit.lengths.push_back(nal.second - nal.first);
    const uint8_t start[4] = {0, 0, 0, 1};
    unit.bytes.insert(unit.bytes.end(), start, start + 4);
    unit.bytes.insert(unit.bytes.end(), s.begin() + nal.first,
                      s.begin() + nal.second);
    if (h265 ? (type >= 16 && type <= 21) : type == 5)
      unit.key = true;
  }
  return units;
}

double Psnr(const std::vector<uint8_t>& a, const uint8_t* b, size_t size) {
  if (a.size() != size)
    return 0;
  double sse = 0;
  for (size_t i = 0; i < size; ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sse += d * d;
  }
  return sse == 0 ? 99 : 10 * log10(255.0 * 255.0 * size / sse);
}

// H.264 and H.265 streams made by ffmpeg go in through the capturer's
// encoded-frame signal and are decoded by the far channel: every picture
// matches ffmpeg's own decoding of the same stream.
TEST_F(VideoMediaLoopbackIntegrationTest, FfmpegEncodedFramesDecodeAtTheFarSide) {
  NYX_REQUIRE_TOOL(nyx_os::test_tools::OnPath("ffmpeg"), "ffmpeg");
  const struct {
    const char* name;
    int payload_type;
    const char* encode;
    const char* format;
    bool h265;
  } cases[] = {
      {"H264", 120,
       "-c:v libx264 -profile:v baseline -bf 0 -g 300 -x264-params aud=1",
       "h264", false},
      {"H265", 119,
       "-c:v libx265 -x265-params aud=1:bframes=0:keyint=300:log-level=error",
       "hevc", true},
  };
  const int kFrames = 30;
  const int w = VideoMediaLoopback::kWidth, h = VideoMediaLoopback::kHeight;
  const size_t picture_size =
      static_cast<size_t>(w) * h + 2 * static_cast<size_t>((w + 1) / 2) *
                                       ((h + 1) / 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stream = dir_ + "/in." + c.format;
    const std::string yuv = dir_ + "/" + c.format + ".yuv";
    int status = -1;
    RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=size=" +
                   std::to_string(w) + "x" + std::to_string(h) +
                   ":rate=30 -frames:v " + std::to_string(kFrames) +
                   " -pix_fmt yuv420p " + c.encode + " -f " + c.format +
                   " " + stream + " 2>&1",
               &status);
    ASSERT_EQ(0, status);
    RunCommand("ffmpeg -v error -y -i " + stream +
                   " -f rawvideo -pix_fmt yuv420p " + yuv + " 2>&1",
               &status);
    ASSERT_EQ(0, status);
    const std::vector<uint8_t> reference = webrtc::testing::ReadFile(yuv);
    ASSERT_EQ(picture_size * kFrames, reference.size());
    std::vector<AccessUnit> units =
        SplitAnnexB(webrtc::testing::ReadFile(stream), c.h265);
    ASSERT_EQ(static_cast<size_t>(kFrames), units.size());
    ASSERT_TRUE(units[0].key);

    VideoMediaLoopback::Options options;
    options.keep_pictures = true;
    VideoMediaLoopback loop(
        MakeVideoCodecWithDefaultFeedbackParams(c.payload_type, c.name),
        options);
    ASSERT_TRUE(loop.ok());
    for (int i = 0; i < kFrames; ++i) {
      AccessUnit& unit = units[i];
      webrtc::EncodedImage image(unit.bytes.data(), unit.bytes.size(),
                                 unit.bytes.size());
      image._encodedWidth = w;
      image._encodedHeight = h;
      image._timeStamp = 90000 + 3000 * i;
      image.capture_time_ms_ = loop.clock()->TimeInMilliseconds();
      image._frameType = unit.key ? webrtc::kKeyFrame : webrtc::kDeltaFrame;
      image._completeFrame = true;
      webrtc::RTPFragmentationHeader fragmentation;
      fragmentation.VerifyAndAllocateFragmentationHeader(unit.offsets.size());
      for (size_t f = 0; f < unit.offsets.size(); ++f) {
        fragmentation.fragmentationOffset[f] = unit.offsets[f];
        fragmentation.fragmentationLength[f] = unit.lengths[f];
      }
      loop.capturer()->SignalEncodedFrame(
          loop.capturer(), static_cast<uint8_t>(c.payload_type), &image,
          &fragmentation, nullptr);
      loop.Step(33);
    }
    loop.Step(500);

    const std::vector<std::vector<uint8_t>> pictures =
        loop.reader()->pictures();
    ASSERT_EQ(static_cast<size_t>(kFrames), pictures.size());
    for (int i = 0; i < kFrames; ++i) {
      EXPECT_GE(Psnr(pictures[i], reference.data() + picture_size * i,
                     picture_size),
                45.0)
          << "picture " << i;
    }
  }
}

}  // namespace
}  // namespace cricket
