/*
 * Runs the VP8 encoder and decoder on small generated frames and checks result codes, frame types,
 * picture and layer ids and picture quality. Each test fills in settings, initialises a codec,
 * registers a sink and only then feeds frames, because the results arrive through that callback.
 * The encoder's sink keeps the coded data with its codec info, which the decoder tests wrap in an
 * EncodedImage and play back. Source frames are kept where decoded pictures are compared with them
 * by PSNR. Result codes are WebRTC's numbers: 0 ok, -1 error, -4 bad parameter, -7 uninitialised,
 * 2 slice loss indication wanted.
 */
#include "webrtc/modules/video_coding/codecs/vp8/vp8_impl.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/testing/frame_quality.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"
#include "webrtc/modules/video_coding/testing/decoded_frame_collector.h"
#include "webrtc/modules/video_coding/testing/trace_counter_recorder.h"

namespace webrtc {
namespace {

// Settings for one stream with one temporal layer; tests change fields before InitEncode. Rates
// are in kbit/s. A maximum of 0 does not limit the start rate: 300 with 0 is accepted below, while
// 500 with 300 is refused.
VideoCodecSettings Vp8Settings(int width, int height, int start, int max) {
  VideoCodecSettings s;
  s.codecType = kVideoCodecVP8;
  s.width = static_cast<unsigned short>(width);
  s.height = static_cast<unsigned short>(height);
  s.startBitrate = start;
  s.maxBitrate = max;
  s.maxFramerate = 30;
  s.codecSpecific.VP8.numberOfTemporalLayers = 1;
  // Far longer than the longest run here (40 frames), so periodic key frames stay out and a key
  // frame after the first one needs another cause.
  s.codecSpecific.VP8.keyFrameInterval = 3000;
  return s;
}

// Three streams of the sizes given, with the example rates (kbit/s):
// 50/150/200, 150/500/700 and 600/2000/2500.
VideoCodecSettings ThreeStreams(int width, int height) {
  // The start rate of 1000 matters to the simulcast test: it is enough for the two lower streams
  // but not for the top one.
  VideoCodecSettings s = Vp8Settings(width, height, 1000, 0);
  s.numberOfSimulcastStreams = 3;
  const unsigned rates[3][3] = {{50, 150, 200}, {150, 500, 700},
                                {600, 2000, 2500}};
  for (int i = 0; i < 3; ++i) {
    SimulcastStream& stream = s.simulcastStream[i];
    // Each stream has half the width and height of the next: for 320x192 the shifts by 2, 1 and 0
    // give 80x48, 160x96 and 320x192. The last must equal the full size and the others must keep
    // its aspect ratio, or InitEncode refuses the settings.
    stream.width = static_cast<unsigned short>(width >> (2 - i));
    stream.height = static_cast<unsigned short>(height >> (2 - i));
    stream.numberOfTemporalLayers = 1;
    stream.minBitrate = rates[i][0];
    stream.targetBitrate = rates[i][1];
    stream.maxBitrate = rates[i][2];
  }
  return s;
}

TEST(SimulcastAllocationTest, SharesFollowMinimumTargetAndMaximum) {
  // At 1000 the lowest stream takes its target of 150, which leaves 850. The middle one takes 500,
  // and the 350 left are below the top stream's minimum of 600. The middle stream is then the last
  // one reached and grows to its maximum of 700, so 150 kbit/s stay unassigned. At 2700 the top
  // stream gets the remaining 2050.
  const VideoCodecSettings s = ThreeStreams(320, 192);
  struct Case {
    int kbps;
    std::vector<int> shares;
  } cases[] = {
      {1000, {150, 700, 0}},
      {2700, {150, 500, 2050}},
      // Below every minimum: the lowest stream still gets its own.
      {30, {50, 0, 0}},
      // Plenty: the top stream stops at its maximum.
      {10000, {150, 500, 2500}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.shares, AllocateSimulcastBitrate(s, c.kbps)) << c.kbps;
  // Without simulcast streams the whole rate comes back as a single share, whatever the start rate
  // in the settings.
  EXPECT_EQ(std::vector<int>{777},
            AllocateSimulcastBitrate(Vp8Settings(320, 240, 1, 0), 777));
}

// Each refused row breaks one rule in settings that otherwise pass, so a -4 points to that rule.
// The first and the last row show that both base settings are accepted.
TEST(VP8EncoderTest, InitEncodeValidatesSettings) {
  struct Case {
    const char* name;
    VideoCodecSettings settings;
    int cores;
    int32_t expected;
  };
  std::vector<Case> cases;
  cases.push_back({"plain", Vp8Settings(320, 240, 300, 0), 1, 0});
  cases.push_back({"start above max", Vp8Settings(320, 240, 500, 300), 1, -4});
  cases.push_back({"width 1", Vp8Settings(1, 240, 300, 0), 1, -4});
  cases.push_back({"no cores", Vp8Settings(320, 240, 300, 0), 0, -4});
  VideoCodecSettings no_fps = Vp8Settings(320, 240, 300, 0);
  no_fps.maxFramerate = 0;
  cases.push_back({"frame rate 0", no_fps, 1, -4});
  VideoCodecSettings resilience2 = Vp8Settings(320, 240, 300, 0);
  resilience2.codecSpecific.VP8.resilience = 2;
  cases.push_back({"resilience 2", resilience2, 1, -4});
  // Feedback mode is accepted for a single stream, as the decoder tests rely on, but not together
  // with three.
  VideoCodecSettings feedback_simulcast = ThreeStreams(320, 192);
  feedback_simulcast.codecSpecific.VP8.feedbackModeOn = true;
  cases.push_back({"feedback with simulcast", feedback_simulcast, 1, -4});
  VideoCodecSettings bad_top = ThreeStreams(320, 192);
  // The top stream would be 300 wide while the codec itself is set to 320.
  bad_top.simulcastStream[2].width = 300;
  cases.push_back({"top stream not full size", bad_top, 1, -4});
  VideoCodecSettings bad_aspect = ThreeStreams(320, 192);
  // 80x60 is 4:3, while the full 320x192 is 5:3; a height of 48 would match.
  bad_aspect.simulcastStream[0].height = 60;
  cases.push_back({"aspect differs", bad_aspect, 1, -4});
  cases.push_back({"three streams", ThreeStreams(320, 192), 1, 0});
  // A fresh encoder for each row keeps the outcome of one setup from affecting the next.
  for (Case& c : cases) {
    VP8EncoderImpl encoder;
    EXPECT_EQ(c.expected, encoder.InitEncode(&c.settings, c.cores, 1200))
        << c.name;
  }
}

TEST(VP8EncoderTest, FourTemporalLayersCycleTheirIds) {
  VP8EncoderImpl encoder;
  VideoCodecSettings s = Vp8Settings(160, 96, 300, 0);
  s.codecSpecific.VP8.numberOfTemporalLayers = 4;
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  testing::EncodedFileWriter sink("", "", 160, 96);
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(160, 96);
  for (int i = 0; i < 9; ++i)
    ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
  ASSERT_EQ(9u, sink.images().size());
  // The pattern repeats every eight frames: layers 0 and 1 once each, layer 2 twice and layer 3
  // four times. The ninth frame is there to show the return to layer 0.
  const std::vector<int> expected = {0, 3, 2, 3, 1, 3, 2, 3, 0};
  for (size_t i = 0; i < 9; ++i) {
    const CodecFrameInfoVP8& vp8 = sink.images()[i].info.codecSpecific.VP8;
    EXPECT_EQ(expected[i], vp8.temporal_idx) << i;
    EXPECT_EQ(-1, vp8.key_idx);
    // Picture ids rise by one per frame from whatever id the first image carries, and wrap at 15
    // bits: 0x7FFF is followed by 0.
    EXPECT_EQ((sink.images()[0].info.codecSpecific.VP8.picture_id + i) & 0x7FFF,
              static_cast<size_t>(vp8.picture_id));
    // Partitions cover the image.
    ASSERT_FALSE(sink.images()[i].fragment_offsets.empty());
    EXPECT_EQ(0u, sink.images()[i].fragment_offsets[0]);
  }
  EXPECT_EQ(kKeyFrame, sink.images()[0].type);
  EXPECT_EQ(kDeltaFrame, sink.images()[1].type);
}

// A start rate of 1000 is shared out as 150, 700 and 0, so the top stream begins unsent. Encode
// still reports it, as an empty skip frame, so each call adds three images; the image indices used
// below rest on that.
TEST(VP8EncoderTest, SimulcastDeliversEveryStreamAndSkipsUnsentOnes) {
  VP8EncoderImpl encoder;
  VideoCodecSettings s = ThreeStreams(320, 192);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  testing::EncodedFileWriter sink("", "", 320, 192);
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(320, 192);
  ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
  // A key frame asked for on the stream that is not sent changes nothing.
  const std::vector<EncodedFrameType> top_key = {kDeltaFrame, kDeltaFrame,
                                                 kKeyFrame};
  ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, &top_key));
  ASSERT_EQ(6u, sink.images().size());
  // Encoders report highest first: stream 2 (not sent at 1000), 1, 0.
  const int expected_idx[] = {2, 1, 0, 2, 1, 0};
  const EncodedFrameType expected_type[] = {kSkipFrame, kKeyFrame, kKeyFrame,
                                            kSkipFrame, kDeltaFrame,
                                            kDeltaFrame};
  for (size_t i = 0; i < 6; ++i) {
    const auto& image = sink.images()[i];
    EXPECT_EQ(expected_idx[i], image.info.codecSpecific.VP8.simulcast_idx) << i;
    EXPECT_EQ(expected_type[i], image.type) << i;
    if (expected_type[i] == kSkipFrame) {
      EXPECT_TRUE(image.data.empty());
      EXPECT_EQ(-1, image.info.codecSpecific.VP8.picture_id);
    }
  }
  // Each sent stream with data counts its size under its encoder's index
  // (highest resolution first); the skipped stream counts nothing.
  {
    // Created only after the first two frames, so that it holds the counters of the third frame
    // alone.
    testing::TraceCounterRecorder recorder;
    ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
    ASSERT_EQ(9u, sink.images().size());
    ASSERT_EQ(2u, recorder.counters.size());
    // Images 6, 7 and 8 belong to this frame, from encoders 0, 1 and 2. Encoder 0 is the skipped
    // top stream, so counter 0 goes with id 1 and image 7, and counter 1 with id 2 and image 8.
    for (size_t i = 0; i < 2; ++i) {
      const auto& counter = recorder.counters[i];
      EXPECT_EQ("EncodedFrameSize", counter.name);
      EXPECT_EQ("value", counter.arg);
      EXPECT_TRUE(counter.has_id);
      EXPECT_EQ(i + 1, counter.id);
      EXPECT_EQ(static_cast<int64_t>(sink.images()[7 + i].data.size()),
                counter.value);
    }
  }
  // Raising the rate turns the top stream on, with a key frame.
  ASSERT_EQ(0, encoder.SetRates(2700, 30));
  // The lower streams now take 650, and the 2050 left are above the top stream's minimum of 600.
  // Its images so far were all skipped, so a receiver has nothing to predict from and its first
  // real image must be a key frame. Image 9 is that one, the first of the fourth frame.
  ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
  ASSERT_EQ(12u, sink.images().size());
  EXPECT_EQ(kKeyFrame, sink.images()[9].type);
  EXPECT_EQ(2, sink.images()[9].info.codecSpecific.VP8.simulcast_idx);
  EXPECT_FALSE(sink.images()[9].data.empty());
}

// The receiver confirms a picture it holds, and the encoder answers with a delta frame, so
// recovery costs no key frame. The test judges this by layer id, sync flag and frame type; it does
// not inspect the references themselves.
TEST(VP8EncoderTest, RpsiOfTheKeyFramePredictsOnlyFromIt) {
  VP8EncoderImpl encoder;
  VideoCodecSettings s = Vp8Settings(160, 96, 300, 0);
  s.codecSpecific.VP8.numberOfTemporalLayers = 2;
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  testing::EncodedFileWriter sink("", "", 160, 96);
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(160, 96);
  ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
  // A second frame is needed so that the key frame is no longer the latest picture when it is
  // acknowledged.
  ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
  CodecFrameInfo feedback;
  // Zeroing leaves each flag the test does not set as false, so the RPSI is the only feedback
  // given to the encoder.
  memset(&feedback, 0, sizeof feedback);
  feedback.codecType = kVideoCodecVP8;
  feedback.codecSpecific.VP8.has_received_rpsi = true;
  feedback.codecSpecific.VP8.picture_id_rpsi =
      sink.images()[0].info.codecSpecific.VP8.picture_id;
  ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), &feedback, nullptr));
  ASSERT_EQ(3u, sink.images().size());
  // Treated as a base-layer sync: layer 0 with sync.
  EXPECT_EQ(0, sink.images()[2].info.codecSpecific.VP8.temporal_idx);
  EXPECT_TRUE(sink.images()[2].info.codecSpecific.VP8.layer_sync);
  EXPECT_EQ(kDeltaFrame, sink.images()[2].type);
}

