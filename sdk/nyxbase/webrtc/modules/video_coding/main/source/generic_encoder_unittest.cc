/*
 * Tests the encoder wrapper and its callback with a fake encoder that records the rates and frame
 * types it gets and returns scripted results. The wrapper tests check rate conversion, logging,
 * start failure and the screen-share retry. The callback tests follow an image to a recording sink
 * and compare the RTP header, once through the wrapper and once by calling OnEncodedImage
 * directly.
 */
#include "webrtc/modules/video_coding/main/source/generic_encoder.h"

#include <string.h>

#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/video_coding/main/source/media_optimization.h"
#include "webrtc/modules/video_coding/testing/fake_video_encoder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::FakeVideoEncoder;

// Counts the calls and notes whether the latest one carried codec information or fragmentation,
// which the callback is expected to withhold.
class NullObserver : public EncodedImageCallback {
 public:
  int32_t OnEncodedImage(const EncodedImage&, const CodecFrameInfo* info,
                         const RTPFragmentationHeader* frag) override {
    ++calls;
    saw_info = info != nullptr || frag != nullptr;
    return 0;
  }
  int calls = 0;
  bool saw_info = false;
};

// Records before returning its result, so a send that is made to fail is still listed. The header
// is copied because the pointer refers to a local variable of OnEncodedImage.
class RecordingSink : public VCMEncodedPayloadSink {
 public:
  int32_t SendData(uint8_t payload_type, const EncodedImage& image,
                   const RTPFragmentationHeader&,
                   const RtpVideoHeader* header) override {
    payload_types.push_back(payload_type);
    headers.push_back(*header);
    lengths.push_back(image._length);
    return result;
  }
  std::vector<uint8_t> payload_types;
  std::vector<RtpVideoHeader> headers;
  std::vector<size_t> lengths;
  int32_t result = 0;
};

// Stores each report as a pair of bit/s and frames per second.
class RateObserver : public VCMEncoderRateObserver {
 public:
  void OnRatesChanged(int bps, int fps) override { rates.push_back({bps, fps}); }
  std::vector<std::vector<int>> rates;
};

// Builds a small 64 x 48 setup at 30 frames per second. The start rate is in kbit/s, which
// InitEncode multiplies by 1024.
VideoCodecSettings Settings(VideoCodecType type, unsigned start_kbps,
                            VideoCodecMode mode = kRealtimeVideo) {
  VideoCodecSettings s;
  s.codecType = type;
  strcpy(s.plName, "X");
  s.plType = 100;
  s.width = 64;
  s.height = 48;
  s.startBitrate = start_kbps;
  s.maxFramerate = 30;
  s.mode = mode;
  return s;
}

VideoFrame Frame(uint32_t ts, VideoRotation rotation = kVideoRotation_0) {
  VideoFrame f;
  // Strides are 64 for luma and 32 for both chroma planes, half the width as in 4:2:0.
  f.CreateEmptyFrame(64, 48, 64, 32, 32);
  f.set_timestamp(ts);
  f.set_rotation(rotation);
  return f;
}

TEST(FrameTypeMappingTest, BothWays) {
  EXPECT_EQ(kKeyFrame, ToEncodedFrameType(kVideoFrameKey));
  EXPECT_EQ(kDeltaFrame, ToEncodedFrameType(kVideoFrameDelta));
  // An empty frame has no counterpart on the encoder side and becomes a delta frame.
  EXPECT_EQ(kDeltaFrame, ToEncodedFrameType(kEmptyFrame));
  EXPECT_EQ(kVideoFrameKey, ToPacketFrameType(kKeyFrame));
  EXPECT_EQ(kVideoFrameDelta, ToPacketFrameType(kDeltaFrame));
  EXPECT_EQ(kEmptyFrame, ToPacketFrameType(kSkipFrame));
}

TEST(GenericEncoderTest, StartRateIsTimes1024ThenRoundedToKbps) {
  FakeVideoEncoder fake;
  RateObserver observer;
  VCMGenericEncoder enc(&fake, &observer, false);
  VideoCodecSettings s = Settings(kVideoCodecH264, 300);
  ASSERT_EQ(0, enc.InitEncode(&s, 1, 1200));
  ASSERT_EQ(1u, fake.rates.size());
  // 300 x 1024 = 307200 bit/s, (307200 + 500) / 1000 = 307 kbit/s.
  EXPECT_EQ((std::vector<uint32_t>{307, 30}), fake.rates[0]);
  EXPECT_EQ(307200u, enc.CurrentBitRate());
  // The observer is given the unrounded 307200, although the encoder got 307.
  EXPECT_EQ((std::vector<int>{307200, 30}), observer.rates[0]);
  // These two calls sit on either side of the rounding step: 499499 + 500 = 499999 gives 499, one
  // more gives 500.
  ASSERT_EQ(0, enc.SetRates(499499, 15));
  EXPECT_EQ((std::vector<uint32_t>{499, 15}), fake.rates[1]);
  ASSERT_EQ(0, enc.SetRates(499500, 15));
  EXPECT_EQ((std::vector<uint32_t>{500, 15}), fake.rates[2]);
}

