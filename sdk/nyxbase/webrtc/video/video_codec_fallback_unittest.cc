/*
 * Drives the decoder and encoder fallback wrappers with scripted application codecs, whose results
 * are set in advance, and with the real VP8 software codecs. The decoder fixture encodes a
 * six-frame stream, feeds chosen frames to the wrapper and checks what the scripted decoder and
 * the frame callback saw. The encoder tests make InitEncode fail or pass, then look at whether a
 * frame ends up as an image in the sink or as a call in the scripted encoder's log. A further test
 * pins the mapping from codec types to software types.
 */
#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8_impl.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"
#include "webrtc/modules/video_coding/testing/scripted_video_codec.h"
#include "webrtc/video/video_decoder_fallback.h"
#include "webrtc/video/video_encoder_fallback.h"

namespace webrtc {
namespace {

VideoCodecSettings Vp8Settings() {
  VideoCodecSettings s;
  s.codecType = kVideoCodecVP8;
  s.width = 160;
  s.height = 96;
  s.startBitrate = 300;
  s.maxFramerate = 30;
  s.codecSpecific.VP8.numberOfTemporalLayers = 1;
  // The interval is far longer than the streams here, so key frames come from the start of the
  // stream or an explicit request.
  s.codecSpecific.VP8.keyFrameInterval = 3000;
  return s;
}

class Collector : public DecodedImageCallback {
 public:
  int32_t OnDecodedFrame(VideoFrame&) override {
    ++count;
    return 0;
  }
  int count = 0;
};

// A short real VP8 stream, so that the software decoder has work to do.
std::vector<testing::EncodedFileWriter::Image> Vp8Stream(int frames) {
  VP8EncoderImpl encoder;
  VideoCodecSettings s = Vp8Settings();
  EXPECT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  testing::EncodedFileWriter sink("", "", 160, 96);
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(160, 96);
  const std::vector<EncodedFrameType> key = {kKeyFrame};
  // Frame 0 is a key frame because it opens the stream and frame 3 because it is requested, which
  // gives key, delta, delta, key, delta, delta.
  for (int i = 0; i < frames; ++i)
    encoder.Encode(generator.NextFrame(), nullptr, i == 3 ? &key : nullptr);
  return sink.images();
}

class DecoderFallbackTest : public ::testing::Test {
 protected:
  DecoderFallbackTest()
      : stream_(Vp8Stream(6)), wrapper_(kVideoCodecVP8, &app_) {}

  // Feeds frame i to the wrapper. The image points into stream_ instead of copying, so stream_
  // must not change during the call.
  int32_t Decode(size_t i) {
    EncodedImage image(stream_[i].data.data(), stream_[i].data.size(),
                       stream_[i].data.size());
    image._frameType = stream_[i].type;
    image._completeFrame = true;
    return wrapper_.Decode(image, false, nullptr, nullptr, 0);
  }