// A single stream with automatic resize asks for a down-scale, with a key
// frame, once the rate falls below width x height / 1000 kbit/s (76 at
// 320x240); the request stands until the rate is above twice or below half
// the rate it was made at, and only a new request brings a new key frame.
TEST(VP8EncoderTest, AutomaticResizeRequestsAKeyFrameOncePerDownScale) {
  struct Step {
    uint32_t kbps;
    EncodedFrameType expected;
  };
  // The rows run in order on one encoder, so each result depends on the rate of the request before
  // it. The rate 24 appears twice because the first frame at that rate only cancels the standing
  // request (24 is below 25); the next one finds none standing and makes a new one.
  const Step with_resize[] = {
      {300, kDeltaFrame},  // enough for the size
      {60, kKeyFrame},     // below 76: down-scale asked for
      {70, kDeltaFrame},   // the request stands
      {110, kDeltaFrame},  // not above twice 60
      {130, kDeltaFrame},  // above twice 60: request cancelled
      {50, kKeyFrame},     // a new request
      {24, kDeltaFrame},   // below half of 50: cancelled again
      {24, kKeyFrame},     // and asked for anew
  };
  for (bool resize : {true, false}) {
    VP8EncoderImpl encoder;
    VideoCodecSettings s = Vp8Settings(320, 240, 300, 0);
    s.codecSpecific.VP8.automaticResizeOn = resize;
    ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
    testing::EncodedFileWriter sink("", "", 320, 240);
    encoder.RegisterEncodedImageCallback(&sink);
    test::FrameGenerator generator(320, 240);
    // The first frame is a key frame at any rate. Encoding it before the steps means that a key
    // frame seen later comes from a resize request.
    ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
    for (const Step& step : with_resize) {
      ASSERT_EQ(0, encoder.SetRates(step.kbps, 30));
      ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
      ASSERT_FALSE(sink.images().empty());
      // Without automatic resize the same rates must give delta frames throughout.
      EXPECT_EQ(resize ? step.expected : kDeltaFrame, sink.images().back().type)
          << step.kbps << (resize ? " with" : " without") << " resize";
    }
  }
}

