/*
 * Checks the frame buffer pool by itself, the encoder's parameter and rate handling, and a full
 * round trip from generated frames through encoder and decoder. Results are compared as raw
 * numbers: -1 is a general error, -4 a bad parameter and -7 a missing initialisation or callback.
 * The round trip counts pool buffers while a sink holds and drops decoded frames, which shows that
 * pictures are handed out without a copy and their buffers reused.
 */
#include "webrtc/modules/video_coding/codecs/vp9/vp9_impl.h"

#include <vpx/vpx_encoder.h>

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/testing/frame_quality.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"
#include "webrtc/modules/video_coding/testing/trace_counter_recorder.h"

namespace webrtc {
namespace {

// Rates are in kbit/s, and a max of 0 means no cap. The frame rate is fixed at 30; cases that need
// another one change the returned struct.
VideoCodecSettings Settings(int width, int height, int start, int max) {
  VideoCodecSettings s;
  s.codecType = kVideoCodecVP9;
  s.width = static_cast<unsigned short>(width);
  s.height = static_cast<unsigned short>(height);
  s.startBitrate = start;
  s.maxBitrate = max;
  s.maxFramerate = 30;
  s.codecSpecific.VP9.keyFrameInterval = 3000;
  return s;
}

TEST(Vp9FrameBufferPoolTest, ReusesFreedBuffersAndWarnsFromTheEleventh) {
  Vp9FrameBufferPool pool;
  {
    auto a = pool.GetFrameBuffer(100);
    EXPECT_EQ(100u, a->GetDataSize());
    EXPECT_EQ(1, pool.BuffersInUse());
  }
  // The only reference went with the block above, so the buffer counts as free although the pool
  // still has it.
  EXPECT_EQ(0, pool.BuffersInUse());
  // The freed buffer comes back, grown to the new size.
  auto again = pool.GetFrameBuffer(200);
  EXPECT_EQ(200u, again->GetDataSize());
  std::vector<rtc::scoped_refptr<Vp9FrameBufferPool::Vp9FrameBuffer>> held;
  // A second reference to the same buffer, which adds nothing to the count.
  held.push_back(again);
  rtc::LogCapture log(rtc::LS_WARNING);
  // All earlier buffers are held, so each call must allocate. With the one already in use these
  // ten make 11, and only the last goes past the limit of 10, hence a single warning.
  for (int i = 0; i < 10; ++i)
    held.push_back(pool.GetFrameBuffer(50));
  EXPECT_EQ(11, pool.BuffersInUse());
  int warnings = 0;
  for (const std::string& line : log.Messages()) {
    if (line.find("Vp9FrameBuffers have been allocated by a Vp9FrameBufferPool "
                  "(exceeding what is considered reasonable, 10).") !=
        std::string::npos) {
      ++warnings;
    }
  }
  EXPECT_EQ(1, warnings);
  pool.ClearPool();
  // The count covers only what the pool itself tracks: held still owns all eleven buffers, yet the
  // cleared pool reports 0.
  EXPECT_EQ(0, pool.BuffersInUse());
}

TEST(VP9EncoderTest, InitValidatesSettings) {
  struct Case {
    const char* name;
    VideoCodecSettings settings;
    int cores;
    int32_t expected;
  };
  std::vector<Case> cases;
  cases.push_back({"plain", Settings(320, 240, 300, 0), 1, 0});
  // 500 exceeds the cap of 300. The other cases leave the cap at 0, so each fails on its own field
  // alone.
  cases.push_back({"start above max", Settings(320, 240, 500, 300), 1, -4});
  cases.push_back({"width 0", Settings(0, 240, 300, 0), 1, -4});
  cases.push_back({"height 0", Settings(320, 0, 300, 0), 1, -4});
  cases.push_back({"no cores", Settings(320, 240, 300, 0), 0, -4});
  VideoCodecSettings no_fps = Settings(320, 240, 300, 0);
  no_fps.maxFramerate = 0;
  cases.push_back({"frame rate 0", no_fps, 1, -4});
  for (Case& c : cases) {
    VP9EncoderImpl encoder;
    EXPECT_EQ(c.expected, encoder.InitEncode(&c.settings, c.cores, 1200))
        << c.name;
    // A failed initialisation leaves nothing to encode with.
    if (c.expected != 0) {
      // InitEncode returned before setting inited_, so the valid rates passed here are never
      // looked at.
      EXPECT_EQ(-7, encoder.SetRates(300, 30)) << c.name;
    }
  }
  VP9EncoderImpl encoder;
  EXPECT_EQ(-4, encoder.InitEncode(nullptr, 1, 1200));
  VP9DecoderImpl decoder;
  // Reset needs the settings of an earlier InitDecode, so it fails on a new decoder and succeeds
  // further down.
  EXPECT_EQ(-7, decoder.Reset());
  EXPECT_EQ(-4, decoder.InitDecode(nullptr, 1));
  VideoCodecSettings s = Settings(320, 240, 300, 0);
  ASSERT_EQ(0, decoder.InitDecode(&s, 1));
  EXPECT_EQ(0, decoder.Reset());
  // No callback yet.
  uint8_t byte = 0;
  EncodedImage image(&byte, 1, 1);
  // A complete key frame, so that the missing callback is what turns it away and not the wait for
  // a key frame.
  image._frameType = kKeyFrame;
  image._completeFrame = true;
  EXPECT_EQ(-7, decoder.Decode(image, false, nullptr, nullptr, 0));
}

TEST(VP9EncoderTest, SpeedBySizeAndRatesCappedAtTheMaximum) {
  struct Case {
    // 352x288 sits exactly on the limit and still gets the slower setting; 640x480 is above it.
    int width, height, speed;
  } cases[] = {{352, 288, 5}, {640, 480, 7}};
  for (const Case& c : cases) {
    VP9EncoderImpl encoder;
    VideoCodecSettings s = Settings(c.width, c.height, 300, 2500);
    ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
    EXPECT_EQ(c.speed, encoder.cpu_speed());
  }
  VP9EncoderImpl encoder;
  EXPECT_EQ(-7, encoder.SetRates(100, 30));
  VideoCodecSettings s = Settings(160, 96, 300, 2500);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  EXPECT_EQ(0, encoder.SetRates(5000, 30));
  // The request for 5000 succeeded but was cut to the maximum given at initialisation.
  EXPECT_EQ(2500u, encoder.config()->rc_target_bitrate);
  EXPECT_EQ(-4, encoder.SetRates(100, 0));
  VideoCodecSettings bad = Settings(160, 96, 3000, 2500);
  // A start rate of 3000 above the maximum of 2500 is refused on an encoder that is already
  // running, too.
  EXPECT_EQ(-4, encoder.InitEncode(&bad, 1, 1200));
}

// Stands in for a renderer. Its copies of the frames share the decoded buffers, so the pool counts
// below depend on when this vector is cleared.
class Holder : public DecodedImageCallback {
 public:
  int32_t OnDecodedFrame(VideoFrame& frame) override {
    frames.push_back(frame);
    return 0;
  }
  std::vector<VideoFrame> frames;
};

TEST(VP9CodecTest, DecodesWithoutCopyKeyFirstAndReusesReleasedBuffers) {
  VP9EncoderImpl encoder;
  VideoCodecSettings s = Settings(160, 96, 400, 0);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  testing::EncodedFileWriter sink("", "", 160, 96);
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(160, 96);
  std::vector<VideoFrame> sources;
  for (int i = 0; i < 20; ++i) {
    sources.push_back(generator.NextFrame());
    ASSERT_EQ(0, encoder.Encode(sources.back(), nullptr, nullptr));
  }
  // One image per frame: nothing was dropped, so the indices of images and sources match.
  ASSERT_EQ(20u, sink.images().size());
  {
    // Every encoded frame counts its size.
    testing::TraceCounterRecorder recorder;
    // Encoded while the recorder exists, so exactly one counter is expected; the first 20 frames
    // came before it.
    ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
    ASSERT_EQ(21u, sink.images().size());
    ASSERT_EQ(1u, recorder.counters.size());
    EXPECT_EQ("EncodedFrameSize", recorder.counters[0].name);
    EXPECT_EQ("value", recorder.counters[0].arg);
    EXPECT_FALSE(recorder.counters[0].has_id);
    EXPECT_EQ(static_cast<int64_t>(sink.images()[20].data.size()),
              recorder.counters[0].value);
  }
  // No frame types were passed to Encode; the first frame of a stream is a key frame anyway.
  EXPECT_EQ(kKeyFrame, sink.images()[0].type);
  EXPECT_EQ(kVideoCodecVP9, sink.images()[0].info.codecType);
  EXPECT_EQ(255, sink.images()[0].info.codecSpecific.VP9.temporal_idx);

  VP9DecoderImpl decoder;
  Holder renderer;
  ASSERT_EQ(0, decoder.InitDecode(&s, 1));
  decoder.RegisterDecodedImageCallback(&renderer);
  auto decode = [&](size_t i) {
    // A copy that ends with the call: decoded pictures must not depend on the input bytes.
    std::vector<uint8_t> data = sink.images()[i].data;
    EncodedImage in(data.data(), data.size(), data.size());
    in._frameType = sink.images()[i].type;
    in._completeFrame = true;
    in._timeStamp = sink.images()[i].timestamp;
    return decoder.Decode(in, false, nullptr, nullptr, 0);
  };
  // Refused before reaching libvpx, so the decoder still waits and accepts image 0 next.
  EXPECT_EQ(-1, decode(1));  // a delta frame before any key frame
  for (size_t i = 0; i < 10; ++i)
    ASSERT_EQ(0, decode(i)) << i;
  ASSERT_EQ(10u, renderer.frames.size());
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(sources[i].timestamp(), renderer.frames[i].timestamp());
    // The codec is lossy, so the pictures are compared by likeness. The check runs after all ten
    // decodes, and would thus also catch a held buffer being overwritten by a later frame.
    EXPECT_GT(test::I420PSNR(sources[i], renderer.frames[i]), 30.0) << i;
  }
  const int in_use = decoder.pool()->BuffersInUse();
  // Ten held frames need ten separate buffers; the decoder may hold further ones as references, so
  // the count is only bounded from below.
  EXPECT_GE(in_use, 10);
  // The renderer lets go of its frames on its own thread; the next decodes
  // take the freed buffers instead of new ones.
  std::thread render([&renderer] { renderer.frames.clear(); });
  // Joined before counting, so the frames are certainly gone.
  render.join();
  // Less but not necessarily zero, as the decoder keeps its reference frames.
  EXPECT_LT(decoder.pool()->BuffersInUse(), in_use);
  for (size_t i = 10; i < 20; ++i) {
    ASSERT_EQ(0, decode(i)) << i;
    std::thread drop([&renderer] { renderer.frames.clear(); });
    drop.join();
  }
  // VP9 keeps at most eight reference frames, so with the renderer dropping each picture the count
  // stays small. Without reuse, the ten further decodes would push it up.
  EXPECT_LE(decoder.pool()->BuffersInUse(), 10);
}

}  // namespace
}  // namespace webrtc