TEST(GenericEncoderTest, RefusedRatesKeepTheOldOnes) {
  FakeVideoEncoder fake;
  VCMGenericEncoder enc(&fake, nullptr, false);
  VideoCodecSettings s = Settings(kVideoCodecVP8, 100);
  ASSERT_EQ(0, enc.InitEncode(&s, 1, 1200));
  // Set after InitEncode, whose own SetRates call would otherwise use up the scripted failure.
  fake.rates_results = {-4};
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_EQ(-4, enc.SetRates(500000, 20));
  // Still 100 x 1024 from the start, and 30 frames per second below, because a refused rate is not
  // stored.
  EXPECT_EQ(102400u, enc.CurrentBitRate());
  EXPECT_EQ(30u, enc.CurrentFrameRate());
  EXPECT_TRUE(log.Contains(
      "webrtc::VCMGenericEncoder::SetRates: failed. target:500,frameRate=20,ret=-4"));
}

TEST(GenericEncoderTest, SmallRateChangesLogVerboseLargeOnesInfo) {
  FakeVideoEncoder fake;
  VCMGenericEncoder enc(&fake, nullptr, false);
  VideoCodecSettings s = Settings(kVideoCodecVP8, 100);
  ASSERT_EQ(0, enc.InitEncode(&s, 1, 1200));  // 102400 bit/s
  {
    // Captures from info level up, so the verbose message for the 9000 bit/s step does not show.
    rtc::LogCapture log(rtc::LS_INFO);
    enc.SetRates(102400 + 9000, 30);
    EXPECT_FALSE(log.Contains("VCMGenericEncoder::SetRates: new:"));
  }
  {
    rtc::LogCapture log(rtc::LS_INFO);
    // The old rate is 111400, stored by the call above even though that one logged at verbose
    // level. The step of 10001 is just over the limit; 121401 rounds to 121, and 111400 / 1000 is
    // 111.
    enc.SetRates(111400 + 10001, 30);
    EXPECT_TRUE(log.Contains("webrtc::VCMGenericEncoder::SetRates: new:121 30 old:111 30"));
  }
}

TEST(GenericEncoderTest, InitFailureNamesThePayload) {
  FakeVideoEncoder fake;
  fake.init_results = {-1};
  VCMGenericEncoder enc(&fake, nullptr, false);
  VideoCodecSettings s = Settings(kVideoCodecVP8, 100);
  strcpy(s.plName, "VP8");
  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_EQ(-1, enc.InitEncode(&s, 1, 1200));
  EXPECT_TRUE(log.Contains(
      "Failed to initialize the encoder associated with payload name: VP8"));
  // InitEncode returned before reaching SetRates, so the encoder was given no rates.
  EXPECT_TRUE(fake.rates.empty());
}

// The retry needs both screen-share mode and the overshoot code. The second case has the wrong
// mode and the third another error, so both stop after one encode and hand the result back.
TEST(GenericEncoderTest, RequestedTypesAreConvertedAndScreenshareRetried) {
  struct Case {
    VideoCodecMode mode;
    int32_t first_result;
    int expected_encodes;
    int32_t expected_result;
  } cases[] = {
      {kScreensharing, kCodecTargetBitrateOvershoot, 2, 0},
      {kRealtimeVideo, kCodecTargetBitrateOvershoot, 1,
       kCodecTargetBitrateOvershoot},
      {kScreensharing, -1, 1, -1},
  };
  for (const Case& c : cases) {
    FakeVideoEncoder fake;
    VCMGenericEncoder enc(&fake, nullptr, false);
    VideoCodecSettings s = Settings(kVideoCodecVP8, 100, c.mode);
    ASSERT_EQ(0, enc.InitEncode(&s, 1, 1200));
    // Holds one result, so a second attempt is past the end of the list and succeeds with 0.
    fake.encode_results = {c.first_result};
    EXPECT_EQ(c.expected_result,
              enc.Encode(Frame(1), nullptr, {kVideoFrameKey, kVideoFrameDelta}));
    EXPECT_EQ(c.expected_encodes, fake.encode_count);
    EXPECT_EQ(kKeyFrame, fake.requested_types[0]);
  }
}

