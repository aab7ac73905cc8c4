#include "webrtc/modules/video_coding/codecs/h264/h264_impl.h"

#include <string.h>
#include <wels/codec_api.h>

#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/common_video/testing/frame_quality.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_options.h"
#include "webrtc/modules/video_coding/testing/encoded_file_writer.h"

namespace webrtc {
namespace {

// Both rates are in kbit/s, and a maximum of 0 means no limit. The frame rate is fixed at 30; a
// test that needs another one overwrites it afterwards.
VideoCodecSettings Settings(int width, int height, int start, int max) {
  VideoCodecSettings s;
  s.codecType = kVideoCodecH264;
  s.width = static_cast<unsigned short>(width);
  s.height = static_cast<unsigned short>(height);
  s.startBitrate = start;
  s.maxBitrate = max;
  s.maxFramerate = 30;
  return s;
}

// Restores the process-wide settings a test changes.
class ScopedH264Options {
 public:
  // The encoder picks these values up during InitEncode, so the object has to exist before that
  // call.
  ScopedH264Options(bool svc, int qp_min, int qp_max) {
    g_h264_svc_temporal = svc;
    g_h264_qp_min = qp_min;
    g_h264_qp_max = qp_max;
  }
  ~ScopedH264Options() {
    // These are fixed values, not the ones found at construction, so a scope nested in another
    // would not bring back the outer one's settings.
    g_h264_svc_temporal = true;
    g_h264_qp_min = 10;
    g_h264_qp_max = 50;
  }
};

// One NAL unit with a four-byte start code; |type| in the low five bits.
std::vector<uint8_t> Nal(uint8_t type, size_t payload, uint8_t fill) {
  // 0x60 sets the two nal_ref_idc bits and leaves the forbidden bit clear, so type 7 gives the
  // header byte 0x67.
  std::vector<uint8_t> nal = {0, 0, 0, 1, static_cast<uint8_t>(0x60 | type)};
  // The header takes five bytes, so the unit is payload + 5 long: Nal(7, 6, x) has 11 bytes, of
  // which 7 follow the start code.
  nal.resize(5 + payload, fill);
  return nal;
}

// An OpenH264 encoder stand-in: records what it is told and hands back
// the output a test scripts, so that the wrapper's own decisions show.
class RecordingLibraryEncoder : public ISVCEncoder {
 public:
  // One scripted answer to EncodeFrame. The layers are filled in even when ret reports a failure,
  // so a test can check that the wrapper ignores them.
  struct Output {
    EVideoFrameType type;
    int ret;
    // Per layer: temporal id and its NAL units.
    std::vector<std::pair<int, std::vector<std::vector<uint8_t>>>> layers;
  };

