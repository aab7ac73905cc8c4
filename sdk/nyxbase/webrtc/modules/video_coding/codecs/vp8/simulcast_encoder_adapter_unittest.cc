/*
 * Checks the rate split on its own, then the adapter around scripted encoders that record the
 * rates they are given, and last around the real VP8 encoder. ThreeStreams supplies the settings
 * throughout, so the expected numbers all follow from its rate table. The factories stand between
 * the test and the adapter: ScriptedFactory also hands the test pointers to the encoders it makes,
 * while Vp8Factory leaves only the encoded images to look at.
 */
#include "webrtc/modules/video_coding/codecs/vp8/simulcast_encoder_adapter.h"

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/video_coding/codecs/vp8/vp8.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"
#include "webrtc/modules/video_coding/testing/scripted_video_codec.h"

namespace webrtc {
namespace {

// Three streams with the example rates (kbit/s): 50/150/200, 150/500/700
// and 600/2000/2500.
VideoCodecSettings ThreeStreams(int width, int height, int start) {
  VideoCodecSettings s;
  s.codecType = kVideoCodecVP8;
  s.width = static_cast<unsigned short>(width);
  s.height = static_cast<unsigned short>(height);
  s.startBitrate = start;
  s.maxFramerate = 30;
  s.codecSpecific.VP8.keyFrameInterval = 3000;
  s.numberOfSimulcastStreams = 3;
  const unsigned rates[3][3] = {{50, 150, 200}, {150, 500, 700},
                                {600, 2000, 2500}};
  for (int i = 0; i < 3; ++i) {
    SimulcastStream& stream = s.simulcastStream[i];
    // Each stream doubles the one below: 320x192 gives 80x48, 160x96 and 320x192. Both sides
    // should divide by 4, or the shifts round and the aspect ratios may no longer match.
    stream.width = static_cast<unsigned short>(width >> (2 - i));
    stream.height = static_cast<unsigned short>(height >> (2 - i));
    stream.numberOfTemporalLayers = 1;
    stream.minBitrate = rates[i][0];
    stream.targetBitrate = rates[i][1];
    stream.maxBitrate = rates[i][2];
  }
  return s;
}

TEST(SimulcastStreamShareTest, SharesAndSendStates) {
  const VideoCodecSettings s = ThreeStreams(320, 192, 1000);
  struct Case {
    int kbps;
    int shares[3];
    bool sent[3];
  } cases[] = {
      {1000, {150, 700, 700}, {true, true, false}},
      {2700, {150, 500, 2050}, {true, true, true}},
      // Below stream 0's minimum: not sent, at its own maximum.
      {30, {200, 200, 700}, {false, false, false}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 3; ++i) {
      // Starts as the opposite of the expected answer, so a call that never writes the flag fails.
      bool send = !c.sent[i];
      EXPECT_EQ(c.shares[i], SimulcastStreamShare(s, 3, i, c.kbps, &send))
          << c.kbps << " " << i;
      EXPECT_EQ(c.sent[i], send) << c.kbps << " " << i;
    }
  }
}

// Keeps a list of what it made without owning it: the adapter returns each encoder through
// Destroy, and the listed pointers are dead after Release, another InitEncode that gets that far,
// or the adapter's end.
class ScriptedFactory : public VideoEncoderFactory {
 public:
  explicit ScriptedFactory(std::vector<testing::ScriptedVideoEncoder*>* made)
      : made_(made) {}
  VideoEncoder* Create() override {
    made_->push_back(new testing::ScriptedVideoEncoder());
    return made_->back();
  }
  void Destroy(VideoEncoder* encoder) override { delete encoder; }

