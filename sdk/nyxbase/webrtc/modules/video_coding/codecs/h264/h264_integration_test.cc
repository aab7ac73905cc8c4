// Our H.264 stream read by ffprobe and ffmpeg, and ffmpeg's stream read by
// our decoder.

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/video_coding/codecs/h264/h264_impl.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"
#include "webrtc/modules/video_coding/testing/video_outside_check.h"
#include "webrtc/modules/video_coding/testing/decoded_frame_collector.h"

namespace webrtc {
namespace {

// The ffmpeg command and the expected ffprobe lines below spell out 640x480 as text, so a change
// of size has to be made there as well.
const int kWidth = 640;
const int kHeight = 480;
const int kFrames = 300;

using Collector = testing::DecodedFrameCollector;

std::vector<VideoFrame> SourceFrames() {
  return testing::GeneratedFrames(kWidth, kHeight, kFrames);
}

// Start and maximum are both 500 kbit/s, the rate that the ffmpeg command below also uses, which
// keeps the two streams comparable.
VideoCodecSettings Settings() {
  VideoCodecSettings s;
  s.codecType = kVideoCodecH264;
  s.width = kWidth;
  s.height = kHeight;
  s.startBitrate = 500;
  s.maxBitrate = 500;
  s.maxFramerate = 30;
  return s;
}

// Decodes the units in order with a fresh decoder. Results of Decode are not checked and no time
// stamps are set, so callers must compare the number of pictures and match them by position.
std::vector<VideoFrame> DecodeUnits(
    const std::vector<std::vector<uint8_t>>& units) {
  H264DecoderImpl decoder;
  Collector collector;
  VideoCodecSettings s = Settings();
  EXPECT_EQ(0, decoder.InitDecode(&s, 1));
  decoder.RegisterDecodedImageCallback(&collector);
  CodecFrameInfo info;
  memset(&info, 0, sizeof info);
  info.codecType = kVideoCodecH264;
  // Each unit is copied because EncodedImage needs writable bytes.
  for (std::vector<uint8_t> unit : units) {
    EncodedImage image(unit.data(), unit.size(), unit.size());
    decoder.Decode(image, false, nullptr, &info, 0);
  }
  return collector.frames;
}

TEST(H264IntegrationTest, OurStreamReadsInFfmpegAndDecodesWell) {
  const std::vector<VideoFrame> sources = SourceFrames();
  testing::TempFile file(".h264");
  H264EncoderImpl encoder;
  testing::EncodedFileWriter sink(file.path(), "", kWidth, kHeight);
  VideoCodecSettings s = Settings();
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  encoder.RegisterEncodedImageCallback(&sink);
  const std::vector<EncodedFrameType> key = {kKeyFrame};
  for (int i = 0; i < kFrames; ++i) {
    ASSERT_EQ(0, encoder.Encode(sources[i], nullptr, i == 100 ? &key : nullptr));
  }
  // The file has to be closed before ffprobe and ffmpeg read it, or the end of the stream might
  // still be unwritten.
  sink.Close();
  // Frame skipping may drop a frame at this rate; every delivered image is
  // one picture.
  const auto& images = sink.images();
  // At least 270 of the 300 frames must arrive.
  ASSERT_GE(images.size(), static_cast<size_t>(kFrames * 9 / 10));

  const std::vector<std::string> probed = testing::ProbeFrames(file.path());
  ASSERT_EQ(images.size(), probed.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // A probed line holds the key frame flag, width and height, such as "1,640,480" for a key
    // frame, so the type we report is checked against the one ffprobe finds.
    const std::string expected =
        std::string(images[i].type == kKeyFrame ? "1" : "0") + ",640,480";
    EXPECT_EQ(expected, probed[i]) << i;
  }
  EXPECT_EQ(kKeyFrame, images[0].type);
  // The requested IDR and the periodic one (every 300 frames) only.
  EXPECT_EQ("Constrained Baseline", testing::ProbeStream(file.path(), "profile"));
  // Starts at a failure value, so that a command which never ran cannot pass as a success.
  int status = -1;
  EXPECT_EQ("", testing::FfmpegDecodeErrors(file.path(), &status));
  EXPECT_EQ(0, status);

  std::vector<std::vector<uint8_t>> units;
  std::vector<VideoFrame> matching;
  // Skipped frames leave gaps, so sources cannot be paired by index. Each image is matched to its
  // source by time stamp, which makes matching[i] the original of decoded[i].
  for (const auto& image : images) {
    units.push_back(image.data);
    for (const VideoFrame& f : sources) {
      if (f.timestamp() == image.timestamp)
        matching.push_back(f);
    }
  }
  const std::vector<VideoFrame> decoded = DecodeUnits(units);
  ASSERT_EQ(images.size(), decoded.size());
  const double psnr = testing::MeanPsnr(matching, decoded);
  EXPECT_GE(psnr, 30.0);
  RecordProperty("psnr_db", std::to_string(psnr));
}

// Decodes one x264 stream with both ffmpeg and our decoder and compares each result with the
// source. The limit is relative to ffmpeg's quality, so losses from x264 itself do not count
// against our decoder.
TEST(H264IntegrationTest, FfmpegStreamDecodesAsWellAsInFfmpeg) {
  const std::vector<VideoFrame> sources = SourceFrames();
  testing::TempFile raw(".yuv"), stream(".h264"), decoded_raw(".yuv");
  ASSERT_TRUE(testing::WriteI420File(raw.path(), sources));
  int status = -1;
  // The baseline profile has no B-frames, so pictures come out in the order they went in and can
  // be compared by index. With aud=1 each access unit starts with a delimiter, which the split
  // below depends on.
  testing::RunCommand(
      "ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt yuv420p -s 640x480 "
      "-r 30 -i '" + raw.path() + "' -c:v libx264 -profile:v baseline "
      "-b:v 500k -x264-params aud=1 -f h264 '" + stream.path() + "' 2>&1",
      &status);
  ASSERT_EQ(0, status);
  testing::RunCommand("ffmpeg -v error -nostdin -y -i '" + stream.path() +
                          "' -f rawvideo -pix_fmt yuv420p '" +
                          decoded_raw.path() + "' 2>&1",
                      &status);
  ASSERT_EQ(0, status);
  const std::vector<VideoFrame> theirs =
      testing::ReadI420File(decoded_raw.path(), kWidth, kHeight);
  ASSERT_EQ(static_cast<size_t>(kFrames), theirs.size());

  // Cuts the stream before each NAL unit of type 9, the access unit delimiter, so each piece holds
  // one picture's data; 0x1F masks the type out of the header byte.
  const auto units =
      testing::SplitBeforeNal(testing::ReadFile(stream.path()), 0x1F, 9);
  const std::vector<VideoFrame> ours = DecodeUnits(units);
  ASSERT_EQ(static_cast<size_t>(kFrames), ours.size());
  const double their_psnr = testing::MeanPsnr(sources, theirs);
  const double our_psnr = testing::MeanPsnr(sources, ours);
  // Half a decibel is the allowed gap: if ffmpeg reaches 36.0 dB, ours must reach at least 35.5.
  EXPECT_GE(our_psnr, their_psnr - 0.5);
  RecordProperty("our_psnr_db", std::to_string(our_psnr));
  RecordProperty("ffmpeg_psnr_db", std::to_string(their_psnr));
}

}  // namespace
}  // namespace webrtc