  int EXTAPI Initialize(const SEncParamBase*) override { return 0; }
  int EXTAPI InitializeExt(const SEncParamExt* p) override {
    // The struct is copied because the caller's may be gone by the time the test looks at it.
    param = *p;
    return init_result;
  }
  int EXTAPI GetDefaultParams(SEncParamExt* p) override {
    // Zeroed defaults mean that a non-zero field seen later in param was set by the wrapper.
    memset(p, 0, sizeof(*p));
    return 0;
  }
  int EXTAPI Uninitialize() override { return 0; }
  int EXTAPI EncodeFrame(const SSourcePicture* picture,
                         SFrameBSInfo* info) override {
    // The time is noted before the queue is looked at, so frames answered with a skip are recorded
    // too.
    picture_times.push_back(picture->uiTimeStamp);
    // An empty queue acts like a library that drops the frame: success, but no layers. Tests that
    // care only about the input need not script anything.
    if (outputs.empty()) {
      info->eFrameType = videoFrameTypeSkip;
      return 0;
    }
    // The record is copied into a member before it is erased, as the front element does not
    // survive the erase.
    current = outputs.front();
    outputs.erase(outputs.begin());
    info->eFrameType = current.type;
    info->iLayerNum = static_cast<int>(current.layers.size());
    // The info struct carries raw pointers into lengths and streams, so both are members and keep
    // their contents until the next scripted answer replaces them.
    lengths.assign(current.layers.size(), std::vector<int>());
    streams.assign(current.layers.size(), std::vector<uint8_t>());
    for (size_t l = 0; l < current.layers.size(); ++l) {
      SLayerBSInfo& layer = info->sLayerInfo[l];
      layer.uiTemporalId = static_cast<unsigned char>(current.layers[l].first);
      for (const auto& nal : current.layers[l].second) {
        lengths[l].push_back(static_cast<int>(nal.size()));
        streams[l].insert(streams[l].end(), nal.begin(), nal.end());
      }
      // Pointers are taken only after the inner loop, since each insert or push_back may move the
      // storage.
      layer.iNalCount = static_cast<int>(lengths[l].size());
      layer.pNalLengthInByte = lengths[l].data();
      layer.pBsBuf = streams[l].empty() ? nullptr : streams[l].data();
    }
    return current.ret;
  }
  int EXTAPI EncodeParameterSets(SFrameBSInfo*) override { return 0; }
  int EXTAPI ForceIntraFrame(bool, int) override {
    ++intra_requests;
    return 0;
  }
  // Logs each call as text, in order, so a test can compare whole sequences. Bitrates are also
  // stored, and GetOption then reports them back as a real encoder would. An option not handled
  // here still adds an empty entry, so an unexpected call shows up in the comparison.
  int EXTAPI SetOption(ENCODER_OPTION id, void* value) override {
    std::string entry;
    if (id == ENCODER_OPTION_BITRATE || id == ENCODER_OPTION_MAX_BITRATE) {
      const SBitrateInfo* info = static_cast<SBitrateInfo*>(value);
      entry = (id == ENCODER_OPTION_BITRATE ? "target=" : "max=") +
              std::to_string(info->iBitrate);
      (id == ENCODER_OPTION_BITRATE ? present_target : present_max) =
          info->iBitrate;
    } else if (id == ENCODER_OPTION_FRAME_RATE) {
      // std::to_string gives a float six decimals, so 30 becomes "fps=30.000000" and is cut at the
      // point to "fps=30".
      entry = "fps=" + std::to_string(*static_cast<float*>(value));
      entry.resize(entry.find('.'));
    } else if (id == ENCODER_OPTION_IDR_INTERVAL) {
      entry = "idr=" + std::to_string(*static_cast<int*>(value));
    }
    set_options.push_back(entry);
    return 0;
  }
  // Answers the two bitrate options with what SetOption last stored or what the test wrote into
  // the fields. For other options the value is left untouched.
  int EXTAPI GetOption(ENCODER_OPTION id, void* value) override {
    SBitrateInfo* info = static_cast<SBitrateInfo*>(value);
    if (id == ENCODER_OPTION_BITRATE)
      info->iBitrate = present_target;
    else if (id == ENCODER_OPTION_MAX_BITRATE)
      info->iBitrate = present_max;
    return 0;
  }

  SEncParamExt param;
  // Any value but 0 makes InitializeExt report a failure.
  int init_result = 0;
  int intra_requests = 0;
  // A test may set this directly to pretend that the library currently runs with some other
  // maximum.
  int present_max = 0;
  int present_target = 0;
  std::vector<std::string> set_options;
  std::vector<Output> outputs;
  std::vector<long long> picture_times;

 private:
  Output current;
  std::vector<std::vector<int>> lengths;
  std::vector<std::vector<uint8_t>> streams;
};

// Replaces the wrapper's creation and destruction hooks so that it drives the recording library.
// The library is a plain member, so the destruction hook must not delete it.
class ScriptedH264Encoder : public H264EncoderImpl {
 public:
  // Release has to run here: once the base destructor starts, the library member is gone and
  // virtual calls no longer reach the overrides of this class.
  ~ScriptedH264Encoder() override { Release(); }
  RecordingLibraryEncoder library;

