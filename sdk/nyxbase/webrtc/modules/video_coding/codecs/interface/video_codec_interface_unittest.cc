/*
 * Pins down the contracts that codecs and their callers share: which settings count as equal, how
 * images and fragmentation headers start out and grow, the numeric result codes, and the encoder
 * defaults. The settings tests start from one common VP8 configuration and alter a copy, so a
 * changed result can be traced to a single field. The remaining tests build their own small
 * objects and share no state.
 */
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

#include <string.h>

#include "gtest/gtest.h"

namespace webrtc {
namespace {

// An untouched record already reads as VP8 in realtime mode, so codecType alone cannot tell an
// unset configuration from a VP8 one.
TEST(VideoCodecSettingsTest, ZeroRecordIsTheEmptyConfiguration) {
  VideoCodecSettings settings;
  EXPECT_EQ(kVideoCodecVP8, settings.codecType);
  EXPECT_EQ('\0', settings.plName[0]);
  EXPECT_EQ(0, settings.numberOfSimulcastStreams);
  EXPECT_EQ(kRealtimeVideo, settings.mode);
  EXPECT_EQ(0u, settings.maxBitrate);
  EXPECT_EQ(nullptr, settings.extra_options);
  EXPECT_EQ(nullptr, settings.codecSpecific.H264.spsData);
}

// Returns the same values on each call, so two results compare equal until one is altered. One
// simulcast stream is counted, which leaves entry 1 outside the comparison.
VideoCodecSettings Vp8Settings() {
  VideoCodecSettings s;
  s.codecType = kVideoCodecVP8;
  strcpy(s.plName, "VP8");
  s.plType = 100;
  s.width = 640;
  s.height = 480;
  s.startBitrate = 300;
  s.maxBitrate = 1000;
  s.minBitrate = 30;
  s.targetBitrate = 500;
  s.maxFramerate = 30;
  s.qpMax = 56;
  s.numberOfSimulcastStreams = 1;
  s.simulcastStream[0] = {320, 240, 2, 300, 200, 50, 56};
  s.codecSpecific.VP8.keyFrameInterval = 3000;
  return s;
}

// Each row applies one change to |b| and states whether it still equals |a|. Three changes go
// unnoticed: the letter case of the name, a simulcast entry at or beyond numberOfSimulcastStreams,
// and extra_options. A field added to the comparison should gain a row here.
TEST(VideoCodecSettingsTest, EqualityComparesTheListedFieldsOnly) {
  struct Case {
    const char* what;
    void (*change)(VideoCodecSettings* s);
    bool equal;
  } cases[] = {
      {"nothing", [](VideoCodecSettings*) {}, true},
      {"name case", [](VideoCodecSettings* s) { strcpy(s->plName, "vp8"); },
       true},
      {"name", [](VideoCodecSettings* s) { strcpy(s->plName, "VP9"); }, false},
      {"payload type", [](VideoCodecSettings* s) { s->plType = 101; }, false},
      {"width", [](VideoCodecSettings* s) { s->width = 641; }, false},
      {"start", [](VideoCodecSettings* s) { s->startBitrate = 301; }, false},
      {"max", [](VideoCodecSettings* s) { s->maxBitrate = 0; }, false},
      {"min", [](VideoCodecSettings* s) { s->minBitrate = 31; }, false},
      {"target", [](VideoCodecSettings* s) { s->targetBitrate = 1; }, false},
      {"frame rate", [](VideoCodecSettings* s) { s->maxFramerate = 15; },
       false},
      {"qp", [](VideoCodecSettings* s) { s->qpMax = 50; }, false},
      {"mode", [](VideoCodecSettings* s) { s->mode = kScreensharing; }, false},
      {"stream count",
       [](VideoCodecSettings* s) { s->numberOfSimulcastStreams = 2; }, false},
      {"counted stream",
       [](VideoCodecSettings* s) { s->simulcastStream[0].targetBitrate = 1; },
       false},
      {"uncounted stream",
       [](VideoCodecSettings* s) { s->simulcastStream[1].width = 9; }, true},
      {"VP8 block",
       [](VideoCodecSettings* s) { s->codecSpecific.VP8.denoisingOn = true; },
       false},
      {"extra options", [](VideoCodecSettings* s) { s->extra_options = s; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VideoCodecSettings a = Vp8Settings();
    VideoCodecSettings b = Vp8Settings();
    c.change(&b);
    EXPECT_EQ(c.equal, a == b);
    // Both operators are checked, so that they cannot drift apart.
    EXPECT_EQ(!c.equal, a != b);
  }
}

// The codec block counts for VP8 alone. With the type set to VP9 or H.264, even a change in that
// codec's own block leaves the records equal, so a caller cannot rely on == to notice it.
TEST(VideoCodecSettingsTest, OtherCodecBlocksAreNotCompared) {
  for (VideoCodecType type :
       {kVideoCodecVP9, kVideoCodecH264, kVideoCodecH265}) {
    VideoCodecSettings a = Vp8Settings();
    a.codecType = type;
    VideoCodecSettings b = a;
    b.codecSpecific.H264.keyFrameInterval = 1;
    b.codecSpecific.VP9.adaptiveQpMode = true;
    // The type is printed on failure because the loop sets no trace.
    EXPECT_TRUE(a == b) << type;
  }
}

TEST(EncodedImageTest, ConstructionOverABuffer) {
  uint8_t data[16];
  // Five bytes in use out of sixteen: length and capacity are kept apart, and neither is derived
  // from the other.
  EncodedImage image(data, 5, sizeof(data));
  EXPECT_EQ(data, image._buffer);
  EXPECT_EQ(5u, image._length);
  EXPECT_EQ(16u, image._size);
  EXPECT_EQ(0u, image._encodedWidth);
  EXPECT_EQ(0u, image._encodedHeight);
  EXPECT_EQ(0u, image._timeStamp);
  EXPECT_EQ(0, image.ntp_time_ms_);
  EXPECT_EQ(0, image.capture_time_ms_);
  EXPECT_EQ(kDeltaFrame, image._frameType);
  // The literal fixes the numeric value of kDeltaFrame as well as its name.
  EXPECT_EQ(1, image._frameType);
  EXPECT_FALSE(image._completeFrame);
  EXPECT_EQ(kVideoRotation_0, image.rotation_);
  EncodedImage empty;
  EXPECT_EQ(nullptr, empty._buffer);
  EXPECT_EQ(0u, empty._size);
}

// The arrays only grow: a request above the stored count extends them, while a smaller one changes
// nothing, not even the count.
TEST(RTPFragmentationHeaderTest, SizingKeepsEntriesAndStoresTheCount) {
  RTPFragmentationHeader header;
  header.VerifyAndAllocateFragmentationHeader(3);
  EXPECT_EQ(3, header.fragmentationVectorSize);
  for (int i = 0; i < 3; ++i) {
    header.fragmentationOffset[i] = 10 * i + 4;
    header.fragmentationLength[i] = 7 + i;
  }
  // The old pointer is kept to show that the smaller request does not reallocate.
  size_t* offsets = header.fragmentationOffset;
  header.VerifyAndAllocateFragmentationHeader(2);  // not above: unchanged
  EXPECT_EQ(3, header.fragmentationVectorSize);
  EXPECT_EQ(offsets, header.fragmentationOffset);

  // Growing from 3 to 5 must carry over offsets 4, 14, 24 and lengths 7, 8, 9; the two new entries
  // must read zero in all four arrays.
  header.VerifyAndAllocateFragmentationHeader(5);
  EXPECT_EQ(5, header.fragmentationVectorSize);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(10u * i + 4, header.fragmentationOffset[i]);
    EXPECT_EQ(7u + i, header.fragmentationLength[i]);
  }
  for (int i = 3; i < 5; ++i) {
    EXPECT_EQ(0u, header.fragmentationOffset[i]);
    EXPECT_EQ(0u, header.fragmentationLength[i]);
    EXPECT_EQ(0, header.fragmentationTimeDiff[i]);
    EXPECT_EQ(0, header.fragmentationPlType[i]);
  }

  // After a shorter use of the same arrays, the re-added entries read zero.
  header.fragmentationVectorSize = 1;
  // With the count lowered to 1, entry 0 keeps its offset 4, but entry 1, which held 14, counts as
  // new and must be cleared. Otherwise stale offsets from a longer frame would show up again.
  header.VerifyAndAllocateFragmentationHeader(4);
  EXPECT_EQ(4, header.fragmentationVectorSize);
  EXPECT_EQ(4u, header.fragmentationOffset[0]);
  EXPECT_EQ(0u, header.fragmentationOffset[1]);
}

// The numbers are fixed, gaps included, so renumbering a code fails here. The loop is bounded by
// |codes|, so |expected| needs a value at the same position for each entry.
TEST(VideoCodecInterfaceTest, ResultCodes) {
  const int32_t codes[] = {kCodecRequestSli,
                           kCodecNoOutput,
                           kCodecOk,
                           kCodecError,
                           kCodecMemory,
                           kCodecParameterError,
                           kCodecSizeError,
                           kCodecUninitialized,
                           kCodecFallbackSoftware,
                           kCodecTargetBitrateOvershoot};
  const int32_t expected[] = {2, 1, 0, -1, -3, -4, -5, -7, -13, -14};
  for (size_t i = 0; i < sizeof(codes) / sizeof(codes[0]); ++i)
    EXPECT_EQ(expected[i], codes[i]);
}

// Overrides just the pure virtual methods, so that calls to the other four reach the defaults of
// VideoEncoder.
class MinimalEncoder : public VideoEncoder {
 public:
  int32_t InitEncode(const VideoCodecSettings*, int32_t, size_t) override {
    return 0;
  }
  int32_t RegisterEncodedImageCallback(EncodedImageCallback*) override {
    return 0;
  }
  int32_t Release() override { return 0; }
  int32_t Encode(const VideoFrame&,
                 const CodecFrameInfo*,
                 const std::vector<EncodedFrameType>*) override {
    return 0;
  }
  int32_t SetChannelConditions(uint32_t, int64_t) override { return 0; }
  int32_t SetRates(uint32_t, uint32_t) override { return 0; }
};

TEST(VideoCodecInterfaceTest, EncoderDefaultsRefuseWhatNoCodecHas) {
  MinimalEncoder encoder;
  EXPECT_EQ(-1, encoder.EnablePeriodicKeyFrames(true));
  uint8_t buffer[8];
  EXPECT_EQ(-1, encoder.GetCodecConfigParameters(buffer, sizeof(buffer)));
  EXPECT_FALSE(encoder.SupportsNativeFrames());
  // The default does nothing and returns nothing; the call merely has to come back.
  encoder.NotifyFrameDropped();
}

}  // namespace
}  // namespace webrtc