// With frame dropping and automatic resize, frames of a smaller size go
// through the same encoder, and the stream decodes at the new size.
TEST(VP8EncoderTest, ResizableStreamTakesSmallerFrames) {
  // Frame dropping and automatic resize are both needed: with only one of them, a frame of another
  // size is refused with -4.
  struct Case {
    bool dropping;
    bool resize;
    int32_t expected;
  } cases[] = {{true, true, 0}, {true, false, -4}, {false, true, -4}};
  for (const Case& c : cases) {
    VP8EncoderImpl encoder;
    VideoCodecSettings s = Vp8Settings(320, 240, 600, 0);
    s.codecSpecific.VP8.frameDroppingOn = c.dropping;
    s.codecSpecific.VP8.automaticResizeOn = c.resize;
    ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
    testing::EncodedFileWriter sink("", "", 320, 240);
    encoder.RegisterEncodedImageCallback(&sink);
    test::FrameGenerator large(320, 240), small(160, 120);
    std::vector<VideoFrame> sources;
    for (int i = 0; i < 3; ++i) {
      sources.push_back(large.NextFrame());
      ASSERT_EQ(0, encoder.Encode(sources.back(), nullptr, nullptr));
    }
    std::vector<VideoFrame> smaller;
    for (int i = 0; i < 3; ++i) {
      smaller.push_back(small.NextFrame());
      EXPECT_EQ(c.expected, encoder.Encode(smaller.back(), nullptr, nullptr))
          << c.dropping << c.resize;
    }
    if (c.expected != 0) {
      // A refused frame must not reach the callback, so only the three large images are there and
      // nothing is left to decode.
      EXPECT_EQ(3u, sink.images().size());
      continue;
    }
    // Joined in encoding order, so that index i names a source, its image and its decoded frame
    // alike. This also needs all six frames to be coded, although dropping is on.
    sources.insert(sources.end(), smaller.begin(), smaller.end());
    const auto& images = sink.images();
    ASSERT_EQ(6u, images.size());
    VP8DecoderImpl decoder;
    testing::DecodedFrameCollector collector;
    ASSERT_EQ(0, decoder.InitDecode(&s, 1));
    decoder.RegisterDecodedImageCallback(&collector);
    for (size_t i = 0; i < images.size(); ++i) {
      // EncodedImage takes a writable pointer while the sink's images are const here, hence a
      // copy, which has to live until Decode returns.
      std::vector<uint8_t> data = images[i].data;
      EncodedImage in(data.data(), data.size(), data.size());
      in._frameType = images[i].type;
      in._completeFrame = true;
      // The decoder was set up for 320x240 and is not initialised again; it has to take the new
      // size from the stream.
      ASSERT_EQ(0, decoder.Decode(in, false, nullptr, nullptr, 0)) << i;
    }
    ASSERT_EQ(6u, collector.frames.size());
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(i < 3 ? 320 : 160, collector.frames[i].width()) << i;
      EXPECT_EQ(i < 3 ? 240 : 120, collector.frames[i].height()) << i;
      EXPECT_GT(test::I420PSNR(sources[i], collector.frames[i]), 30.0) << i;
    }
  }
}

