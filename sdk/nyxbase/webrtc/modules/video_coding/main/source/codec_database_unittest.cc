/*
 * Exercises the codec database with fake encoders and decoders that count their init calls and
 * releases, so a test can tell whether a codec was kept, replaced or dropped. On the send side a
 * fake is registered under a payload type, settings with that type go to SetSendCodec, and the
 * stored settings, the current encoder and the counters are read back. On the receive side both a
 * codec and an external decoder are registered for a payload type before DecoderForPayload is
 * asked for it. The fixture holds one database with its fakes, while the table of encoder changes
 * builds a fresh pair for each case.
 */
#include "webrtc/modules/video_coding/main/source/codec_database.h"

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/video_coding/testing/fake_video_decoder.h"
#include "webrtc/modules/video_coding/main/source/render_timing.h"
#include "webrtc/modules/video_coding/testing/fake_video_encoder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::FakeVideoDecoder;
using testing::FakeVideoEncoder;

// The encode callback is built on an observer, but these tests look only at configuration, so this
// one discards what it gets and answers 0.
class NullObserver : public EncodedImageCallback {
 public:
  int32_t OnEncodedImage(const EncodedImage&, const CodecFrameInfo*,
                         const RTPFragmentationHeader*) override {
    return 0;
  }
};

class CodecNotes : public VCMRenderCallback {
 public:
  int32_t OnFrameToRender(VideoFrame&) override { return 0; }
  int32_t OnReferenceFrame(const uint64_t) override { return 0; }
  void OnReceiveCodecChanged(const VideoCodecSettings& codec) override {
    // Notes the payload types in the order reported, so a test can tell a new decoder from a kept
    // one.
    changes.push_back(codec.plType);
  }
  std::vector<int> changes;
};

// The start rate of 300 and the maximum of 0 stay as the defaults set them, so a test that needs a
// fixed maximum sets its own.
VideoCodecSettings Vp8(uint8_t payload_type, uint16_t w = 640, uint16_t h = 480) {
  VideoCodecSettings s;
  // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
  // return settings.
  EXPECT_TRUE(VCMCodecDataBase::DefaultCodecSettings(kVideoCodecVP8, &s));
  s.plType = payload_type;
  s.width = w;
  s.height = h;
  return s;
}

class CodecDataBaseTest : public ::testing::Test {
 protected:
  // callback_ takes the address of observer_, so observer_ is declared, and thus built, before it.
  // The null means that db_ has no encoder rate observer.
  CodecDataBaseTest() : callback_(&observer_), db_(nullptr) {}

  NullObserver observer_;
  VCMEncodeCompleteCallback callback_;
  // Application codecs outlive the database that holds them.
  FakeVideoEncoder fake_;
  FakeVideoDecoder fake96_, fake98_;
  // Members are destroyed in reverse order, so being last makes db_ the first to go, while the
  // fakes it may still release exist.
  VCMCodecDataBase db_;
};

TEST_F(CodecDataBaseTest, DefaultSettingsByIndexAndType) {
  struct Case {
    VideoCodecType type;
    const char* name;
    unsigned start, max, qp_max;
  } cases[] = {{kVideoCodecVP8, "VP8", 300, 0, 56},
               {kVideoCodecVP9, "VP9", 300, 0, 56},
               {kVideoCodecH264, "H264", 300, 0, 56},
               {kVideoCodecH265, "H265", 300, 0, 56},
               {kVideoCodecI420, "I420", 9123, 9123, 0}};
  for (const Case& c : cases) {
    VideoCodecSettings s;
    ASSERT_TRUE(VCMCodecDataBase::DefaultCodecSettings(c.type, &s));
    EXPECT_STREQ(c.name, s.plName);
    EXPECT_EQ(100, s.plType);
    EXPECT_EQ(176, s.width);
    EXPECT_EQ(144, s.height);
    EXPECT_EQ(30, s.maxFramerate);
    EXPECT_EQ(30u, s.minBitrate);
    EXPECT_EQ(c.start, s.startBitrate);
    EXPECT_EQ(c.max, s.maxBitrate);
    EXPECT_EQ(c.qp_max, s.qpMax);
  }
  VideoCodecSettings s;
  // Generic has no defaults, and 5 is one past the last list index.
  EXPECT_FALSE(VCMCodecDataBase::DefaultCodecSettings(kVideoCodecGeneric, &s));
  EXPECT_FALSE(VCMCodecDataBase::DefaultCodecSettings(5, &s));
  ASSERT_TRUE(VCMCodecDataBase::DefaultCodecSettings(0, &s));
  EXPECT_TRUE(s.codecSpecific.VP8.denoisingOn);
  EXPECT_EQ(3000, s.codecSpecific.VP8.keyFrameInterval);
  // The int overload picks by list position; the VP8 and VP9 fields read here show which codec
  // each index gave.
  ASSERT_TRUE(VCMCodecDataBase::DefaultCodecSettings(1, &s));
  EXPECT_TRUE(s.codecSpecific.VP9.adaptiveQpMode);
  EXPECT_FALSE(s.codecSpecific.VP9.denoisingOn);
}