 protected:
  ISVCEncoder* CreateLibraryEncoder() override { return &library; }
  void DestroyLibraryEncoder(ISVCEncoder*) override {}
};

// Each bad row changes one thing about an otherwise accepted set, so a failing row points at a
// single check. The second row shows that a maximum of 0 switches the start-above-maximum check
// off: 5000 passes.
TEST(H264EncoderTest, InitEncodeValidatesSettings) {
  struct Case {
    const char* name;
    int width, height, start, max, fps, cores;
    int32_t expected;
  } cases[] = {
      {"plain", 320, 240, 500, 1000, 30, 1, 0},
      {"no maximum accepts any start", 320, 240, 5000, 0, 30, 1, 0},
      {"start above maximum", 320, 240, 500, 300, 30, 1, -4},
      {"frame rate 0", 320, 240, 500, 1000, 0, 1, -4},
      {"width 0", 0, 240, 500, 1000, 30, 1, -4},
      {"height 0", 320, 0, 500, 1000, 30, 1, -4},
      {"no cores", 320, 240, 500, 1000, 30, 0, -4},
  };
  for (const Case& c : cases) {
    // A new encoder per row keeps an earlier success from hiding a later refusal.
    H264EncoderImpl encoder;
    VideoCodecSettings s = Settings(c.width, c.height, c.start, c.max);
    s.maxFramerate = static_cast<unsigned char>(c.fps);
    EXPECT_EQ(c.expected, encoder.InitEncode(&s, c.cores, 1200)) << c.name;
  }
  H264EncoderImpl encoder;
  EXPECT_EQ(-4, encoder.InitEncode(nullptr, 1, 1200));
}

// With a start of 500 and a maximum of 800 kbit/s, the library must see a target of 499 * 1024 =
// 510976, one unit below the start rate, and a maximum of 800 * 1024 = 819200. The spatial layer
// has to carry the same two numbers as the stream as a whole.
TEST(H264EncoderTest, LibraryGetsRatesInUnitsOf1024AndTheProcessSettings) {
  for (bool svc : {true, false}) {
    ScopedH264Options options(svc, 12, 44);
    ScriptedH264Encoder encoder;
    VideoCodecSettings s = Settings(640, 480, 500, 800);
    s.mode = kScreensharing;
    ASSERT_EQ(0, encoder.InitEncode(&s, 2, 1200));
    const SEncParamExt& p = encoder.library.param;
    EXPECT_EQ(499 * 1024, p.iTargetBitrate);
    EXPECT_EQ(499 * 1024, p.sSpatialLayers[0].iSpatialBitrate);
    EXPECT_EQ(800 * 1024, p.iMaxBitrate);
    EXPECT_EQ(800 * 1024, p.sSpatialLayers[0].iMaxSpatialBitrate);
    // The process-wide switch decides between four temporal layers and one.
    EXPECT_EQ(svc ? 4 : 1, p.iTemporalLayerNum);
    EXPECT_EQ(1, p.iSpatialLayerNum);
    EXPECT_EQ(PRO_BASELINE, p.sSpatialLayers[0].uiProfileIdc);
    EXPECT_EQ(SCREEN_CONTENT_REAL_TIME, p.iUsageType);
    EXPECT_EQ(12, p.iMinQp);
    EXPECT_EQ(44, p.iMaxQp);
    EXPECT_EQ(300u, p.uiIntraPeriod);
    EXPECT_EQ(RC_BITRATE_MODE, p.iRCMode);
    // The IDR interval must be the last option set during initialisation, and it must agree with
    // uiIntraPeriod above.
    ASSERT_FALSE(encoder.library.set_options.empty());
    EXPECT_EQ("idr=300", encoder.library.set_options.back());
  }
}

// After the library refuses, the wrapper must not count as initialised: SetRates then gives -7,
// the same answer as before any InitEncode.
TEST(H264EncoderTest, FailedLibraryInitialisationLeavesItUninitialised) {
  ScriptedH264Encoder encoder;
  encoder.library.init_result = 1;
  VideoCodecSettings s = Settings(320, 240, 300, 0);
  EXPECT_EQ(-1, encoder.InitEncode(&s, 1, 1200));
  EXPECT_EQ(-7, encoder.SetRates(300, 30));
}

// The target must not stand above the maximum between the two calls, so the order depends on the
// direction. Raising from 102400 to 1536000 sets the maximum first; lowering from 3072000 to
// 1024000 sets the target first. The target is 95% of the requested rate after clamping: 2000 is
// clamped to 1500, and 1425 * 1024 = 1459200.
TEST(H264EncoderTest, SetRatesOrdersMaximumAndTargetAndFloorsTheFrameRate) {
  struct Case {
    const char* name;
    int present_max;
    uint32_t kbps, fps;
    std::vector<std::string> expected;
  } cases[] = {
      // Clamped to the settings' maximum of 1500 kbit/s.
      {"raise above present maximum", 100 * 1024, 2000, 30,
       {"max=1536000", "target=1459200", "fps=30"}},
      {"lower below present maximum", 3000 * 1024, 1000, 30,
       {"target=972800", "max=1024000", "fps=30"}},
      {"frame rate raised to 15", 3000 * 1024, 1000, 5,
       {"target=972800", "max=1024000", "fps=15"}},
  };
  for (const Case& c : cases) {
    ScriptedH264Encoder encoder;
    VideoCodecSettings s = Settings(320, 240, 300, 1500);
    ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
    // InitEncode sets options too; they are cleared so that the comparison covers SetRates alone.
    encoder.library.set_options.clear();
    // Written after InitEncode, so that nothing set during initialisation can replace it.
    encoder.library.present_max = c.present_max;
    EXPECT_EQ(0, encoder.SetRates(c.kbps, c.fps)) << c.name;
    EXPECT_EQ(c.expected, encoder.library.set_options) << c.name;
  }
  ScriptedH264Encoder encoder;
  // Without InitEncode the call is refused as uninitialised; a frame rate of 0 afterwards is a
  // parameter error, not something to raise to 15.
  EXPECT_EQ(-7, encoder.SetRates(300, 30));
  VideoCodecSettings s = Settings(320, 240, 300, 1500);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  EXPECT_EQ(-4, encoder.SetRates(300, 0));
}

// Holds an initialised scripted encoder with a registered sink, at 16x16 so that the expected
// sizes stay easy to work out by hand.
class H264ScriptedEncodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VideoCodecSettings s = Settings(16, 16, 100, 0);
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a ready
    // encoder.
    ASSERT_EQ(0, encoder_.InitEncode(&s, 1, 1200));
    encoder_.RegisterEncodedImageCallback(&sink_);
  }
  // Each call takes a fresh frame from the generator. Leaving types null means that no key frame
  // is requested.
  int32_t EncodeOne(const std::vector<EncodedFrameType>* types = nullptr) {
    return encoder_.Encode(generator_.NextFrame(), nullptr, types);
  }