 private:
  std::vector<testing::ScriptedVideoEncoder*>* made_;
};

TEST(SimulcastEncoderAdapterTest, GivesEachStreamItsShare) {
  std::vector<testing::ScriptedVideoEncoder*> made;
  SimulcastEncoderAdapter adapter(new ScriptedFactory(&made));
  VideoCodecSettings s = ThreeStreams(320, 192, 1000);
  // No encoders exist before InitEncode, so the rate is refused as uninitialised; a zero frame
  // rate below is a parameter error.
  EXPECT_EQ(-7, adapter.SetRates(1000, 30));
  ASSERT_EQ(0, adapter.InitEncode(&s, 1, 1200));
  ASSERT_EQ(3u, made.size());
  EXPECT_EQ(-4, adapter.SetRates(1000, 0));
  ASSERT_EQ(0, adapter.SetRates(1000, 30));
  EXPECT_EQ(150u, made[0]->last_bitrate);
  EXPECT_EQ(700u, made[1]->last_bitrate);
  EXPECT_EQ(700u, made[2]->last_bitrate);
  VideoCodecSettings bad = s;
  // 160x50 breaks the 320x192 shape: 320 * 50 = 16000 against 192 * 160 = 30720. The old encoders
  // are released before this is found, so made must not be read afterwards.
  bad.simulcastStream[1].height = 50;
  EXPECT_EQ(-4, adapter.InitEncode(&bad, 1, 1200));
}

// A stream that is not sent is handed the maximum of the stream below it,
// which may lie above the codec's own maximum: with a target rate and two
// temporal layers in the first stream, no stream gets more than that maximum.
TEST(SimulcastEncoderAdapterTest, TwoTemporalLayersCapTheSharesAtTheMaximum) {
  const struct {
    const char* what;
    unsigned target;
    unsigned char layers;
    unsigned top_share;
  } cases[] = {
      {"two layers with a target", 1000, 2, 600},
      {"one layer", 1000, 1, 700},
      {"three layers", 1000, 3, 700},
      {"two layers without a target", 0, 2, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<testing::ScriptedVideoEncoder*> made;
    SimulcastEncoderAdapter adapter(new ScriptedFactory(&made));
    // The start rate may not exceed the maximum set next, or InitEncode would refuse the settings.
    VideoCodecSettings s = ThreeStreams(320, 192, 600);
    s.maxBitrate = 600;
    s.targetBitrate = c.target;
    s.simulcastStream[0].numberOfTemporalLayers = c.layers;
    ASSERT_EQ(0, adapter.InitEncode(&s, 1, 1200));
    ASSERT_EQ(3u, made.size());
    // 600: streams 0 and 1 sent (150 and 450), stream 2 not (stream 1's 700).
    ASSERT_EQ(0, adapter.SetRates(600, 30));
    // Stream 0 stays at its target because 600 also covers the 300 that stream 1 needs; stream 1
    // takes the remaining 450, which is below its maximum of 700.
    EXPECT_EQ(150u, made[0]->last_bitrate);
    EXPECT_EQ(450u, made[1]->last_bitrate);
    EXPECT_EQ(c.top_share, made[2]->last_bitrate);
  }
}

class Vp8Factory : public VideoEncoderFactory {
 public:
  VideoEncoder* Create() override { return VP8Encoder::Create(); }
  void Destroy(VideoEncoder* encoder) override { delete encoder; }
};

TEST(SimulcastEncoderAdapterTest, UnsentStreamsSkipAndASentOneStartsWithAKey) {
  SimulcastEncoderAdapter adapter(new Vp8Factory());
  VideoCodecSettings s = ThreeStreams(320, 192, 1000);
  ASSERT_EQ(0, adapter.InitEncode(&s, 1, 1200));
  testing::EncodedFileWriter sink("", "", 320, 192);
  adapter.RegisterEncodedImageCallback(&sink);
  // A frame of no stream's size is scaled for each.
  test::FrameGenerator generator(640, 384);
  ASSERT_EQ(0, adapter.Encode(generator.NextFrame(), nullptr, nullptr));
  ASSERT_EQ(0, adapter.Encode(generator.NextFrame(), nullptr, nullptr));
  // Two frames times three streams: the unsent stream reports as well. The loop relies on images
  // arriving in stream order.
  ASSERT_EQ(6u, sink.images().size());
  for (size_t i = 0; i < 6; ++i) {
    const auto& image = sink.images()[i];
    const int idx = static_cast<int>(i % 3);
    EXPECT_EQ(idx, image.info.codecSpecific.VP8.simulcast_idx);
    if (idx == 2) {
      EXPECT_EQ(kSkipFrame, image.type);
      EXPECT_TRUE(image.data.empty());
      EXPECT_EQ(-1, image.info.codecSpecific.VP8.key_idx);
    } else {
      // The first frame is a key frame without being asked for, as no frame types were passed.
      EXPECT_EQ(i < 3 ? kKeyFrame : kDeltaFrame, image.type) << i;
    }
  }
  // 2700 passes the 1250 that stream 2 needs. Switching it on requests a key frame, which the next
  // Encode applies to streams 0 and 1 as well.
  ASSERT_EQ(0, adapter.SetRates(2700, 30));
  ASSERT_EQ(0, adapter.Encode(generator.NextFrame(), nullptr, nullptr));
  ASSERT_EQ(9u, sink.images().size());
  for (size_t i = 6; i < 9; ++i) {
    EXPECT_EQ(kKeyFrame, sink.images()[i].type) << i;
    EXPECT_FALSE(sink.images()[i].data.empty());
  }
}

}  // namespace
}  // namespace webrtc