TEST_F(CodecDataBaseTest, MaximumAndStartRatesAreCompleted) {
  FakeVideoEncoder& fake = fake_;
  // The payload type has to equal plType of the send codec, or the fake would not be the encoder
  // chosen.
  db_.RegisterExternalEncoder(&fake, 120, false);
  VideoCodecSettings s = Vp8(120);
  s.maxBitrate = 0;
  s.startBitrate = 300;
  ASSERT_TRUE(db_.SetSendCodec(&s, 1, 1200, &callback_));
  VideoCodecSettings stored;
  ASSERT_TRUE(db_.SendCodec(&stored));
  EXPECT_EQ(9216u, stored.maxBitrate);  // 640 x 480 x 30 / 1000
  EXPECT_EQ(9216u, fake.last_settings.maxBitrate);

  // A start of 20 lies below the minimum of 30 and comes back as 300. SetSendCodec takes its
  // settings as const, so completed values appear only in the stored copy and s still has its
  // maximum of 0.
  s.startBitrate = 20;
  s.minBitrate = 30;
  ASSERT_TRUE(db_.SetSendCodec(&s, 1, 1200, &callback_));
  ASSERT_TRUE(db_.SendCodec(&stored));
  EXPECT_EQ(300u, stored.startBitrate);

  // A start above the one-bit-a-pixel maximum raises the maximum.
  s = Vp8(120, 16, 16);
  s.maxBitrate = 0;
  // Here 16 x 16 x 30 / 1000 gives only 7, far below this start rate.
  s.startBitrate = 500;
  ASSERT_TRUE(db_.SetSendCodec(&s, 1, 1200, &callback_));
  ASSERT_TRUE(db_.SendCodec(&stored));
  EXPECT_EQ(500u, stored.maxBitrate);
}

// Each case sets the codec twice with one change between and counts inits: 1 means that the
// running encoder was kept, 2 that it was released and set up again.
TEST_F(CodecDataBaseTest, WhichChangesRecreateTheEncoder) {
  struct Case {
    const char* name;
    std::function<void(VideoCodecSettings*)> change;
    bool reset;
  } cases[] = {
      {"start rate", [](VideoCodecSettings* s) { s->startBitrate = 500; }, false},
      {"frame rate", [](VideoCodecSettings* s) { s->maxFramerate = 15; }, false},
      {"target rate", [](VideoCodecSettings* s) { s->targetBitrate = 77; }, false},
      {"payload name", [](VideoCodecSettings* s) { strcpy(s->plName, "vp8x"); }, true},
      {"width", [](VideoCodecSettings* s) { s->width = 320; }, true},
      {"height", [](VideoCodecSettings* s) { s->height = 240; }, true},
      {"max rate", [](VideoCodecSettings* s) { s->maxBitrate = 1234; }, true},
      {"min rate", [](VideoCodecSettings* s) { s->minBitrate = 50; }, true},
      {"qp max", [](VideoCodecSettings* s) { s->qpMax = 40; }, true},
      {"mode", [](VideoCodecSettings* s) { s->mode = kScreensharing; }, true},
      {"vp8 denoising", [](VideoCodecSettings* s) { s->codecSpecific.VP8.denoisingOn = false; }, true},
      {"vp8 layers", [](VideoCodecSettings* s) { s->codecSpecific.VP8.numberOfTemporalLayers = 2; }, true},
      {"stream count", [](VideoCodecSettings* s) { s->numberOfSimulcastStreams = 1; }, true},
      {"unused stream", [](VideoCodecSettings* s) { s->simulcastStream[3].maxBitrate = 9; }, false},
      {"extra options", [](VideoCodecSettings* s) { s->extra_options = s; }, true},
  };
  for (const Case& c : cases) {
    // Declared before db so that it is destroyed after it.
    FakeVideoEncoder fake;
    VCMCodecDataBase db(nullptr);
    db.RegisterExternalEncoder(&fake, 120, false);
    VideoCodecSettings s = Vp8(120);
    // An explicit maximum keeps the cases apart. With 0 it would be derived, and halving the frame
    // rate to 15 would also take it from 9216 to 4608, a change that does recreate the encoder.
    s.maxBitrate = 2000;
    ASSERT_TRUE(db.SetSendCodec(&s, 1, 1200, &callback_));
    ASSERT_EQ(1, fake.init_count);
    // In the extra options case the pointer to s itself serves only as a changed value.
    c.change(&s);
    ASSERT_TRUE(db.SetSendCodec(&s, 1, 1200, &callback_)) << c.name;
    EXPECT_EQ(c.reset ? 2 : 1, fake.init_count) << c.name;
    // The application's encoder is released, never deleted.
    EXPECT_EQ(c.reset ? 1 : 0, fake.release_count) << c.name;
  }
  // Cores and payload size count too.
  FakeVideoEncoder fake;
  VCMCodecDataBase db(nullptr);
  db.RegisterExternalEncoder(&fake, 120, false);
  VideoCodecSettings s = Vp8(120);
  ASSERT_TRUE(db.SetSendCodec(&s, 1, 1200, &callback_));
  ASSERT_TRUE(db.SetSendCodec(&s, 2, 1200, &callback_));
  ASSERT_TRUE(db.SetSendCodec(&s, 2, 1000, &callback_));
  ASSERT_TRUE(db.SetSendCodec(&s, 2, 1000, &callback_));
  // One init each for the first call, for cores going from 1 to 2 and for the payload size going
  // from 1200 to 1000. The fourth call repeats the third and adds none, although the maximum of 0
  // it passes differs from the completed one in the stored copy.
  EXPECT_EQ(3, fake.init_count);
  EXPECT_EQ(1000u, fake.last_max_payload);
}