  ScriptedH264Encoder encoder_;
  testing::EncodedFileWriter sink_{"", "", 16, 16};
  test::FrameGenerator generator_{16, 16};
};

// The units are 11, 8, 25 and 14 bytes long. Without the 8-byte prefix unit (type 14) the image
// has 50 bytes; the fragments start at 4, 15 and 40 and are 7, 21 and 10 bytes long. Offsets must
// therefore be counted in the packed output, not in the library's buffer.
TEST_F(H264ScriptedEncodeTest, PrefixNalUnitsAreDroppedAndFragmentsPointPastStartCodes) {
  const auto sps = Nal(7, 6, 0xA1);
  const auto prefix = Nal(14, 3, 0xEE);
  const auto slice = Nal(5, 20, 0xB2);
  const auto slice2 = Nal(1, 9, 0xC3);
  // The layer's own temporal id 2 is taken, not the second layer's.
  encoder_.library.outputs.push_back(
      {videoFrameTypeIDR, 0, {{2, {sps, prefix, slice}}, {3, {slice2}}}});
  ASSERT_EQ(0, EncodeOne());
  ASSERT_EQ(1u, sink_.images().size());
  const auto& image = sink_.images()[0];
  std::vector<uint8_t> expected(sps);
  expected.insert(expected.end(), slice.begin(), slice.end());
  expected.insert(expected.end(), slice2.begin(), slice2.end());
  EXPECT_EQ(expected, image.data);
  EXPECT_EQ((std::vector<size_t>{4, sps.size() + 4, sps.size() + slice.size() + 4}),
            image.fragment_offsets);
  EXPECT_EQ((std::vector<size_t>{sps.size() - 4, slice.size() - 4,
                                 slice2.size() - 4}),
            image.fragment_lengths);
  // The library's IDR type becomes a key frame although the test asked for none.
  EXPECT_EQ(kKeyFrame, image.type);
  EXPECT_EQ(kVideoCodecH264, image.info.codecType);
  EXPECT_EQ(2, image.info.codecSpecific.H264.temporal_layer);
  EXPECT_EQ(1, image.info.codecSpecific.H264.svc_layer);
}