  std::vector<testing::EncodedFileWriter::Image> stream_;
  // Declared before wrapper_, which keeps a raw pointer to it, so it is built first and destroyed
  // last of the two.
  testing::ScriptedVideoDecoder app_;
  VideoDecoderSoftwareFallbackWrapper wrapper_;
  Collector collector_;
};

TEST_F(DecoderFallbackTest, DeltaFramesSkipTheAppDecoderUntilAKeyFrameDecodes) {
  ASSERT_EQ(6u, stream_.size());
  ASSERT_EQ(kKeyFrame, stream_[3].type);
  VideoCodecSettings s = Vp8Settings();
  // The callback registered before the fallback reaches it.
  wrapper_.RegisterDecodedImageCallback(&collector_);
  ASSERT_EQ(0, wrapper_.InitDecode(&s, 1));
  // The results are consumed in order, one per frame that reaches the scripted decoder: frame 0
  // asks for the fallback and frame 3 succeeds. Frames 1 and 2 take none, as they go straight to
  // the software decoder.
  app_.decode_results = {kCodecFallbackSoftware, 0};
  EXPECT_EQ(0, Decode(0));
  EXPECT_TRUE(wrapper_.falling_back());
  EXPECT_EQ(0, Decode(1));
  EXPECT_EQ(0, Decode(2));
  // Only the first key frame reached the application's decoder so far.
  EXPECT_EQ(std::vector<EncodedFrameType>{kKeyFrame}, app_.decoded_types);
  // One callback each for frames 0, 1 and 2; frame 0 counts because the wrapper hands the refused
  // frame to the software decoder in the same call.
  EXPECT_EQ(3, collector_.count);
  // The next key frame goes to it, decodes with 0: the fallback ends.
  EXPECT_EQ(0, Decode(3));
  EXPECT_FALSE(wrapper_.falling_back());
  // A delta frame again, but with the fallback gone it goes to the application's decoder, as the
  // third recorded type shows.
  EXPECT_EQ(0, Decode(4));
  EXPECT_EQ((std::vector<EncodedFrameType>{kKeyFrame, kKeyFrame, kDeltaFrame}),
            app_.decoded_types);
}

TEST_F(DecoderFallbackTest, AnOrdinaryErrorKeepsTheFallback) {
  VideoCodecSettings s = Vp8Settings();
  ASSERT_EQ(0, wrapper_.InitDecode(&s, 1));
  wrapper_.RegisterDecodedImageCallback(&collector_);
  app_.decode_results = {kCodecFallbackSoftware, kCodecError};
  EXPECT_EQ(0, Decode(0));
  // Key frame 3 is offered to the application's decoder, and its plain error goes back to the
  // caller without the software decoder trying the frame.
  EXPECT_EQ(-1, Decode(3));
  EXPECT_TRUE(wrapper_.falling_back());
  // The fallback still decodes what follows the key frame it did not see.
  EXPECT_EQ(0, Decode(1));
  // Frames 0 and 1 were delivered. The software decoder saw them back to back, so delta frame 1
  // still had its reference.
  EXPECT_EQ(2, collector_.count);
}

TEST_F(DecoderFallbackTest, OtherResultsPassThroughAndReleaseReachesBoth) {
  VideoCodecSettings s = Vp8Settings();
  app_.init_results = {-4};
  EXPECT_EQ(-4, wrapper_.InitDecode(&s, 1));
  // Neither value is success or the fallback request, so Decode returns both unchanged and no
  // software decoder is created.
  app_.decode_results = {1, -1};
  EXPECT_EQ(1, Decode(0));
  EXPECT_EQ(-1, Decode(0));
  EXPECT_FALSE(wrapper_.falling_back());
  app_.release_results = {-3};
  EXPECT_EQ(-3, wrapper_.Release());
}

TEST(DecoderFallbackTypeTest, UnsupportedTypeReturnsTheRequestToTheCaller) {
  testing::ScriptedVideoDecoder app;
  VideoDecoderSoftwareFallbackWrapper wrapper(kVideoCodecI420, &app);
  VideoCodecSettings s;
  wrapper.InitDecode(&s, 1);
  // I420 has no software decoder, so the wrapper cannot act on the request and returns the same
  // code.
  app.decode_results = {kCodecFallbackSoftware};
  uint8_t byte = 0;
  EncodedImage image(&byte, 1, 1);
  image._frameType = kKeyFrame;
  EXPECT_EQ(kCodecFallbackSoftware,
            wrapper.Decode(image, false, nullptr, nullptr, 0));
  EXPECT_FALSE(wrapper.falling_back());
}

TEST(CodecTypeMappingTest, MapsTheFourSoftwareCodecs) {
  // The numbers pin the enum values, which must agree between encoder and decoder: H.264 is 0,
  // H.265 is 1, VP8 is 2, VP9 is 3, and 4 stands for no software codec.
  struct Case {
    VideoCodecType type;
    int software;
  } cases[] = {{kVideoCodecVP8, 2}, {kVideoCodecVP9, 3}, {kVideoCodecH264, 0},
               {kVideoCodecH265, 1}, {kVideoCodecI420, 4},
               {kVideoCodecGeneric, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.software, EncoderTypeOf(c.type)) << c.type;
    EXPECT_EQ(c.software, DecoderTypeOf(c.type)) << c.type;
  }
  EXPECT_EQ(nullptr, VideoEncoder::Create(VideoEncoder::kUnsupportedCodec));
  EXPECT_EQ(nullptr, VideoDecoder::Create(VideoDecoder::kUnsupportedCodec));
}

TEST(EncoderFallbackTest, FailedInitEncodesInSoftwareUntilTheNextGoodInit) {
  testing::ScriptedVideoEncoder app;
  VideoEncoderSoftwareFallbackWrapper wrapper(kVideoCodecVP8, &app);
  testing::EncodedFileWriter sink("", "", 160, 96);
  EXPECT_EQ(0, wrapper.RegisterEncodedImageCallback(&sink));
  VideoCodecSettings s = Vp8Settings();
  app.init_results = {kCodecError};
  // The application's failure is hidden: the software encoder starts in its place and the wrapper
  // answers 0.
  ASSERT_EQ(0, wrapper.InitEncode(&s, 1, 1200));
  EXPECT_TRUE(wrapper.falling_back());
  test::FrameGenerator generator(160, 96);
  EXPECT_EQ(0, wrapper.Encode(generator.NextFrame(), nullptr, nullptr));
  // The sink was registered before the fallback existed, so this image shows that the wrapper
  // passed the callback on.
  ASSERT_EQ(1u, sink.images().size());
  EXPECT_EQ(kVideoCodecVP8, sink.images()[0].info.codecType);
  // Rates reach both; the fallback's answer counts.
  app.rates_results = {-1};
  EXPECT_EQ(0, wrapper.SetRates(200, 30));
  // The application's encoder got the new rate even though its -1 was ignored.
  EXPECT_EQ(200u, app.last_bitrate);
  // Not forwarded.
  EXPECT_EQ(-1, wrapper.EnablePeriodicKeyFrames(true));
  EXPECT_EQ(-1, wrapper.GetCodecConfigParameters(nullptr, 0));

  // The application's encoder passes now: the fallback is gone and the
  // callback is handed to it again.
  app.calls.clear();
  // The one scripted failure is used up, so this init succeeds.
  ASSERT_EQ(0, wrapper.InitEncode(&s, 1, 1200));
  EXPECT_FALSE(wrapper.falling_back());
  EXPECT_EQ((std::vector<std::string>{"InitEncode",
                                      "RegisterEncodedImageCallback"}),
            app.calls);
  EXPECT_EQ(&sink, app.callback);
  EXPECT_EQ(0, wrapper.Encode(generator.NextFrame(), nullptr, nullptr));
  // Still the one image from before: the second frame went to the scripted encoder, which
  // delivered none to the sink.
  EXPECT_EQ(1u, sink.images().size());
  EXPECT_EQ("Encode", app.calls.back());
}

TEST(EncoderFallbackTest, NoSoftwareCodecOrItsFailureReturnsTheAppError) {
  testing::ScriptedVideoEncoder app;
  VideoEncoderSoftwareFallbackWrapper unsupported(kVideoCodecI420, &app);
  VideoCodecSettings s = Vp8Settings();
  app.init_results = {-4};
  // With no software encoder to try, the caller sees the application's own -4.
  EXPECT_EQ(-4, unsupported.InitEncode(&s, 1, 1200));
  EXPECT_FALSE(unsupported.falling_back());

  testing::ScriptedVideoEncoder app2;
  VideoEncoderSoftwareFallbackWrapper wrapper(kVideoCodecVP8, &app2);
  VideoCodecSettings bad = Vp8Settings();
  bad.width = 1;  // the software encoder refuses it too
  app2.init_results = {-1};
  // Here a software encoder exists but its init fails as well, so the wrapper drops it and returns
  // the application's error.
  EXPECT_EQ(-1, wrapper.InitEncode(&bad, 1, 1200));
  EXPECT_FALSE(wrapper.falling_back());
  EXPECT_EQ(0, wrapper.Release());
  EXPECT_EQ("Release", app2.calls.back());
}

}  // namespace
}  // namespace webrtc
