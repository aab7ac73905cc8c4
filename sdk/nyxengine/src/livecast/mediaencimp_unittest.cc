/*
 * Checks the livecast encoder from its rate arithmetic up to real encoding. The rate tests drive a
 * BitrateCalc directly, and the fragment tests feed hand-built Images into onEncodedImage, so
 * neither needs a running codec. The last two tests go through Init and the encode calls, first
 * with the built-in codecs and then with an application's encoder. Output comes back through a
 * RecordingEncListener, whose vectors are compared with the expected bytes. AppEncoderFactory
 * hands out AppEncoders that record their settings and requests and can be told to fail.
 */
#include "src/livecast/mediaencimp.h"

#include <math.h>

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "src/livecast/rtmppusher.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "src/nyxbase/testing/sdk_fake_clock.h"
#include "src/nyxbase/videorender/videoframeimp.h"
#include "talk/media/webrtc/webrtcvideoencoderfactory.h"
#include "webrtc/modules/video_coding/codecs/interface/video_codec_interface.h"

namespace rtcimp {
namespace {

using Bytes = std::vector<uint8_t>;

// Copies what each callback hands over, so that the bytes can be compared after the call has
// returned. video_ and keys_ grow together: entry i of both belongs to the same frame.
class RecordingEncListener : public IMediaEncListener {
 public:
  void onEncodedSpsPps(const uint8_t* sps,
                       int spsLength,
                       const uint8_t* pps,
                       int ppsLength) override {
    sps_.push_back(Bytes(sps, sps + spsLength));
    pps_.push_back(Bytes(pps, pps + ppsLength));
  }
  void onEncodedVideo(const uint8_t* data, int length, bool keyFrame) override {
    // A frame without NAL units arrives as null and is kept as an empty entry, so the number of
    // entries still equals the number of callbacks.
    video_.push_back(data ? Bytes(data, data + length) : Bytes());
    keys_.push_back(keyFrame);
  }
  void onEncodedAudio(const uint8_t* data, int length) override {
    audio_.push_back(Bytes(data, data + length));
  }

  std::vector<Bytes> sps_, pps_, video_, audio_;
  std::vector<bool> keys_;
};

vexo::nyx::CameraCapability Format(int width, int height, int fps) {
  vexo::nyx::CameraCapability format;
  format.width = width;
  format.height = height;
  format.maxFPS = fps;
  return format;
}

TEST(BitrateCalcTest, StandardRateByPictureArea) {
  struct Case {
    int width, height;
    uint32_t standard, minimum, maximum;
  } cases[] = {
      {320, 240, 450, 270, 675},     {321, 240, 750, 450, 1125},
      {640, 480, 750, 450, 1125},    {800, 600, 1125, 675, 1687},
      {1280, 720, 1500, 900, 2250},  {921601, 1, 2250, 1350, 3375},
  };
  // The encoder's own calculator gives 450 for 320x240, which is 1.5 times the 300 that
  // LevelBounds expects from a bare BitrateCalc at level 1.0.
  MediaEncImp encoder(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    BitrateCalc& calc = encoder.bitrateCalc();
    calc.initVideoInfo(c.width, c.height, 15);
    EXPECT_EQ(c.standard, calc.stdBitrate());
    EXPECT_EQ(c.standard, calc.bitrate());
    EXPECT_EQ(c.minimum, calc.minBitrate());
    EXPECT_EQ(c.maximum, calc.maxBitrate());
    EXPECT_EQ(15, calc.framerate());
  }
}

TEST(BitrateCalcTest, StepsOfTenPercentBetweenTheBounds) {
  BitrateCalc calc(nullptr);
  // Level 1.5 brings the bare calculator to the 750 that the encoder's own one has for 640x480. It
  // must be set before initVideoInfo to count.
  ASSERT_EQ(0, calc.setBitrateLevel(1.5f));
  calc.initVideoInfo(640, 480, 15);
  std::vector<uint32_t> up;
  for (int i = 0; i < 6; ++i) {
    calc.onBiterateChanged(1.0f);
    up.push_back(calc.bitrate());
  }
  // Each step starts from the already truncated rate: 750 x 1.1 = 825, then 907.5 becomes 907, and
  // 907 x 1.1 = 997.7 becomes 997. The fifth step would reach 1205 and stops at 1125, where the
  // sixth stays.
  EXPECT_EQ((std::vector<uint32_t>{825, 907, 997, 1096, 1125, 1125}), up);
  // Starting over returns the rate to 750 but keeps the level, so the way down begins at the
  // standard rate and not at the upper bound.
  calc.initVideoInfo(640, 480, 15);
  std::vector<uint32_t> down;
  for (int i = 0; i < 6; ++i) {
    calc.onBiterateChanged(-1.0f);
    down.push_back(calc.bitrate());
  }
  // The fifth step would give 441 and is held at 450.
  EXPECT_EQ((std::vector<uint32_t>{675, 607, 546, 491, 450, 450}), down);
  calc.onBiterateChanged(0.0f);
  EXPECT_EQ(450u, calc.bitrate());
}

// Both ends of the range count as inside. NaN compares false with every number, so a check written
// as "below the low end or above the high end" would let it through; the last case guards against
// that.
TEST(BitrateCalcTest, LevelBounds) {
  struct Case {
    float level;
    int result;
  } cases[] = {{0.49f, 0}, {2.01f, 0}, {1.0f, 0},      {0.48f, 1008},
               {2.02f, 1008}, {-1.0f, 1008}, {NAN, 1008}};
  for (const Case& c : cases) {
    BitrateCalc calc(nullptr);
    EXPECT_EQ(c.result, calc.setBitrateLevel(c.level)) << c.level;
    calc.initVideoInfo(320, 240, 15);
    // A refused level leaves the default of 1.0 in force, hence the plain 300.
    EXPECT_EQ(c.result ? 300u : static_cast<uint32_t>(300 * c.level),
              calc.stdBitrate())
        << c.level;
  }
}

// The encoded image's fragments, each NAL unit behind a start code.
struct Image {
  Bytes buffer;
  std::vector<MediaEncImp::Fragment> fragments;