// The image must reach 40 * 100 = 4000 bytes without losing what was written before the buffer
// grew.
TEST_F(H264ScriptedEncodeTest, OutputGrowsPastOneRawFrameAnd32NalUnits) {
  // A 16x16 raw frame is 384 bytes; 40 NAL units of 100 bytes exceed both
  // the buffer and the old fixed fragment count.
  std::vector<std::vector<uint8_t>> nals;
  for (int i = 0; i < 40; ++i)
    nals.push_back(Nal(1, 95, static_cast<uint8_t>(i)));
  encoder_.library.outputs.push_back({videoFrameTypeP, 0, {{0, nals}}});
  ASSERT_EQ(0, EncodeOne());
  ASSERT_EQ(1u, sink_.images().size());
  EXPECT_EQ(4000u, sink_.images()[0].data.size());
  ASSERT_EQ(40u, sink_.images()[0].fragment_offsets.size());
  // The last unit starts at 3900, so its fragment starts at 3904. The byte at 3905 is the first
  // after its header and holds the fill value 39, which shows that the units stayed in order.
  EXPECT_EQ(39u * 100 + 4, sink_.images()[0].fragment_offsets[39]);
  EXPECT_EQ(39, sink_.images()[0].data[39 * 100 + 5]);
}

// A key request must be repeated to the library until an IDR really comes out. The skip and the P
// frame leave it pending, so the first three calls each ask for an intra frame; the IDR settles it
// and the fourth call does not ask, which makes 3 requests.
TEST_F(H264ScriptedEncodeTest, KeyRequestAnsweredWithSkipStaysPending) {
  const std::vector<EncodedFrameType> key = {kKeyFrame};
  // First frame skipped by the library, second comes as P, third as IDR.
  encoder_.library.outputs.push_back({videoFrameTypeSkip, 0, {}});
  encoder_.library.outputs.push_back({videoFrameTypeP, 0, {{0, {Nal(1, 5, 1)}}}});
  encoder_.library.outputs.push_back({videoFrameTypeIDR, 0, {{0, {Nal(5, 5, 2)}}}});
  encoder_.library.outputs.push_back({videoFrameTypeP, 0, {{0, {Nal(1, 5, 3)}}}});
  ASSERT_EQ(0, EncodeOne(&key));
  EXPECT_TRUE(sink_.images().empty());
  // These calls pass no frame types, so any further intra request comes from the wrapper
  // remembering the first one.
  ASSERT_EQ(0, EncodeOne());
  ASSERT_EQ(0, EncodeOne());
  ASSERT_EQ(0, EncodeOne());
  EXPECT_EQ(3, encoder_.library.intra_requests);
  ASSERT_EQ(3u, sink_.images().size());
  // The delivered types are the ones produced, not the one asked for.
  EXPECT_EQ(kDeltaFrame, sink_.images()[0].type);
  EXPECT_EQ(kKeyFrame, sink_.images()[1].type);
  EXPECT_EQ(kDeltaFrame, sink_.images()[2].type);
}

// The scripted answer holds a complete P slice along with return value 1; the error must win and
// the slice must not be delivered.
TEST_F(H264ScriptedEncodeTest, LibraryErrorIsAnError) {
  encoder_.library.outputs.push_back({videoFrameTypeP, 1, {{0, {Nal(1, 5, 1)}}}});
  EXPECT_EQ(-1, EncodeOne());
  EXPECT_TRUE(sink_.images().empty());
}

