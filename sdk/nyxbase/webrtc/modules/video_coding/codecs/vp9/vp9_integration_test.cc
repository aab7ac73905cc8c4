// Our VP9 stream read by ffprobe and ffmpeg, and ffmpeg's stream read by
// our decoder.

#include <string.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/video_coding/codecs/vp9/vp9_impl.h"
#include "webrtc/modules/video_coding/testing/decoded_frame_collector.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"
#include "webrtc/modules/video_coding/testing/video_outside_check.h"

namespace webrtc {
namespace {

// The width and height appear again as literals in the expected ffprobe lines and in the ffmpeg
// command below, so a new size has to be changed in all three places.
const int kWidth = 640;
const int kHeight = 480;
// Must stay above 150, because the first test asks for a key frame at index 150 and reads
// images[150].
const int kFrames = 300;

using Collector = testing::DecodedFrameCollector;

// Bitrates are in kbit/s and match the 500k and 30 fps given to ffmpeg in the second test. The key
// frame interval of 3000 is far longer than the 300 frame clip, so the key frame requested in
// mid-stream is not confused with a periodic one.
VideoCodecSettings Settings() {
  VideoCodecSettings s;
  s.codecType = kVideoCodecVP9;
  s.width = kWidth;
  s.height = kHeight;
  s.startBitrate = 500;
  s.maxBitrate = 500;
  s.maxFramerate = 30;
  s.codecSpecific.VP9.keyFrameInterval = 3000;
  return s;
}

// A VP9 frame (or the first frame of a superframe) of profile 0 is a key
// frame when its uncompressed header starts with the frame marker 2,
// profile bits 0, no shown-existing frame and frame type 0.
bool IsKeyFrame(const std::vector<uint8_t>& frame) {
  // The mask keeps the upper six bits and ignores the last two, so 0x82 passes, while 0x84, with
  // the frame type bit set, does not. The empty test comes first because frame[0] needs a byte to
  // read.
  return !frame.empty() && (frame[0] & 0xFC) == 0x80;
}

// Runs the frames in order through one new decoder and returns what the collector gathered. The
// checks are EXPECT because the fatal ASSERT macros need a function returning void, so a failed
// frame does not stop the loop and callers compare the number of frames themselves.
std::vector<VideoFrame> DecodeFrames(
    const std::vector<std::vector<uint8_t>>& frames) {
  VP9DecoderImpl decoder;
  Collector collector;
  VideoCodecSettings s = Settings();
  EXPECT_EQ(0, decoder.InitDecode(&s, 1));
  decoder.RegisterDecodedImageCallback(&collector);
  for (size_t i = 0; i < frames.size(); ++i) {
    std::vector<uint8_t> frame = frames[i];
    EncodedImage image(frame.data(), frame.size(), frame.size());
    // The raw frames carry no type of their own, so it is read from the header bits.
    image._frameType = IsKeyFrame(frame) ? kKeyFrame : kDeltaFrame;
    image._completeFrame = true;
    EXPECT_EQ(0, decoder.Decode(image, false, nullptr, nullptr, 0)) << i;
  }
  return collector.frames;
}

TEST(VP9IntegrationTest, OurStreamReadsInFfmpegAndDecodesWell) {
  const std::vector<VideoFrame> sources =
      testing::GeneratedFrames(kWidth, kHeight, kFrames);
  testing::TempFile file(".ivf");
  VP9EncoderImpl encoder;
  testing::EncodedFileWriter sink(file.path(), "VP90", kWidth, kHeight);
  VideoCodecSettings s = Settings();
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  encoder.RegisterEncodedImageCallback(&sink);
  const std::vector<EncodedFrameType> key = {kKeyFrame};
  for (int i = 0; i < kFrames; ++i)
    ASSERT_EQ(0, encoder.Encode(sources[i], nullptr, i == 150 ? &key : nullptr));
  // The file has to be finished before ffprobe and ffmpeg open it by its path.
  sink.Close();
  const auto& images = sink.images();
  // One image for each source frame, with nothing dropped. This is fatal because the indexing
  // below relies on it.
  ASSERT_EQ(static_cast<size_t>(kFrames), images.size());
  EXPECT_EQ(kKeyFrame, images[0].type);
  EXPECT_EQ(kKeyFrame, images[150].type);
  for (size_t i = 0; i < images.size(); ++i)
    EXPECT_EQ(images[i].type == kKeyFrame, IsKeyFrame(images[i].data)) << i;

  const std::vector<std::string> probed = testing::ProbeFrames(file.path());
  ASSERT_EQ(images.size(), probed.size());
  for (size_t i = 0; i < images.size(); ++i) {
    // A key frame should be probed as "1,640,480" and a delta frame as "0,640,480".
    EXPECT_EQ(std::string(images[i].type == kKeyFrame ? "1" : "0") + ",640,480",
              probed[i]) << i;
  }
  EXPECT_EQ("vp9", testing::ProbeStream(file.path(), "codec_name"));
  // Starts at -1 so that the check for 0 passes only if the helper stores a success.
  int status = -1;
  EXPECT_EQ("", testing::FfmpegDecodeErrors(file.path(), &status));
  EXPECT_EQ(0, status);

  std::vector<std::vector<uint8_t>> frames;
  for (const auto& image : images)
    frames.push_back(image.data);
  const std::vector<VideoFrame> decoded = DecodeFrames(frames);
  ASSERT_EQ(static_cast<size_t>(kFrames), decoded.size());
  const double psnr = testing::MeanPsnr(sources, decoded);
  EXPECT_GE(psnr, 30.0);
  RecordProperty("psnr_db", std::to_string(psnr));
}

TEST(VP9IntegrationTest, FfmpegStreamDecodesAsWellAsInFfmpeg) {
  const std::vector<VideoFrame> sources =
      testing::GeneratedFrames(kWidth, kHeight, kFrames);
  testing::TempFile raw(".yuv"), stream(".ivf"), decoded_raw(".yuv");
  ASSERT_TRUE(testing::WriteI420File(raw.path(), sources));
  int status = -1;
  // Size, rate and bitrate follow Settings(), and a lag of 0 stops the encoder from holding frames
  // back for lookahead. The final 2>&1 merges error text into the command's output.
  testing::RunCommand(
      "ffmpeg -v error -nostdin -y -f rawvideo -pix_fmt yuv420p -s 640x480 "
      "-r 30 -i '" + raw.path() + "' -c:v libvpx-vp9 -b:v 500k "
      "-deadline realtime -cpu-used 8 -lag-in-frames 0 -f ivf '" +
          stream.path() + "' 2>&1",
      &status);
  ASSERT_EQ(0, status);
  // ffmpeg's own VP9 decoder, not libvpx: an independent reading.
  testing::RunCommand("ffmpeg -v error -nostdin -y -i '" + stream.path() +
                          "' -f rawvideo -pix_fmt yuv420p '" +
                          decoded_raw.path() + "' 2>&1",
                      &status);
  ASSERT_EQ(0, status);
  const std::vector<VideoFrame> theirs =
      testing::ReadI420File(decoded_raw.path(), kWidth, kHeight);
  const std::vector<std::vector<uint8_t>> frames =
      testing::ReadIvfFrames(stream.path());
  ASSERT_FALSE(frames.empty());
  EXPECT_TRUE(IsKeyFrame(frames[0]));
  const std::vector<VideoFrame> ours = DecodeFrames(frames);
  ASSERT_EQ(theirs.size(), ours.size());
  // 300 * 9 / 10 is 270, so at least 271 frames must come out. The encoder may drop a few, but not
  // a tenth of the clip.
  ASSERT_GT(ours.size(), static_cast<size_t>(kFrames * 9 / 10));
  const double their_psnr = testing::MeanPsnr(sources, theirs);
  const double our_psnr = testing::MeanPsnr(sources, ours);
  // The bound is relative because the quality of this stream is set by ffmpeg's encoder: if
  // ffmpeg's decoder reaches 36.0 dB, ours must reach 35.5.
  EXPECT_GE(our_psnr, their_psnr - 0.5);
  RecordProperty("our_psnr_db", std::to_string(our_psnr));
  RecordProperty("ffmpeg_psnr_db", std::to_string(their_psnr));
}

}  // namespace
}  // namespace webrtc