TEST_F(CodecDataBaseTest, ExternalEncoderByPayloadType) {
  FakeVideoEncoder& fake = fake_;
  db_.RegisterExternalEncoder(&fake, 120, true);
  VideoCodecSettings s = Vp8(120);
  ASSERT_TRUE(db_.SetSendCodec(&s, 1, 1200, &callback_));
  ASSERT_NE(nullptr, db_.CurrentEncoder());
  EXPECT_EQ(&fake, db_.CurrentEncoder()->encoder());
  EXPECT_TRUE(db_.CurrentEncoder()->HasInternalSource());
  EXPECT_EQ(kVideoCodecVP8, db_.SendCodec());
  // Starts as true so that the failed removal of 121 has to clear it.
  bool was_send_codec = true;
  EXPECT_FALSE(db_.RemoveExternalEncoder(121, &was_send_codec));
  EXPECT_FALSE(was_send_codec);
  EXPECT_TRUE(db_.RemoveExternalEncoder(120, &was_send_codec));
  EXPECT_TRUE(was_send_codec);
  // Removing the encoder behind the send codec also ends the current encoder, so a pointer from
  // CurrentEncoder must not be kept across the call.
  EXPECT_EQ(nullptr, db_.CurrentEncoder());
  EXPECT_EQ(kVideoCodecUnknown, db_.SendCodec());
  EXPECT_EQ(1, fake.release_count);
}

TEST_F(CodecDataBaseTest, InternalEncodersByType) {
  VideoCodecSettings s;
  ASSERT_TRUE(VCMCodecDataBase::DefaultCodecSettings(kVideoCodecI420, &s));
  ASSERT_TRUE(db_.SetSendCodec(&s, 1, 1200, &callback_));
  EXPECT_NE(nullptr, db_.CurrentEncoder());
  // Generic has no default settings of its own, so those of I420 are reused with another type and
  // name.
  s.codecType = kVideoCodecGeneric;
  strcpy(s.plName, "generic");
  rtc::LogCapture log(rtc::LS_WARNING);
  EXPECT_FALSE(db_.SetSendCodec(&s, 1, 1200, &callback_));
  EXPECT_TRUE(log.Contains(
      "webrtc::VCMCodecDataBase::CreateEncoder: No internal encoder of this "
      "type exists."));
  // The I420 encoder of the first call is gone too: a failed change does not fall back to the
  // former encoder.
  EXPECT_EQ(nullptr, db_.CurrentEncoder());
}

TEST_F(CodecDataBaseTest, FailedInitLeavesNoEncoder) {
  FakeVideoEncoder& fake = fake_;
  // Only the first init fails, so the second try below can succeed.
  fake.init_results = {-1};
  db_.RegisterExternalEncoder(&fake, 120, false);
  VideoCodecSettings s = Vp8(120);
  rtc::LogCapture log(rtc::LS_ERROR);
  // A failed attempt must not count as the current configuration, or the same settings below would
  // pass as unchanged and no encoder would be made. The registration of the fake survives the
  // failure.
  EXPECT_FALSE(db_.SetSendCodec(&s, 1, 1200, &callback_));
  EXPECT_TRUE(log.Contains("Failed to initialize video encoder."));
  EXPECT_EQ(nullptr, db_.CurrentEncoder());
  // The next try starts over.
  EXPECT_TRUE(db_.SetSendCodec(&s, 1, 1200, &callback_));
}