  // The offset is taken after the start code has gone in, so it points at the NAL's header byte:
  // the first NAL starts at 4, and after the 5 bytes of kSps the next one starts at 13. Offsets
  // stay valid when the buffer grows, which pointers would not.
  Image& Nal(Bytes nal) {
    buffer.insert(buffer.end(), {0, 0, 0, 1});
    fragments.push_back({buffer.size(), nal.size()});
    buffer.insert(buffer.end(), nal.begin(), nal.end());
    return *this;
  }
};

// The low five bits of the first byte are the H.264 NAL type: 0x67 gives 7 (SPS), 0x68 gives 8
// (PPS), 0x65 gives 5 (IDR slice) and 0x41 gives 1 (other slice). The encoder has to tell the
// units apart by these bits, so they matter more than the payload.
const Bytes kSps = {0x67, 0x42, 0xC0, 0x1E, 0xDA};
const Bytes kPps = {0x68, 0xCE, 0x3C, 0x80};
const Bytes kIdr = {0x65, 0x88, 0x84, 0x00};
const Bytes kIdr2 = {0x65, 0x11, 0x22};
const Bytes kSlice = {0x41, 0x9A, 0x02};

// Builds the form in which onEncodedVideo delivers a picture, as the expected value for the
// fragment cases.
Bytes Annexb(std::initializer_list<Bytes> nals) {
  Bytes out;
  for (const Bytes& nal : nals) {
    out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), nal.begin(), nal.end());
  }
  return out;
}