// Fixes the order of the checks as well as their results. With no callback registered, an empty
// frame gives the parameter error -4, so the frame is checked before the callback; a good frame
// then gets as far as the missing callback and gives -7.
TEST(H264EncoderTest, EncodeRefusesWithoutInitFrameOrCallback) {
  H264EncoderImpl encoder;
  test::FrameGenerator generator(32, 32);
  EXPECT_EQ(-7, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
  VideoCodecSettings s = Settings(32, 32, 100, 0);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  EXPECT_EQ(-4, encoder.Encode(VideoFrame(), nullptr, nullptr));
  EXPECT_EQ(-7, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
}

// The library's clock is in milliseconds: 90 kHz RTP time stamps are
// divided down and unwrapped past 2^32, so time keeps running forward.
TEST(H264EncoderTest, LibraryClockIsMillisecondsAcrossTheTimestampWrap) {
  // No output is scripted, so each frame is answered with a skip and the sink stays empty; only
  // the recorded times matter here.
  ScriptedH264Encoder encoder;
  VideoCodecSettings s = Settings(160, 128, 400, 0);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  testing::EncodedFileWriter sink("", "", 160, 128);
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(160, 128);
  // The start is 2^32 - 6000, so the frames carry 2^32 - 6000, 2^32 - 3000, 0, 3000 and 6000.
  // Without unwrapping, the third time would fall back to 0.
  uint32_t rtp = 0xFFFFFFFFu - 2 * 3000 + 1;  // the third frame wraps
  for (int i = 0; i < 5; ++i, rtp += 3000) {
    VideoFrame frame = generator.NextFrame();
    frame.set_timestamp(rtp);
    ASSERT_EQ(0, encoder.Encode(frame, nullptr, nullptr));
  }
  const std::vector<long long>& t = encoder.library.picture_times;
  ASSERT_EQ(5u, t.size());
  EXPECT_EQ((0xFFFFFFFFLL - 6000 + 1) / 90, t[0]);
  // A step of 3000 ticks is 33.33 ms. Whole milliseconds make that 33 or 34, hence the tolerance
  // of 1.
  for (size_t i = 1; i < t.size(); ++i)
    EXPECT_NEAR(33, t[i] - t[i - 1], 1) << i;
}

// Through the real library: temporal ids follow the four-layer pattern.
TEST(H264EncoderTest, TemporalIdsFollowTheFourLayerPatternWhenOn) {
  // With the layers on, the pattern repeats after eight frames: layer 0 at frame 0, layer 1 at
  // frame 4, layer 2 at frames 2 and 6, layer 3 at the odd ones. With them off, each id must be 0
  // and svc_layer must say so.
  for (bool svc : {true, false}) {
    ScopedH264Options options(svc, 10, 50);
    H264EncoderImpl encoder;
    testing::EncodedFileWriter sink("", "", 160, 128);
    VideoCodecSettings s = Settings(160, 128, 400, 0);
    ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
    encoder.RegisterEncodedImageCallback(&sink);
    test::FrameGenerator generator(160, 128);
    for (int i = 0; i < 8; ++i)
      ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
    // A dropped frame would shift the ids against the pattern, so the count is checked first.
    ASSERT_EQ(8u, sink.images().size());
    std::vector<int> ids;
    for (const auto& image : sink.images()) {
      ids.push_back(image.info.codecSpecific.H264.temporal_layer);
      EXPECT_EQ(svc ? 1 : 0, image.info.codecSpecific.H264.svc_layer);
    }
    const std::vector<int> expected =
        svc ? std::vector<int>{0, 3, 2, 3, 1, 3, 2, 3}
            : std::vector<int>(8, 0);
    EXPECT_EQ(expected, ids) << "svc " << svc;
  }
}

// Frame 0 is a key frame without being asked for, as the start of the stream; frame 4 is one
// because of the request. No other frame may be one.
TEST(H264EncoderTest, KeyFrameRequestProducesAnIdr) {
  H264EncoderImpl encoder;
  testing::EncodedFileWriter sink("", "", 160, 128);
  VideoCodecSettings s = Settings(160, 128, 400, 0);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(160, 128);
  const std::vector<EncodedFrameType> key = {kKeyFrame};
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr,
                                i == 4 ? &key : nullptr));
  }
  // Six images for six frames means that the image index equals the frame index used below.
  ASSERT_EQ(6u, sink.images().size());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(i == 0 || i == 4 ? kKeyFrame : kDeltaFrame,
              sink.images()[i].type) << i;
  }
  // An IDR (type 5) slice is in the requested frame.
  bool idr = false;
  // A fragment offset points at the NAL header, whose low five bits are the type. All fragments
  // are searched because parameter sets may come before the slice.
  const auto& data = sink.images()[4].data;
  for (size_t off : sink.images()[4].fragment_offsets)
    idr |= (data[off] & 0x1F) == 5;
  EXPECT_TRUE(idr);
}