TEST_F(CodecDataBaseTest, DecodersByPayloadType) {
  SimulatedClock clock(1000000);
  VCMRenderTiming timing(&clock);
  VCMDecodeCompleteCallback decode_callback(&timing, &clock);
  CodecNotes notes;
  decode_callback.SetUserReceiveCallback(&notes);
  FakeVideoDecoder& fake96 = fake96_;
  FakeVideoDecoder& fake98 = fake98_;
  VideoCodecSettings s = Vp8(96);
  // A negative core count is refused, as is a codec of unknown type below.
  EXPECT_FALSE(db_.AddReceiveCodec(&s, -1, false));
  ASSERT_TRUE(db_.AddReceiveCodec(&s, 1, false));
  // s is reused for 98, so the database has to hold its own copy of the settings for 96.
  s.plType = 98;
  ASSERT_TRUE(db_.AddReceiveCodec(&s, 1, false));
  VideoCodecSettings unknown = s;
  unknown.codecType = kVideoCodecUnknown;
  unknown.plType = 99;
  EXPECT_FALSE(db_.AddReceiveCodec(&unknown, 1, false));
  ASSERT_TRUE(db_.RegisterExternalDecoder(&fake96, 96, true));
  ASSERT_TRUE(db_.RegisterExternalDecoder(&fake98, 98, false));

  // Registration alone selects no codec; that waits for the first request for a payload type.
  EXPECT_EQ(kVideoCodecUnknown, db_.CurrentReceiveCodec());
  VCMGenericDecoder* d = db_.DecoderForPayload(96, &decode_callback);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(&fake96, d->decoder());
  EXPECT_TRUE(d->IsExternal());
  EXPECT_EQ(1, fake96.init_count);
  EXPECT_EQ(&decode_callback, fake96.callback);
  EXPECT_TRUE(db_.SupportsRenderTiming());
  // The same payload type and payload type 0 keep the decoder.
  EXPECT_EQ(d, db_.DecoderForPayload(96, &decode_callback));
  EXPECT_EQ(d, db_.DecoderForPayload(0, &decode_callback));
  EXPECT_EQ(1, fake96.init_count);
  // Another payload type replaces it.
  VCMGenericDecoder* d98 = db_.DecoderForPayload(98, &decode_callback);
  ASSERT_NE(nullptr, d98);
  EXPECT_EQ(1, fake96.release_count);
  EXPECT_FALSE(db_.SupportsRenderTiming());
  // Two entries for four requests: the calls that kept the decoder reported no change.
  EXPECT_EQ((std::vector<int>{96, 98}), notes.changes);
  VideoCodecSettings current;
  ASSERT_TRUE(db_.CurrentReceiveCodec(&current));
  EXPECT_EQ(98, current.plType);

  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_EQ(nullptr, db_.DecoderForPayload(97, &decode_callback));
  EXPECT_TRUE(log.Contains("Can't find a decoder associated with payload type: 97"));
  // The failed lookup also ends the use of 98, so no receive codec is current.
  EXPECT_EQ(kVideoCodecUnknown, db_.CurrentReceiveCodec());

  // Removing the external decoder removes its receive codec as well.
  EXPECT_TRUE(db_.RemoveExternalDecoder(96));
  EXPECT_FALSE(db_.RemoveExternalDecoder(96));
  // Null rather than a built-in VP8 decoder, because the receive codec for 96 went with the
  // external one.
  EXPECT_EQ(nullptr, db_.DecoderForPayload(96, &decode_callback));
}

TEST_F(CodecDataBaseTest, FailedDecoderInitIsRetriedNextTime) {
  SimulatedClock clock(1000000);
  VCMRenderTiming timing(&clock);
  VCMDecodeCompleteCallback decode_callback(&timing, &clock);
  FakeVideoDecoder& fake = fake96_;
  fake.init_results = {-1};
  VideoCodecSettings s = Vp8(96);
  ASSERT_TRUE(db_.AddReceiveCodec(&s, 1, false));
  ASSERT_TRUE(db_.RegisterExternalDecoder(&fake, 96, true));
  // The failed init must not leave 96 as the payload type in use, or the next call would not try
  // again. The count of 2 shows that both tries reached the fake.
  EXPECT_EQ(nullptr, db_.DecoderForPayload(96, &decode_callback));
  EXPECT_NE(nullptr, db_.DecoderForPayload(96, &decode_callback));
  EXPECT_EQ(2, fake.init_count);
}

}  // namespace
}  // namespace webrtc