using Collector = testing::DecodedFrameCollector;

// Encodes count frames as one stream and appends each source to sources, so that index i matches
// image i of the result. The images are returned by value and stay valid after the encoder and the
// sink are gone. EXPECT is used because gtest's ASSERT macros only work in functions that return
// void.
std::vector<testing::EncodedFileWriter::Image> EncodeFrames(
    int count,
    std::vector<VideoFrame>* sources) {
  VP8EncoderImpl encoder;
  VideoCodecSettings s = Vp8Settings(160, 96, 400, 0);
  EXPECT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  testing::EncodedFileWriter sink("", "", 160, 96);
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(160, 96);
  for (int i = 0; i < count; ++i) {
    sources->push_back(generator.NextFrame());
    EXPECT_EQ(0, encoder.Encode(sources->back(), nullptr, nullptr));
  }
  return sink.images();
}

TEST(VP8DecoderTest, NeedsAKeyFrameFirstThenDecodesWell) {
  std::vector<VideoFrame> sources;
  auto images = EncodeFrames(10, &sources);
  ASSERT_EQ(10u, images.size());
  VP8DecoderImpl decoder;
  Collector collector;
  VideoCodecSettings s = Vp8Settings(160, 96, 400, 0);
  // Image 1 is a delta frame, which cannot be decoded without the key frame before it.
  EncodedImage first(images[1].data.data(), images[1].data.size(),
                     images[1].data.size());
  // Decode before InitDecode has to fail with its own code, -7.
  EXPECT_EQ(-7, decoder.Decode(first, false, nullptr, nullptr, 0));
  ASSERT_EQ(0, decoder.InitDecode(&s, 1));
  decoder.RegisterDecodedImageCallback(&collector);
  // A delta frame before any key frame.
  first._frameType = kDeltaFrame;
  first._completeFrame = true;
  EXPECT_EQ(-1, decoder.Decode(first, false, nullptr, nullptr, 0));
  // A length of 10 without a buffer is a parameter error, and is reported as such even while the
  // decoder is still waiting for a key frame.
  EncodedImage null_image(nullptr, 10, 0);
  EXPECT_EQ(-4, decoder.Decode(null_image, false, nullptr, nullptr, 0));
  // The same decoder now plays the whole stream from its key frame, so the refused inputs must not
  // have left it unusable.
  for (size_t i = 0; i < images.size(); ++i) {
    EncodedImage in(images[i].data.data(), images[i].data.size(),
                    images[i].data.size());
    in._frameType = images[i].type;
    in._completeFrame = true;
    // The decoded frame must carry this timestamp on; below it is compared with the one of the
    // source.
    in._timeStamp = images[i].timestamp;
    EXPECT_EQ(0, decoder.Decode(in, false, nullptr, nullptr, 0)) << i;
  }
  ASSERT_EQ(10u, collector.frames.size());
  for (size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(sources[i].timestamp(), collector.frames[i].timestamp());
    EXPECT_GT(test::I420PSNR(sources[i], collector.frames[i]), 30.0) << i;
  }
  EXPECT_EQ(0, decoder.Reset());
}