// A frame of another size must be encoded without a new InitEncode by the caller. Frames of the
// old size cannot serve as references, so the first image at the new size has to be a key frame.
TEST(H264EncoderTest, SizeChangeReinitialisesSilently) {
  H264EncoderImpl encoder;
  testing::EncodedFileWriter sink("", "", 160, 128);
  VideoCodecSettings s = Settings(160, 128, 400, 0);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator small(160, 128), large(320, 240);
  ASSERT_EQ(0, encoder.Encode(small.NextFrame(), nullptr, nullptr));
  ASSERT_EQ(0, encoder.Encode(large.NextFrame(), nullptr, nullptr));
  ASSERT_EQ(2u, sink.images().size());
  EXPECT_EQ(kKeyFrame, sink.images()[1].type);
}

// Keeps a copy of each decoded picture, so that later decoding cannot change what the test
// compares.
class CollectingDecodedCallback : public DecodedImageCallback {
 public:
  int32_t OnDecodedFrame(VideoFrame& frame) override {
    VideoFrame copy;
    copy.CopyFrame(frame);
    frames.push_back(copy);
    return 0;
  }
  std::vector<VideoFrame> frames;
};

// The refused calls come first and use the same decoder as the real run. Ten images must then
// still give ten pictures, which shows that the refusals left nothing behind. Each call breaks one
// condition: no InitDecode, no callback, no codec info, wrong codec, empty image.
TEST(H264DecoderTest, RefusesBadCallsAndDecodesWhatTheEncoderMade) {
  H264EncoderImpl encoder;
  testing::EncodedFileWriter sink("", "", 176, 144);
  VideoCodecSettings s = Settings(176, 144, 500, 0);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(176, 144);
  std::vector<VideoFrame> sources;
  for (int i = 0; i < 10; ++i) {
    sources.push_back(generator.NextFrame());
    ASSERT_EQ(0, encoder.Encode(sources.back(), nullptr, nullptr));
  }
  ASSERT_EQ(10u, sink.images().size());

  H264DecoderImpl decoder;
  CollectingDecodedCallback decoded;
  // EncodedImage takes a pointer to writable bytes, so the test passes a copy of its own, which
  // has to live as long as the image.
  std::vector<uint8_t> bytes = sink.images()[0].data;
  EncodedImage image(bytes.data(), bytes.size(), bytes.size());
  CodecFrameInfo info;
  memset(&info, 0, sizeof info);
  info.codecType = kVideoCodecH264;
  EXPECT_EQ(-7, decoder.Decode(image, false, nullptr, &info, 0));
  ASSERT_EQ(0, decoder.InitDecode(&s, 1));
  // A missing callback gives 1 rather than a negative code: no picture is delivered, but the call
  // is not reported as an error.
  EXPECT_EQ(1, decoder.Decode(image, false, nullptr, &info, 0));
  decoder.RegisterDecodedImageCallback(&decoded);
  EXPECT_EQ(-4, decoder.Decode(image, false, nullptr, nullptr, 0));
  CodecFrameInfo vp8 = info;
  vp8.codecType = kVideoCodecVP8;
  EXPECT_EQ(-4, decoder.Decode(image, false, nullptr, &vp8, 0));
  EncodedImage empty;
  EXPECT_EQ(-4, decoder.Decode(empty, false, nullptr, &info, 0));

  for (size_t i = 0; i < sink.images().size(); ++i) {
    std::vector<uint8_t> data = sink.images()[i].data;
    EncodedImage in(data.data(), data.size(), data.size());
    // The stamp is set on the input here and must come back on the decoded picture, where it is
    // compared with the source frame's.
    in._timeStamp = sink.images()[i].timestamp;
    EXPECT_EQ(0, decoder.Decode(in, false, nullptr, &info, 0)) << i;
  }
  ASSERT_EQ(10u, decoded.frames.size());
  for (size_t i = 0; i < decoded.frames.size(); ++i) {
    // Each picture comes out with its own time stamp.
    EXPECT_EQ(sources[i].timestamp(), decoded.frames[i].timestamp());
    EXPECT_GT(test::I420PSNR(sources[i], decoded.frames[i]), 30.0) << i;
  }
  // Reset works on an initialised decoder; after Release there is nothing to reset, and the answer
  // is -7.
  EXPECT_EQ(0, decoder.Reset());
  EXPECT_EQ(0, decoder.Release());
  EXPECT_EQ(-7, decoder.Reset());
}

