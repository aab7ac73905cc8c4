// SDK frames encoded through Util_EncodeYuv with the built-in H.264 encoder
// read back by ffprobe and ffmpeg.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "talk/media/base/videoframe.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"
#include "webrtc/modules/video_coding/testing/video_outside_check.h"

namespace rtcimp {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 50;

// A picture that moves with |n|: diagonal bands and a coloured square.
void Paint(VideoFrameImp* frame, int n) {
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x)
      frame->GetYPlane()[y * frame->GetYPitch() + x] =
          static_cast<uint8_t>(32 + ((x + y + 4 * n) % 64) * 3);
  }
  for (int y = 0; y < kHeight / 2; ++y) {
    for (int x = 0; x < kWidth / 2; ++x) {
      const bool square = x >= n && x < n + 40 && y >= 30 && y < 70;
      frame->GetUPlane()[y * frame->GetUPitch() + x] = square ? 200 : 128;
      frame->GetVPlane()[y * frame->GetVPitch() + x] = square ? 60 : 128;
    }
  }
}

// The frame as the encoder saw it, for comparison with what ffmpeg decodes.
webrtc::VideoFrame CopyOf(const VideoFrameImp& frame) {
  webrtc::VideoFrame copy;
  copy.CreateFrame(frame.GetYPlane(), frame.GetUPlane(), frame.GetVPlane(),
                   kWidth, kHeight, frame.GetYPitch(), frame.GetUPitch(),
                   frame.GetVPitch());
  return copy;
}

TEST(EncodeYuvIntegrationTest, H264FramesDecodeInFfmpeg) {
  rtc::ScopedFakeClock clock(250000);
  std::unique_ptr<webrtc::VideoEncoder> encoder(
      Base_CreateVideoEncoder(webrtc::kVideoCodecH264, false));
  ASSERT_NE(nullptr, encoder);
  webrtc::testing::TempFile stream(".h264");
  webrtc::testing::TempFile decoded(".yuv");
  webrtc::testing::EncodedFileWriter sink(stream.path(), "", kWidth, kHeight);
  webrtc::VideoCodecSettings settings;
  settings.codecType = webrtc::kVideoCodecH264;
  settings.width = kWidth;
  settings.height = kHeight;
  settings.startBitrate = 600;
  settings.maxBitrate = 600;
  settings.maxFramerate = 25;
  ASSERT_EQ(0, encoder->InitEncode(&settings, 1, 1200));
  encoder->RegisterEncodedImageCallback(&sink);

  // Source pictures by the RTP time they were encoded at.
  std::map<uint32_t, webrtc::VideoFrame> sources;
  for (int n = 0; n < kFrames; ++n) {
    VideoFrameImp frame(kWidth, kHeight, 0, 0);
    Paint(&frame, n);
    const uint32_t rtp = static_cast<uint32_t>(
        90 * (static_cast<int64_t>(rtc::Time()) + NtpOffsetMs()));
    sources[rtp] = CopyOf(frame);
    ASSERT_EQ(0, Util_EncodeYuv(encoder.get(), &frame, n == 0));
    clock.AdvanceMs(40);
  }
  sink.Close();

  const auto& images = sink.images();
  ASSERT_GE(images.size(), static_cast<size_t>(kFrames * 9 / 10));
  EXPECT_EQ(webrtc::kKeyFrame, images[0].type);
  std::vector<webrtc::VideoFrame> matching;
  for (const auto& image : images) {
    ASSERT_EQ(1u, sources.count(image.timestamp)) << image.timestamp;
    matching.push_back(sources[image.timestamp]);
  }
  EXPECT_EQ(3600u * 10, images[10].timestamp - images[0].timestamp);

  const std::vector<std::string> probed =
      webrtc::testing::ProbeFrames(stream.path());
  ASSERT_EQ(images.size(), probed.size());
  for (const std::string& frame : probed)
    EXPECT_NE(std::string::npos, frame.find(",320,240")) << frame;
  int status = -1;
  EXPECT_EQ("", webrtc::testing::FfmpegDecodeErrors(stream.path(), &status));
  EXPECT_EQ(0, status);

  webrtc::testing::RunCommand(
      "ffmpeg -v error -nostdin -y -i '" + stream.path() +
          "' -f rawvideo -pix_fmt yuv420p '" + decoded.path() + "' 2>&1",
      &status);
  ASSERT_EQ(0, status);
  const std::vector<webrtc::VideoFrame> frames =
      webrtc::testing::ReadI420File(decoded.path(), kWidth, kHeight);
  ASSERT_EQ(images.size(), frames.size());
  const double psnr = webrtc::testing::MeanPsnr(matching, frames);
  EXPECT_GE(psnr, 30.0);
  RecordProperty("psnr_db", std::to_string(psnr));
}

}  // namespace
}  // namespace rtcimp