TEST(VP8DecoderTest, MoreThanThirtyFramesAfterALossFail) {
  std::vector<VideoFrame> sources;
  auto images = EncodeFrames(40, &sources);
  ASSERT_EQ(40u, images.size());
  VP8DecoderImpl decoder;
  Collector collector;
  VideoCodecSettings s = Vp8Settings(160, 96, 400, 0);
  ASSERT_EQ(0, decoder.InitDecode(&s, 1));
  decoder.RegisterDecodedImageCallback(&collector);
  std::vector<int32_t> results;
  for (size_t i = 0; i < images.size(); ++i) {
    EncodedImage in(images[i].data.data(), images[i].data.size(),
                    images[i].data.size());
    in._frameType = images[i].type;
    in._completeFrame = true;
    // Only the flag tells of a loss; the data is passed whole, so the -1 comes from the decoder's
    // count and not from damaged input. Frames 33 to 39 must return 0 again.
    results.push_back(decoder.Decode(in, i == 2, nullptr, nullptr, 0));
  }
  // The loss at frame 2 starts the count; frame 32 is the 31st since.
  for (size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(i == 32 ? -1 : 0, results[i]) << i;
}

// Records the feedback-mode calls of the decoder.
class FeedbackCollector : public testing::DecodedFrameCollector {
 public:
  // Both callbacks just append, so the lists show the order of the reports as well as their ids.
  int32_t OnReferenceFrameDecoded(uint64_t picture_id) override {
    references.push_back(picture_id);
    return 0;
  }
  int32_t OnFrameDecoded(uint64_t picture_id) override {
    decoded.push_back(picture_id);
    return 0;
  }
  std::vector<uint64_t> references;
  std::vector<uint64_t> decoded;
};

// Decodes the first length bytes of an image; a shorter length imitates a picture cut off on the
// way. The length must not exceed the image's size, or the copy would read past its end. Passing
// image.info hands the decoder the picture id it reports in feedback mode.
int32_t DecodeImage(VP8DecoderImpl* decoder,
                    const testing::EncodedFileWriter::Image& image,
                    size_t length,
                    bool complete) {
  std::vector<uint8_t> data(image.data.begin(), image.data.begin() + length);
  EncodedImage in(data.data(), data.size(), data.size());
  in._frameType = image.type;
  in._completeFrame = complete;
  in._timeStamp = image.timestamp;
  return decoder->Decode(in, false, nullptr, &image.info, 0);
}

// Feedback mode end to end: the key frame is a reference; once the receiver
// acknowledges it (RPSI) the encoder makes each later frame a new golden or
// alt-ref reference, which the decoder reports; every picture is reported.
TEST(VP8DecoderTest, FeedbackModeReportsReferenceUpdates) {
  VP8EncoderImpl encoder;
  VideoCodecSettings s = Vp8Settings(160, 96, 400, 0);
  s.codecSpecific.VP8.feedbackModeOn = true;
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  testing::EncodedFileWriter sink("", "", 160, 96);
  encoder.RegisterEncodedImageCallback(&sink);
  VP8DecoderImpl decoder;
  FeedbackCollector collector;
  ASSERT_EQ(0, decoder.InitDecode(&s, 1));
  decoder.RegisterDecodedImageCallback(&collector);
  test::FrameGenerator generator(160, 96);
  CodecFrameInfo feedback;
  memset(&feedback, 0, sizeof feedback);
  feedback.codecType = kVideoCodecVP8;
  for (int i = 0; i < 4; ++i) {
    // The acknowledgement comes with the third frame. Frame 1 was encoded before it and so is
    // missing from the expected references, which are the ids of frames 0, 2 and 3.
    if (i == 2) {
      feedback.codecSpecific.VP8.has_received_rpsi = true;
      feedback.codecSpecific.VP8.picture_id_rpsi =
          sink.images()[0].info.codecSpecific.VP8.picture_id;
    }
    ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), &feedback, nullptr));
    // Cleared so that the acknowledgement is delivered once; frame 3 is still expected to become a
    // reference without a second one.
    feedback.codecSpecific.VP8.has_received_rpsi = false;
    ASSERT_EQ(static_cast<size_t>(i + 1), sink.images().size());
    const auto& image = sink.images().back();
    EXPECT_EQ(0, DecodeImage(&decoder, image, image.data.size(), true)) << i;
  }
  std::vector<uint64_t> ids;
  for (const auto& image : sink.images())
    ids.push_back(image.info.codecSpecific.VP8.picture_id);
  EXPECT_EQ(kKeyFrame, sink.images()[0].type);
  EXPECT_EQ(ids, collector.decoded);
  EXPECT_EQ((std::vector<uint64_t>{ids[0], ids[2], ids[3]}),
            collector.references);
  EXPECT_EQ(4u, collector.frames.size());
  // Without a picture id nothing is reported, the picture still shows.
  ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
  // A copy, so that the id can be removed without touching the sink's own image.
  testing::EncodedFileWriter::Image anonymous = sink.images().back();
  anonymous.info.codecSpecific.VP8.picture_id = -1;
  EXPECT_EQ(0, DecodeImage(&decoder, anonymous, anonymous.data.size(), true));
  EXPECT_EQ(4u, collector.decoded.size());
  EXPECT_EQ(5u, collector.frames.size());
}