TEST(MediaEncImpTest, FragmentsOfAnEncodedImage) {
  struct Case {
    const char* what;
    Image image;
    bool key;
    size_t parameterSets;
    Bytes picture;
  } cases[] = {
      {"SPS, PPS and one slice", Image().Nal(kSps).Nal(kPps).Nal(kIdr), true,
       1, Annexb({kIdr})},
      {"one slice", Image().Nal(kSlice), false, 0, Annexb({kSlice})},
      {"no fragment", Image(), false, 0, {}},
      {"SPS, PPS and two slices", Image().Nal(kSps).Nal(kPps).Nal(kIdr).Nal(kIdr2),
       true, 1, Annexb({kIdr, kIdr2})},
      {"two slices", Image().Nal(kSlice).Nal(kSlice), false, 0,
       Annexb({kSlice, kSlice})},
      // No parameter sets go out without both.
      {"SPS without PPS", Image().Nal(kSps).Nal(kIdr), true, 0,
       Annexb({kIdr})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingEncListener listener;
    MediaEncImp encoder(&listener);
    encoder.onEncodedImage(c.image.buffer.data(), c.image.fragments.data(),
                           static_cast<int>(c.image.fragments.size()), c.key);
    ASSERT_EQ(c.parameterSets, listener.sps_.size());
    if (c.parameterSets) {
      EXPECT_EQ(kSps, listener.sps_[0]);
      EXPECT_EQ(kPps, listener.pps_[0]);
    }
    // The picture callback comes once per image, even for one without fragments, and its bytes
    // leave out the parameter sets.
    ASSERT_EQ(1u, listener.video_.size());
    EXPECT_EQ(c.picture, listener.video_[0]);
    EXPECT_EQ(c.key, listener.keys_[0]);
  }
}

TEST(MediaEncImpTest, AsksForAKeyFrameMoreThanThreeSecondsAfterTheSets) {
  rtcbase::testing::SdkFakeClock clock(50000);
  RecordingEncListener listener;
  MediaEncImp encoder(&listener);
  Image key = Image().Nal(kSps).Nal(kPps).Nal(kIdr);
  Image delta = Image().Nal(kSlice);
  encoder.onEncodedImage(key.buffer.data(), key.fragments.data(), 3, true);
  EXPECT_FALSE(encoder.keyFrameRequested());
  // The limit is exclusive: exactly 3000 ms after the sets nothing is requested yet, and one more
  // millisecond sets the flag at the next image.
  clock.AdvanceMs(3000);
  encoder.onEncodedImage(delta.buffer.data(), delta.fragments.data(), 1, false);
  EXPECT_FALSE(encoder.keyFrameRequested());
  clock.AdvanceMs(1);
  encoder.onEncodedImage(delta.buffer.data(), delta.fragments.data(), 1, false);
  EXPECT_TRUE(encoder.keyFrameRequested());
  // New parameter sets end the request.
  encoder.onEncodedImage(key.buffer.data(), key.fragments.data(), 3, true);
  EXPECT_FALSE(encoder.keyFrameRequested());
}

// A picture that moves with |n|.
void Paint(VideoFrameImp* frame, int n) {
  for (unsigned y = 0; y < frame->GetHeight(); ++y) {
    for (unsigned x = 0; x < frame->GetWidth(); ++x)
      frame->GetYPlane()[y * frame->GetYPitch() + x] =
          static_cast<uint8_t>((x + y + 4 * n) * 3);
  }
}

TEST(MediaEncImpTest, EncodesPicturesAndTenMillisecondPcmBlocks) {
  RecordingEncListener listener;
  MediaEncImp encoder(&listener);
  // Before Init the missing encoder decides the result, even with a null block.
  EXPECT_EQ(1015, encoder.EncodePcm(nullptr, 882));
  ASSERT_EQ(0, encoder.Init(Format(320, 240, 15), false));
  // 44100 / 100 = 441 samples of 2 bytes in one channel.
  EXPECT_EQ(882, encoder.inputLength());
  EXPECT_EQ(450u, encoder.bitrateCalc().bitrate());

  // One byte more than a block, so that the 883-byte call below still names valid memory.
  std::vector<char> pcm(883, 0);
  EXPECT_EQ(-1, encoder.EncodePcm(pcm.data(), 881));
  EXPECT_EQ(-1, encoder.EncodePcm(pcm.data(), 883));
  EXPECT_TRUE(listener.audio_.empty());
  // Twenty blocks hold 8820 samples, enough to fill eight AAC frames of 1024. A single block is
  // shorter than a frame, so a call may return 0 without any callback. Counting samples across
  // blocks keeps the sine free of jumps.
  for (int i = 0; i < 20; ++i) {
    int16_t* samples = reinterpret_cast<int16_t*>(pcm.data());
    for (int s = 0; s < 441; ++s)
      samples[s] = static_cast<int16_t>(
          8000 * sin(2 * M_PI * 1000.0 * (i * 441 + s) / 44100.0));
    EXPECT_EQ(0, encoder.EncodePcm(pcm.data(), 882));
  }
  ASSERT_FALSE(listener.audio_.empty());
  uint8_t config[2];
  ASSERT_TRUE(AacConfigFromAdts(listener.audio_[0].data(),
                                static_cast<int>(listener.audio_[0].size()),
                                config));
  EXPECT_EQ(0xFF, listener.audio_[0][0]);
  // The two bytes read as the bit fields 00010 (AAC LC), 0100 (44.1 kHz) and 0001 (one channel),
  // followed by three zero bits.
  EXPECT_EQ(0x12, config[0]);
  EXPECT_EQ(0x08, config[1]);

  for (int n = 0; n < 3; ++n) {
    VideoFrameImp frame(320, 240, 0, 0);
    Paint(&frame, n);
    EXPECT_EQ(0, encoder.EncodeYuv(&frame));
  }
  // Three pictures but one pair of parameter sets, as only the first picture is a key frame.
  ASSERT_EQ(3u, listener.video_.size());
  ASSERT_EQ(1u, listener.sps_.size());
  EXPECT_EQ(7, listener.sps_[0][0] & 0x1F);
  EXPECT_EQ(8, listener.pps_[0][0] & 0x1F);
  EXPECT_TRUE(listener.keys_[0]);
  EXPECT_FALSE(listener.keys_[1]);
  const Bytes& first = listener.video_[0];
  ASSERT_GT(first.size(), 5u);
  EXPECT_EQ((Bytes{0, 0, 0, 1}), Bytes(first.begin(), first.begin() + 4));
  // Byte 4 is the NAL header right behind the start code; type 5 shows that the picture starts
  // with the IDR slice and not with the SPS.
  EXPECT_EQ(5, first[4] & 0x1F);

  // A new size starts over from its standard rate with a key frame.
  encoder.setVideoSize(640, 480);
  EXPECT_EQ(750u, encoder.bitrateCalc().bitrate());
  // The flag is only a request. The next EncodeYuv carries it out, which brings the second pair of
  // parameter sets.
  EXPECT_TRUE(encoder.keyFrameRequested());
  VideoFrameImp big(640, 480, 0, 0);
  Paint(&big, 0);
  EXPECT_EQ(0, encoder.EncodeYuv(&big));
  EXPECT_EQ(2u, listener.sps_.size());

  encoder.Release();
  // A repeated Release must be harmless, and both encode calls then report the missing encoder.
  encoder.Release();
  EXPECT_EQ(1015, encoder.EncodeYuv(&big));
  EXPECT_EQ(1015, encoder.EncodePcm(pcm.data(), 882));
}

// The application's H.264 encoder, which records what it was asked.
class AppEncoder : public webrtc::VideoEncoder {
 public:
  explicit AppEncoder(int* setRatesResult) : set_rates_result_(setRatesResult) {}
  int32_t InitEncode(const webrtc::VideoCodecSettings* settings,
                     int32_t cores,
                     size_t maxPayload) override {
    settings_ = *settings;
    cores_ = cores;
    max_payload_ = maxPayload;
    return init_result_;
  }
  int32_t RegisterEncodedImageCallback(
      webrtc::EncodedImageCallback* callback) override {
    callback_ = callback;
    return 0;
  }
  int32_t Release() override { return 0; }
  int32_t Encode(const webrtc::VideoFrame&,
                 const webrtc::CodecFrameInfo*,
                 const std::vector<webrtc::EncodedFrameType>* types) override {
    // Null or empty types count as no request; otherwise the first entry decides. No image is ever
    // passed to callback_, so a listener gets no video from this encoder.
    key_requests_.push_back(types && !types->empty() &&
                            (*types)[0] == webrtc::kKeyFrame);
    return 0;
  }
  int32_t SetChannelConditions(uint32_t, int64_t) override { return 0; }
  int32_t SetRates(uint32_t bitrate, uint32_t framerate) override {
    rates_.push_back(bitrate);
    framerate_ = framerate;
    return *set_rates_result_;
  }

  webrtc::VideoCodecSettings settings_;
  int32_t cores_ = 0;
  size_t max_payload_ = 0;
  int32_t init_result_ = 0;
  webrtc::EncodedImageCallback* callback_ = nullptr;
  std::vector<bool> key_requests_;
  std::vector<uint32_t> rates_;
  uint32_t framerate_ = 0;
  // Points into the factory, so a test can change the answer of an encoder that is already
  // running.
  int* set_rates_result_;
};

class AppEncoderFactory : public cricket::WebRtcVideoEncoderFactory {
 public:
  // A null return stands for an application that has no encoder of this type, which is what makes
  // the caller fall back to the built-in one.
  webrtc::VideoEncoder* CreateVideoEncoder(webrtc::VideoCodecType type) override {
    if (type != webrtc::kVideoCodecH264 || !serve_)
      return nullptr;
    last_ = new AppEncoder(&set_rates_result_);
    return last_;
  }
  const std::vector<VideoCodec>& codecs() const override { return codecs_; }
  void DestroyVideoEncoder(webrtc::VideoEncoder* encoder) override {
    delete encoder;
  }
  bool SupportsNativeTextures() const override { return false; }

  bool serve_ = true;
  int set_rates_result_ = 0;
  // Not owned, and not cleared by DestroyVideoEncoder, so it may be followed only while a
  // MediaEncImp still holds the encoder.
  AppEncoder* last_ = nullptr;
  std::vector<VideoCodec> codecs_;
};

TEST(MediaEncImpTest, PrefersTheApplicationsEncoderWhenAskedAndFallsBack) {
  // Held by the SDK's factory from now on.
  AppEncoderFactory* factory = new AppEncoderFactory;
  ASSERT_NE(nullptr, CreateConnectionFactoryForAndroid(factory, nullptr));
  {
    RecordingEncListener listener;
    MediaEncImp encoder(&listener);
    ASSERT_EQ(0, encoder.Init(Format(640, 480, 20), true));
    AppEncoder* app = factory->last_;
    ASSERT_NE(nullptr, app);
    const webrtc::VideoCodecSettings& s = app->settings_;
    EXPECT_EQ(webrtc::kVideoCodecH264, s.codecType);
    EXPECT_STREQ("H264", s.plName);
    EXPECT_EQ(120, s.plType);
    EXPECT_EQ(640, s.width);
    EXPECT_EQ(480, s.height);
    EXPECT_EQ(500u, s.startBitrate);
    // The target is the calculator's rate for 640x480. The encoder's own limits are wider than the
    // 450 to 1125 between which the calculator steps.
    EXPECT_EQ(750u, s.targetBitrate);
    EXPECT_EQ(30u, s.minBitrate);
    EXPECT_EQ(3200u, s.maxBitrate);
    EXPECT_EQ(20, s.maxFramerate);
    EXPECT_EQ(56u, s.qpMax);
    EXPECT_EQ(1, s.numberOfSimulcastStreams);
    EXPECT_EQ(640, s.simulcastStream[0].width);
    EXPECT_EQ(3000, s.codecSpecific.H264.keyFrameInterval);
    EXPECT_EQ(2, app->cores_);
    EXPECT_EQ(1440u, app->max_payload_);
    EXPECT_NE(nullptr, app->callback_);

    // The first frame asks for a key frame.
    VideoFrameImp frame(640, 480, 0, 0);
    EXPECT_EQ(0, encoder.EncodeYuv(&frame));
    ASSERT_EQ(1u, app->key_requests_.size());
    EXPECT_TRUE(app->key_requests_[0]);

    // Congestion feedback reaches the encoder; a refused rate is undone.
    encoder.onBiterateChanged(-1.0f, 0.0f, 0);
    // One entry only: 750 stepped down to 675. The start itself sets its rate through InitEncode
    // and not through SetRates.
    EXPECT_EQ((std::vector<uint32_t>{675}), app->rates_);
    EXPECT_EQ(20u, app->framerate_);
    // The step from 675 to 607 is refused, and the calculator goes back to 675 so that it keeps
    // matching what the encoder runs at.
    factory->set_rates_result_ = -1;
    encoder.onBiterateChanged(-1.0f, 0.0f, 0);
    EXPECT_EQ(675u, encoder.bitrateCalc().bitrate());
    factory->set_rates_result_ = 0;

    // An encoder that cannot start fails the start, and all is released.
    app->init_result_ = -1;
    // Failing the existing AppEncoder works because a resize calls InitEncode again on the same
    // object; a new one would start with init_result_ at 0. The built-in encoder does not step in
    // here.
    encoder.setVideoSize(320, 240);
    EXPECT_EQ(1015, encoder.EncodeYuv(&frame));
  }
  {
    // Not asked for: the built-in one.
    factory->last_ = nullptr;
    RecordingEncListener listener;
    MediaEncImp encoder(&listener);
    ASSERT_EQ(0, encoder.Init(Format(320, 240, 15), false));
    EXPECT_EQ(nullptr, factory->last_);
    VideoFrameImp frame(320, 240, 0, 0);
    EXPECT_EQ(0, encoder.EncodeYuv(&frame));
    EXPECT_EQ(1u, listener.sps_.size());
  }
  {
    // Asked for, but the application has none: the built-in one.
    factory->serve_ = false;
    RecordingEncListener listener;
    MediaEncImp encoder(&listener);
    ASSERT_EQ(0, encoder.Init(Format(320, 240, 15), true));
    VideoFrameImp frame(320, 240, 0, 0);
    EXPECT_EQ(0, encoder.EncodeYuv(&frame));
    EXPECT_EQ(1u, listener.video_.size());
  }
  // Comes after the blocks, whose ends destroy each MediaEncImp, so no encoder from the
  // application's factory is still in use when it goes.
  FreePeerConnectFactory();
}

}  // namespace
}  // namespace rtcimp