// Goes through the stages of one callback in turn: no sink, a working sink, a failing sink with
// media optimisation attached, and the sink working again.
TEST(EncodeCompleteCallbackTest, FillsTheRtpVideoHeader) {
  SimulatedClock clock(1000000);
  NullObserver observer;
  RecordingSink sink;
  VCMEncodeCompleteCallback callback(&observer);
  FakeVideoEncoder fake(kVideoCodecH264);
  VCMGenericEncoder enc(&fake, nullptr, false);
  VideoCodecSettings s = Settings(kVideoCodecH264, 300);
  ASSERT_EQ(0, enc.InitEncode(&s, 1, 1200));
  // Without a sink the image goes nowhere, but the observer still sees it.
  ASSERT_EQ(0, enc.SetEncodeCompleteCallback(&callback));
  enc.Encode(Frame(1), nullptr, {kVideoFrameDelta});
  // The fake keeps what OnEncodedImage returned to it, which is how the test sees the -7.
  EXPECT_EQ(-7, fake.callback_result);
  EXPECT_EQ(1, observer.calls);
  EXPECT_FALSE(observer.saw_info);

  callback.SetPayloadSink(&sink);
  callback.SetPayloadType(107);
  // In order: temporal flag, temporal layer, spatial flag, spatial layer. The expected header has
  // temporal layer 2 and no spatial layer.
  fake.h264_info = {1, 2, 0, 0};
  enc.Encode(Frame(2, kVideoRotation_90), nullptr, {kVideoFrameDelta});
  ASSERT_EQ(1u, sink.headers.size());
  EXPECT_EQ(107, sink.payload_types[0]);
  const RtpVideoHeader& h = sink.headers[0];
  EXPECT_EQ(kRtpVideoH264, h.codec);
  EXPECT_TRUE(h.codecHeader.H264.has_temporal_layer);
  EXPECT_EQ(2, h.codecHeader.H264.temporal_layer_id);
  EXPECT_FALSE(h.codecHeader.H264.has_spatial_layer);
  EXPECT_EQ(0, h.codecHeader.H264.spatial_layer_id);
  // The rotation belongs to the input frame and reaches the header through Encode and SetRotation,
  // not through the encoder's output.
  EXPECT_EQ(90, h.rotation);

  // A failing sink's result comes back; media optimisation is told only of
  // images that went out.
  MediaOptimization mo(&clock);
  callback.SetMediaOptimization(&mo);
  sink.result = -3;
  enc.Encode(Frame(3), nullptr, {kVideoFrameDelta});
  EXPECT_EQ(-3, fake.callback_result);
  FrameCounts counts;
  mo.SentFrameCount(&counts);
  // The third image reached the sink but was refused, so it is not counted. The fourth goes out
  // and brings the count to 1.
  EXPECT_EQ(0, counts.delta_frames);
  sink.result = 0;
  enc.Encode(Frame(4), nullptr, {kVideoFrameDelta});
  mo.SentFrameCount(&counts);
  EXPECT_EQ(1, counts.delta_frames);
}

// Calls the callback without an encoder: once with VP8 information, once with a codec the header
// code does not handle, and once with no information.
TEST(EncodeCompleteCallbackTest, Vp8FieldsAndUnknownCodecs) {
  NullObserver observer;
  RecordingSink sink;
  VCMEncodeCompleteCallback callback(&observer);
  callback.SetPayloadSink(&sink);
  EncodedImage image;
  CodecFrameInfo info;
  // Clears the fields that the test does not set, since the struct is filled by hand.
  memset(&info, 0, sizeof(info));
  info.codecType = kVideoCodecVP8;
  info.codecSpecific.VP8.picture_id = 1234;
  info.codecSpecific.VP8.non_reference = true;
  info.codecSpecific.VP8.temporal_idx = 1;
  info.codecSpecific.VP8.layer_sync = true;
  info.codecSpecific.VP8.tl0_pic_idx = 7;
  info.codecSpecific.VP8.key_idx = -1;
  info.codecSpecific.VP8.simulcast_idx = 2;
  callback.OnEncodedImage(image, &info, nullptr);
  // The VP8 values are still in the struct, but the codec type alone selects what is copied, so
  // the second header reports no codec.
  info.codecType = kVideoCodecI420;
  callback.OnEncodedImage(image, &info, nullptr);
  callback.OnEncodedImage(image, nullptr, nullptr);
  ASSERT_EQ(3u, sink.headers.size());
  const RtpVideoHeaderVp8& vp8 = sink.headers[0].codecHeader.VP8;
  EXPECT_EQ(kRtpVideoVp8, sink.headers[0].codec);
  EXPECT_EQ(1234, vp8.pictureId);
  EXPECT_TRUE(vp8.nonReference);
  EXPECT_EQ(1, vp8.temporalIdx);
  EXPECT_TRUE(vp8.layerSync);
  EXPECT_EQ(7, vp8.tl0PicIdx);
  // The key index of -1 must survive the move to the header field with its sign.
  EXPECT_EQ(-1, vp8.keyIdx);
  // The codec information has no value copied into this field; it keeps what the header's own
  // setup gave it.
  EXPECT_EQ(0, vp8.partitionId);
  EXPECT_EQ(2, sink.headers[0].simulcastIdx);
  EXPECT_EQ(kRtpVideoNone, sink.headers[1].codec);
  // With null information nothing is filled in, and the zeroed header reads as kRtpVideoNone.
  EXPECT_EQ(kRtpVideoNone, sink.headers[2].codec);
}

}  // namespace
}  // namespace webrtc