// Feedback mode on damaged input: a picture the decoder marks as corrupted
// is still reported as decoded but asks for a slice loss indication (2);
// an incomplete key frame fails.
TEST(VP8DecoderTest, FeedbackModeAnswersCorruptionWithTwo) {
  VP8EncoderImpl encoder;
  VideoCodecSettings s = Vp8Settings(160, 96, 400, 0);
  s.codecSpecific.VP8.feedbackModeOn = true;
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  testing::EncodedFileWriter sink("", "", 160, 96);
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(160, 96);
  // One entry, because there is one stream; it is passed for the last frame only.
  const std::vector<EncodedFrameType> key = {kKeyFrame};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr,
                                i == 3 ? &key : nullptr));
  }
  const auto& images = sink.images();
  ASSERT_EQ(4u, images.size());
  // The final check needs a key frame. It passes the whole data with the complete flag off, so the
  // flag alone has to cause the -1.
  ASSERT_EQ(kKeyFrame, images[3].type);

  VP8DecoderImpl decoder;
  FeedbackCollector collector;
  ASSERT_EQ(0, decoder.InitDecode(&s, 1));
  decoder.RegisterDecodedImageCallback(&collector);
  // Two intact pictures come first, so that the result of 2 for the third can be put down to its
  // missing end.
  ASSERT_EQ(0, DecodeImage(&decoder, images[0], images[0].data.size(), true));
  ASSERT_EQ(0, DecodeImage(&decoder, images[1], images[1].data.size(), true));
  // The delta frame cut short: its last partition ends early.
  EXPECT_EQ(2, DecodeImage(&decoder, images[2], images[2].data.size() * 3 / 4,
                           true));
  // The cut picture counts as decoded too. The encoder never got an RPSI, so the key frame is the
  // only reference update reported.
  EXPECT_EQ(3u, collector.decoded.size());
  EXPECT_EQ(1u, collector.references.size());
  // A key frame not wholly received.
  EXPECT_EQ(-1, DecodeImage(&decoder, images[3], images[3].data.size(), false));
}

}  // namespace
}  // namespace webrtc