// The NAL units of an encoded image whose type passes |keep|, each behind a
// four-byte start code.
std::vector<uint8_t> NalUnits(const testing::EncodedFileWriter::Image& image,
                              bool (*keep)(int type)) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < image.fragment_offsets.size(); ++i) {
    const size_t off = image.fragment_offsets[i];
    if (!keep(image.data[off] & 0x1F))
      continue;
    // Fragments leave out the start code, so one has to be written back for the decoder to find
    // the units.
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), image.data.begin() + off,
               image.data.begin() + off + image.fragment_lengths[i]);
  }
  return out;
}

// A key frame whose parameter sets were lost on the way gives no picture:
// that is an error (the receiver then asks for a key frame), and so are the
// frames that follow it; parameter sets alone give no picture without one,
// and once they are in, the same key frame decodes.
TEST(H264DecoderTest, KeyFrameWithoutParameterSetsIsAnError) {
  H264EncoderImpl encoder;
  testing::EncodedFileWriter sink("", "", 176, 144);
  VideoCodecSettings s = Settings(176, 144, 500, 0);
  ASSERT_EQ(0, encoder.InitEncode(&s, 1, 1200));
  encoder.RegisterEncodedImageCallback(&sink);
  test::FrameGenerator generator(176, 144);
  // Two frames suffice: the first is the key frame with its parameter sets, the second a delta
  // frame that depends on it.
  for (int i = 0; i < 2; ++i)
    ASSERT_EQ(0, encoder.Encode(generator.NextFrame(), nullptr, nullptr));
  ASSERT_EQ(2u, sink.images().size());

  H264DecoderImpl decoder;
  CollectingDecodedCallback decoded;
  ASSERT_EQ(0, decoder.InitDecode(&s, 1));
  decoder.RegisterDecodedImageCallback(&decoded);
  CodecFrameInfo info;
  memset(&info, 0, sizeof info);
  info.codecType = kVideoCodecH264;
  // The bytes are taken by value, which gives the image a writable buffer that lives until Decode
  // returns.
  auto decode = [&](std::vector<uint8_t> bytes) {
    EncodedImage image(bytes.data(), bytes.size(), bytes.size());
    return decoder.Decode(image, false, nullptr, &info, 0);
  };
  // Types 7 and 8 are the sequence and picture parameter sets; 1 and 5 are non-IDR and IDR slices.
  // Neither lambda captures anything, as NalUnits takes a plain function pointer.
  auto parameter_set = [](int type) { return type == 7 || type == 8; };
  auto picture = [](int type) { return type == 1 || type == 5; };
  const std::vector<uint8_t> idr = NalUnits(sink.images()[0], picture);
  const std::vector<uint8_t> sets = NalUnits(sink.images()[0], parameter_set);
  ASSERT_FALSE(idr.empty());
  ASSERT_FALSE(sets.empty());

  EXPECT_LT(decode(idr), 0);
  EXPECT_LT(decode(sink.images()[1].data), 0);
  EXPECT_TRUE(decoded.frames.empty());
  // Parameter sets alone give 1, meaning no picture yet, which the receiver must be able to tell
  // from the negative results above.
  EXPECT_EQ(1, decode(sets));
  EXPECT_EQ(0, decode(idr));
  EXPECT_EQ(0, decode(sink.images()[1].data));
  EXPECT_EQ(2u, decoded.frames.size());
}

}  // namespace
}  // namespace webrtc
