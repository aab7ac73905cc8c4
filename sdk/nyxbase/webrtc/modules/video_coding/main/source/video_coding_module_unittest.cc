/*
 * Runs a VideoCodingModule on a simulated clock with a fake encoder and a fake decoder, and checks
 * what it returns, logs and passes to its callbacks. Send tests call SetUpSender, feed frames
 * through AddFrame and read what reached the encoder and the payload sink. Receive tests call
 * SetUpReceiver, build RTP packets, pass them in with Insert and pull frames out with Decode,
 * which ends at the recording renderer. Time moves only when a test moves the clock, and Advance
 * also runs the module's timers, so request times can be checked to the millisecond. The recording
 * classes just store what they are given, for the test to compare afterwards.
 */
#include "webrtc/modules/video_coding/main/interface/video_coding.h"

#include <string.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/video_coding/testing/fake_video_decoder.h"
#include "webrtc/modules/video_coding/testing/fake_video_encoder.h"
#include "webrtc/modules/video_coding/testing/packet_stream_builder.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

using testing::FakeVideoDecoder;
using testing::FakeVideoEncoder;
using testing::PacketStreamBuilder;

const uint8_t kSendPayloadType = 120;
// The receive tests decode only because the builder's packets carry this type;
// UnregisteredPayloadHasNoCodec registers 97 instead and gets no codec.
const uint8_t kReceivePayloadType = 96;

class RecordingPayloadSink : public VCMEncodedPayloadSink {
 public:
  int32_t SendData(uint8_t, const EncodedImage& image,
                   const RTPFragmentationHeader&,
                   const RtpVideoHeader*) override {
    timestamps.push_back(image._timeStamp);
    return 0;
  }
  std::vector<uint32_t> timestamps;
};

// Answers each request with zero overhead and keeps the FEC rates it was asked to use. The rates
// stay at -1 until the first call, so a "> 0" check cannot pass by accident. Both parameter
// pointers are read without a null check.
class RecordingProtection : public VCMProtectionCallback {
 public:
  int ProtectionRequest(const FecParameters* delta, const FecParameters* key,
                        uint32_t* video, uint32_t* nack,
                        uint32_t* fec) override {
    ++calls;
    delta_rate = delta->fec_rate;
    key_rate = key->fec_rate;
    *video = *nack = *fec = 0;
    return 0;
  }
  int calls = 0;
  int delta_rate = -1, key_rate = -1;
};

// Serves as both the key frame and the NACK callback, so one object sees which of the two the
// module chose.
class RecordingRequests : public VCMFrameRequestCallback,
                          public VCMNackRequestCallback {
 public:
  int32_t RequestKeyFrame() override {
    // Counted even when key_result makes the request fail, so retries show up as further counts.
    ++key_requests;
    return key_result;
  }
  int32_t OnSliRequest(const uint64_t picture_id) override {
    sli.push_back(picture_id);
    return 0;
  }
  int32_t RequestRetransmission(const uint16_t* numbers,
                                uint16_t length) override {
    // The numbers are copied, one entry per call: the size of nacks is the number of lists sent,
    // and older lists stay comparable.
    nacks.push_back(std::vector<uint16_t>(numbers, numbers + length));
    return 0;
  }
  int key_requests = 0;
  int32_t key_result = 0;
  std::vector<uint64_t> sli;
  std::vector<std::vector<uint16_t>> nacks;
};

// The two vectors grow together, so the same index in both belongs to the same frame.
class RecordingRenderer : public VCMRenderCallback {
 public:
  int32_t OnFrameToRender(VideoFrame& frame) override {
    timestamps.push_back(frame.timestamp());
    render_times.push_back(frame.render_time_ms());
    return 0;
  }
  int32_t OnReferenceFrame(const uint64_t) override { return 0; }
  void OnReceiveCodecChanged(const VideoCodecSettings&) override {}
  std::vector<uint32_t> timestamps;
  std::vector<int64_t> render_times;
};

class RecordingObserver : public EncodedImageCallback {
 public:
  int32_t OnEncodedImage(const EncodedImage& image, const CodecFrameInfo*,
                         const RTPFragmentationHeader*) override {
    timestamps.push_back(image._timeStamp);
    return 0;
  }
  std::vector<uint32_t> timestamps;
};

// A native frame whose conversion to memory fails.
class BrokenNativeBuffer : public VideoFrameBuffer {
 public:
  // The size equals the one SetUpSender configures, so the frame gets past the resolution check
  // and fails at the conversion instead.
  int width() const override { return 64; }
  int height() const override { return 48; }
  const uint8_t* data(PlaneType) const override { return nullptr; }
  int stride(PlaneType) const override { return 0; }
  // A handle that is not null marks the buffer as native. The method is const but returns a plain
  // void*, hence the cast.
  void* native_handle() const override { return const_cast<BrokenNativeBuffer*>(this); }
  rtc::scoped_refptr<VideoFrameBuffer> NativeToI420Buffer() override {
    return nullptr;
  }
};

// The default size matches SetUpSender. Chroma strides round up, so an odd width keeps its last
// column: 64 gives 32, 65 gives 33.
VideoFrame Frame(uint32_t ts, int w = 64, int h = 48) {
  VideoFrame f;
  f.CreateEmptyFrame(w, h, w, (w + 1) / 2, (w + 1) / 2);
  f.set_timestamp(ts);
  return f;
}

// Owns the module and the fakes it points to. Members are initialized in the order they are
// declared, so clock_ must stay ahead of encoder_, decoder_ and vcm_, which take its address.
class VideoCodingModuleTest : public ::testing::Test {
 protected:
  VideoCodingModuleTest()
      : clock_(1000000000),
        encoder_(kVideoCodecVP8, &clock_),
        decoder_(&clock_),
        vcm_(VideoCodingModule::Create(&clock_, nullptr, nullptr)) {}
  // The destructor body runs before any member is destroyed, so the module goes away while the
  // sinks and fakes it was given still exist.
  ~VideoCodingModuleTest() override { VideoCodingModule::Destroy(vcm_); }

  // Registers the encoder before setting the codec, since SetSendCodec initializes it. With 0
  // streams the codec is set up without simulcast. A failed ASSERT leaves only this helper, not
  // the test that called it.
  void SetUpSender(unsigned char streams = 0) {
    ASSERT_EQ(0, vcm_->RegisterExternalEncoder(&encoder_, kSendPayloadType,
                                               false));
    ASSERT_EQ(0, VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8,
                                                         &send_codec_));
    // Must be the type the encoder was registered under, as this is what ties the codec to
    // encoder_.
    send_codec_.plType = kSendPayloadType;
    send_codec_.width = 64;
    send_codec_.height = 48;
    send_codec_.startBitrate = 300;
    send_codec_.maxBitrate = 1000;
    send_codec_.numberOfSimulcastStreams = streams;
    for (int i = 0; i < streams; ++i) {
      // The streams share the full 64 x 48 size; they are not scaled versions of each other.
      send_codec_.simulcastStream[i].width = 64;
      send_codec_.simulcastStream[i].height = 48;
      send_codec_.simulcastStream[i].minBitrate = 50;
    }
    ASSERT_EQ(0, vcm_->SetSendCodec(&send_codec_, 1, 1200));
    vcm_->SetPayloadSink(&sink_);
  }

  // Uses one payload type for both the codec settings and the external decoder, so that packets of
  // that type lead to decoder_. The order of the frames shown and the requests sent can then be
  // read from renderer_ and requests_.
  void SetUpReceiver() {
    VideoCodecSettings codec;
    ASSERT_EQ(0, VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &codec));
    codec.plType = kReceivePayloadType;
    ASSERT_EQ(0, vcm_->AddReceiveCodec(&codec, 1, false));
    ASSERT_EQ(0, vcm_->RegisterExternalDecoder(&decoder_, kReceivePayloadType,
                                               true));
    vcm_->SetRenderCallback(&renderer_);
    vcm_->SetFrameRequestCallback(&requests_);
    vcm_->SetNackRequestCallback(&requests_);
  }

  void Insert(PacketStreamBuilder* b) {
    for (const testing::StreamPacket& p : b->packets())
      vcm_->OnRtpPayload(p.payload.data(), p.payload.size(), p.rtp);
    // Without this the next Insert would deliver the same packets again. The builder itself lives
    // on, so its sequence numbers and timestamps continue.
    b->packets().clear();
  }

  // Runs the module's periodic work for |ms|, 1 ms at a time.
  void Advance(int64_t ms) {
    for (int64_t i = 0; i < ms; ++i) {
      // The clock moves before the check, so work due after exactly n ms has run when Advance(n)
      // returns. Moving clock_ directly, as some tests do, runs no periodic work.
      clock_.AdvanceTimeMilliseconds(1);
      if (vcm_->NextProcessDelayMs() <= 0)
        vcm_->Process();
    }
  }

  SimulatedClock clock_;
  FakeVideoEncoder encoder_;
  FakeVideoDecoder decoder_;
  VideoCodingModule* vcm_;
  VideoCodecSettings send_codec_;
  RecordingPayloadSink sink_;
  RecordingRenderer renderer_;
  RecordingRequests requests_;
};

// Skips SetUpSender on purpose: the codes tell a missing codec (uninitialized or general error)
// from a bad argument (parameter error).
TEST_F(VideoCodingModuleTest, SendSideNeedsACodec) {
  EXPECT_EQ(VCM_UNINITIALIZED, vcm_->AddFrame(Frame(1)));
  EXPECT_EQ(kVideoCodecUnknown, vcm_->SendCodec());
  uint32_t rate;
  EXPECT_EQ(VCM_UNINITIALIZED, vcm_->SendBitrate(&rate));
  EXPECT_EQ(VCM_PARAMETER_ERROR, vcm_->SetSendCodec(nullptr, 1, 1200));
  VideoCodecSettings s;
  EXPECT_EQ(VCM_GENERAL_ERROR, vcm_->SendCodec(&s));
  EXPECT_EQ(VCM_GENERAL_ERROR,
            VideoCodingModule::DefaultCodecSettings(kVideoCodecGeneric, &s));
  EXPECT_EQ(VCM_PARAMETER_ERROR,
            VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, nullptr));
}

TEST_F(VideoCodingModuleTest, FailedSendCodecIsCodecError) {
  // Makes the encoder's initialization fail, which SetSendCodec must report as a codec error.
  encoder_.init_results = {-1};
  ASSERT_EQ(0, vcm_->RegisterExternalEncoder(&encoder_, kSendPayloadType, false));
  VideoCodecSettings s;
  VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &s);
  s.plType = kSendPayloadType;
  // The capture has to exist before the call whose message it should catch.
  rtc::LogCapture log(rtc::LS_ERROR);
  EXPECT_EQ(VCM_CODEC_ERROR, vcm_->SetSendCodec(&s, 1, 1200));
  EXPECT_TRUE(log.Contains("Failed to initialize set encoder with payload name 'VP8'."));
}

TEST_F(VideoCodingModuleTest, PendingRatesReachTheEncoderWithTheNextFrame) {
  SetUpSender();
  ASSERT_EQ(1u, encoder_.rates.size());  // from InitEncode: 300 x 1024
  // New conditions are only stored here: the encoder still has its single entry from
  // initialization until a frame is added. The target is in bits per second, while the encoder
  // gets kilobits, so 500000 arrives as 500.
  EXPECT_EQ(0, vcm_->SetSendConditions(500000, 0, 50));
  EXPECT_EQ(1u, encoder_.rates.size());
  EXPECT_EQ(0, vcm_->AddFrame(Frame(3000)));
  ASSERT_EQ(2u, encoder_.rates.size());
  EXPECT_EQ(500u, encoder_.rates[1][0]);
  // The capture rate is not known yet: the codec's maximum frame rate.
  EXPECT_EQ(30u, encoder_.rates[1][1]);
  EXPECT_EQ(50, encoder_.last_rtt);
  uint32_t rate = 0;
  EXPECT_EQ(0, vcm_->SendBitrate(&rate));
  EXPECT_EQ(500000u, rate);
  // A target of 0 leaves the encoder's rates alone.
  vcm_->SetSendConditions(0, 0, 50);
  vcm_->AddFrame(Frame(6000));
  EXPECT_EQ(2u, encoder_.rates.size());
  // Leaving the rates alone does not stop the second frame: it is encoded and sent like the first.
  EXPECT_EQ((std::vector<uint32_t>{3000, 6000}), sink_.timestamps);
}

TEST_F(VideoCodingModuleTest, FramesOfAnotherSizeAreRefused) {
  SetUpSender();
  rtc::LogCapture log(rtc::LS_ERROR);
  // Only the width is wrong, which is enough to refuse the frame before the encoder sees it.
  EXPECT_EQ(VCM_PARAMETER_ERROR, vcm_->AddFrame(Frame(3000, 32, 48)));
  EXPECT_TRUE(log.Contains("Incoming frame doesn't match set resolution. Dropping."));
  EXPECT_EQ(0, encoder_.encode_count);
}

TEST_F(VideoCodingModuleTest, NativeFramesThatCannotBeConvertedAreDropped) {
  SetUpSender();
  rtc::scoped_refptr<VideoFrameBuffer> buffer(
      new rtc::RefCountedObject<BrokenNativeBuffer>());
  VideoFrame frame(buffer, 3000, 0, kVideoRotation_0);
  EXPECT_EQ(VCM_PARAMETER_ERROR, vcm_->AddFrame(frame));
  EXPECT_EQ(0, encoder_.encode_count);
  // The encoder is told of the lost frame although it was never asked to encode it.
  EXPECT_EQ(1, encoder_.dropped_count);
}

TEST_F(VideoCodingModuleTest, IntraFrameRequestsPerStream) {
  SetUpSender(2);
  // With two streams the valid indexes are 0 and 1, so 2 is the first one out of range.
  EXPECT_EQ(-1, vcm_->RequestIntraFrame(2));
  EXPECT_EQ(-1, vcm_->RequestIntraFrame(-1));
  EXPECT_EQ(0, vcm_->RequestIntraFrame(1));
  vcm_->AddFrame(Frame(3000));
  vcm_->AddFrame(Frame(6000));
  ASSERT_EQ(2u, encoder_.requested_types.size());
  // The fake reports the first stream's type; the key went to stream 1 and
  // the request was used up by the first frame.
  EXPECT_EQ(kDeltaFrame, encoder_.requested_types[0]);
  EXPECT_EQ(0, vcm_->RequestIntraFrame(0));
  vcm_->AddFrame(Frame(9000));
  // Index 2 is the third frame; this time the request was for stream 0, the one whose type the
  // fake reports.
  EXPECT_EQ(kKeyFrame, encoder_.requested_types[2]);
}

TEST_F(VideoCodingModuleTest, ProtectionMethodsMapToBothSides) {
  SetUpSender();
  RecordingProtection protection;
  vcm_->SetProtectionCallback(&protection);
  struct Case {
    VCMProtectionMethodEnum method;
    bool asks;       // the sender sizes protection
    bool delta_fec;  // at 10 ms round trip and 10 % loss
    bool nack;       // the receiver runs NACK (10 ms timer)
  } cases[] = {
      {kProtectionNack, true, false, true},
      {kProtectionNackSender, true, false, false},
      {kProtectionNackReceiver, false, false, true},
      {kProtectionFEC, true, true, false},
      {kProtectionNackFEC, true, false, true},
      {kProtectionKeyOnLoss, false, false, false},
  };
  for (const Case& c : cases) {
    // One module goes through the whole table, so the count starts afresh here and the method is
    // switched off at the end of each round.
    protection.calls = 0;
    ASSERT_EQ(0, vcm_->SetProtection(c.method, true)) << c.method;
    // Loss is given in 255ths: 25 / 255 is about 10 %. With a 10 ms round trip, NACK combined with
    // FEC asks for no FEC on delta frames, while FEC alone does.
    vcm_->SetSendConditions(1000000, 25, 10);
    EXPECT_EQ(c.asks, protection.calls > 0) << c.method;
    // delta_rate keeps its value from an earlier method when the callback is not called, so it is
    // compared only after a call.
    if (c.asks) {
      EXPECT_EQ(c.delta_fec, protection.delta_rate > 0) << c.method;
    }
    // The time until the next periodic work reveals the NACK timer without having to run it.
    EXPECT_EQ(c.nack, vcm_->NextProcessDelayMs() <= 10) << c.method;
    vcm_->SetProtection(c.method, false);
  }
  // Switching off a key-request mode that is not on is refused.
  EXPECT_EQ(VCM_PARAMETER_ERROR, vcm_->SetProtection(kProtectionKeyOnKeyLoss, false));
}

TEST_F(VideoCodingModuleTest, SuspensionWindowFollowsTheMinimumRate) {
  struct Case {
    unsigned min_kbps;
    // Both lines fit a window of a tenth of the threshold but at least 10000: a tenth of 50000 is
    // 5000, raised to 10000, while a tenth of 300000 is 30000.
    const char* line;
  } cases[] = {{50, "threshold_bps:50000,window_bps:10000"},
               {300, "threshold_bps:300000,window_bps:30000"}};
  for (const Case& c : cases) {
    // Each case needs its own module, since the minimum rate and the suspended state belong to it.
    VideoCodingModule* vcm = VideoCodingModule::Create(&clock_, nullptr, nullptr);
    FakeVideoEncoder encoder;
    vcm->RegisterExternalEncoder(&encoder, kSendPayloadType, false);
    VideoCodecSettings s;
    VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &s);
    s.plType = kSendPayloadType;
    s.minBitrate = c.min_kbps;
    // Starts above both minimum rates, so the suspension comes from the later drop in rate.
    s.startBitrate = 500;
    ASSERT_EQ(0, vcm->SetSendCodec(&s, 1, 1200));
    rtc::LogCapture log(rtc::LS_INFO);
    vcm->SuspendBelowMinBitrate();
    EXPECT_TRUE(log.Contains(c.line)) << c.min_kbps;
    // One bit per second under the threshold, 49999 or 299999, is enough to suspend.
    vcm->SetSendConditions(c.min_kbps * 1000 - 1, 0, 10);
    EXPECT_TRUE(vcm->IsSuspended());
    // Destroyed before the local encoder goes out of scope, because the module holds a pointer to
    // it.
    VideoCodingModule::Destroy(vcm);
  }
}

TEST_F(VideoCodingModuleTest, PostEncodeObserverSeesEveryImage) {
  SetUpSender();
  RecordingObserver observer;
  vcm_->SetPostEncodeObserver(&observer);
  vcm_->AddFrame(Frame(3000));
  // Null removes the observer, so it misses the second frame. The frame counts below do not depend
  // on it and include both.
  vcm_->SetPostEncodeObserver(nullptr);
  vcm_->AddFrame(Frame(6000));
  EXPECT_EQ((std::vector<uint32_t>{3000}), observer.timestamps);
  FrameCounts counts;
  vcm_->SentFrameCounts(&counts);
  EXPECT_EQ(1, counts.key_frames);
  EXPECT_EQ(1, counts.delta_frames);
}

TEST_F(VideoCodingModuleTest, DecodesFramesInOrder) {
  SetUpReceiver();
  // The first packet has sequence number 1000 and the first frame timestamp 90000; by default each
  // frame adds 3000 ticks.
  PacketStreamBuilder b(1000, 90000);
  b.AddVp8Frame(true, 3);
  b.AddVp8Frame(false, 2);
  Insert(&b);
  EXPECT_EQ(VCM_OK, vcm_->Decode(0));
  EXPECT_EQ(VCM_OK, vcm_->Decode(0));
  // Both frames are used up, and with a wait of 0 Decode returns instead of waiting for more.
  EXPECT_EQ(VCM_FRAME_NOT_READY, vcm_->Decode(0));
  EXPECT_EQ((std::vector<uint32_t>{90000, 93000}), renderer_.timestamps);
  EXPECT_EQ(kVideoCodecVP8, vcm_->CurrentReceiveCodec());
}

// The first frame has nothing on the screen before it to keep smooth: it
// is due as soon as decoded (the render delay, or the minimum playout delay
// when one is set), not a jitter margin later; the frames after it keep
// the full delay.
TEST_F(VideoCodingModuleTest, TheFirstFrameIsDueOnceDecoded) {
  const struct {
    int min_playout_ms;
    int64_t first_ms;   // its render time, from its arrival
    int64_t second_ms;  // the same for the next; 0: more than the first's
    int64_t restart_ms;  // the key frame after a restart, which drops the
                         // minimum playout delay
  } cases[] = {{0, 10, 0, 10}, {100, 100, 100, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.min_playout_ms);
    // A new module per case, so no timing or minimum delay carries over. The fixture's destructor
    // destroys whichever one vcm_ holds last.
    VideoCodingModule::Destroy(vcm_);
    vcm_ = VideoCodingModule::Create(&clock_, nullptr, nullptr);
    renderer_.render_times.clear();
    SetUpReceiver();
    if (c.min_playout_ms)
      ASSERT_EQ(0, vcm_->SetMinimumReceiverDelay(c.min_playout_ms));
    PacketStreamBuilder b(1000, 90000);
    b.AddVp8Frame(true, 3);
    Insert(&b);
    // Inserting does not move the simulated clock, so this is exactly when the packets arrived.
    const int64_t first_arrival = clock_.TimeInMilliseconds();
    ASSERT_EQ(VCM_OK, vcm_->Decode(0));
    // 3000 ticks at 90 kHz are 33.3 ms, so the frames arrive at about the pace of their timestamps
    // and add almost no jitter.
    clock_.AdvanceTimeMilliseconds(33);
    b.AddVp8Frame(false, 2);
    Insert(&b);
    const int64_t second_arrival = clock_.TimeInMilliseconds();
    ASSERT_EQ(VCM_OK, vcm_->Decode(0));
    ASSERT_EQ(2u, renderer_.render_times.size());
    const int64_t first = renderer_.render_times[0] - first_arrival;
    const int64_t second = renderer_.render_times[1] - second_arrival;
    EXPECT_EQ(c.first_ms, first);
    if (c.second_ms)
      EXPECT_EQ(c.second_ms, second);
    else
      EXPECT_GT(second, first);
    // After a restart the screen starts again: so does the next key frame.
    ASSERT_EQ(VCM_OK, vcm_->RestartDecoding());
    clock_.AdvanceTimeMilliseconds(33);
    b.AddVp8Frame(true, 3);
    Insert(&b);
    const int64_t restart_arrival = clock_.TimeInMilliseconds();
    ASSERT_EQ(VCM_OK, vcm_->Decode(0));
    ASSERT_EQ(3u, renderer_.render_times.size());
    // With a minimum delay of 100 ms the first frame was due after 100 ms, but after the restart
    // the key frame is due after 10 ms, as in the case without one.
    EXPECT_EQ(c.restart_ms, renderer_.render_times[2] - restart_arrival);
  }
}

class RecordingReceiveRates : public VCMReceiveStatsCallback {
 public:
  void OnReceiveRates(uint32_t bit_rate, uint32_t frame_rate) override {
    rates.push_back({bit_rate, frame_rate});
  }
  void OnDiscardedPackets(int) override {}
  void OnFrameCounts(const FrameCounts&) override {}
  struct Rates {
    uint32_t bits;
    uint32_t frames;
  };
  std::vector<Rates> rates;
};

// 25 frames a second of one 100-byte packet each: every one-second report
// window holds 25 frames and 20000 bits. The frame rate is averaged with the
// previous window's, so it starts at half and is right from the second
// window on; a silent second reports nothing.
TEST_F(VideoCodingModuleTest, IncomingRatesOncePerSecond) {
  SetUpReceiver();
  RecordingReceiveRates stats;
  vcm_->SetReceiveStatsCallback(&stats);
  // 3600 ticks at 90 kHz are 40 ms, which matches the Advance(40) after each frame.
  PacketStreamBuilder b(1000, 90000, 3600);
  for (int i = 0; i < 75; ++i) {
    b.AddVp8Frame(i == 0, 1, 100);
    Insert(&b);
    vcm_->Decode(0);
    Advance(40);
  }
  // The 75 frames take 3000 ms and fill three windows; this adds a fourth with no packets.
  Advance(1000);
  ASSERT_EQ(4u, stats.rates.size());
  const uint32_t bits[] = {20000, 20000, 20000, 0};
  // The first window averages 25 with nothing before it: 12.5, cut to 12. The silent one gives 0,
  // not the average of 25 and 0.
  const uint32_t frames[] = {12, 25, 25, 0};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bits[i], stats.rates[i].bits);
    EXPECT_EQ(frames[i], stats.rates[i].frames);
  }
}

TEST_F(VideoCodingModuleTest, DecodeReturnsAtOnceAfterWakeForShutdown) {
  SetUpReceiver();
  // The wake comes before Decode starts to wait, so the module has to remember it for the 5000 ms
  // wait to be cut short.
  vcm_->WakeDecoderForShutdown();
  EXPECT_EQ(VCM_FRAME_NOT_READY, vcm_->Decode(5000));
}

TEST_F(VideoCodingModuleTest, KeyRequestsAtMostEvery500Ms) {
  SetUpReceiver();
  // Both decodes fail, yet they lead to a single request: it goes out with the 500 ms timer and is
  // then used up, so another 1000 ms bring none.
  decoder_.decode_results = {-1, -1};
  PacketStreamBuilder b(1000, 90000);
  b.AddVp8Frame(true, 1);
  b.AddVp8Frame(false, 1);
  Insert(&b);
  vcm_->Decode(0);
  vcm_->Decode(0);
  Advance(499);
  EXPECT_EQ(0, requests_.key_requests);
  Advance(1);
  EXPECT_EQ(1, requests_.key_requests);
  Advance(1000);
  EXPECT_EQ(1, requests_.key_requests);
}

TEST_F(VideoCodingModuleTest, FailedKeyRequestStaysScheduled) {
  SetUpReceiver();
  decoder_.decode_results = {-1};
  requests_.key_result = -1;
  PacketStreamBuilder b(1000, 90000);
  b.AddVp8Frame(true, 1);
  Insert(&b);
  vcm_->Decode(0);
  Advance(1000);
  // A refused request is tried again at the next period, so the tries fall at 500 and 1000 ms.
  EXPECT_EQ(2, requests_.key_requests);
}

TEST_F(VideoCodingModuleTest, NackListsEveryTenMs) {
  SetUpReceiver();
  vcm_->SetProtection(kProtectionNack, true);
  vcm_->SetNackLimits(100, 1000, 0);
  EXPECT_LE(vcm_->NextProcessDelayMs(), 10);
  PacketStreamBuilder b(1000, 90000);
  b.AddVp8Frame(true, 3);
  b.AddVp8Frame(false, 3);
  b.AddVp8Frame(false, 3);
  // The index counts from 0 over the packets waiting in the builder. The key frame is 1000 to 1002
  // and the next frame 1003 to 1005, so 1004 is a middle packet.
  b.Drop(4);  // sequence number 1004
  Insert(&b);
  Advance(10);
  ASSERT_EQ(1u, requests_.nacks.size());
  EXPECT_EQ((std::vector<uint16_t>{1004}), requests_.nacks[0]);
  Advance(20);
  // Nobody resends the packet, so it is listed again every 10 ms: at 10, 20 and 30 ms.
  EXPECT_EQ(3u, requests_.nacks.size());
}

// A packet that never comes: the NACK lists ask for it until the picture
// has been stuck for the longest incomplete time, then for a key frame
// instead: the first request at once, the next ones a key request period
// apart (not with every list, 10 ms apart) for as long as no key frame
// comes. The key frame ends the requests and the picture goes on.
TEST_F(VideoCodingModuleTest, StuckPictureAsksForKeyFramesAtMostEvery500Ms) {
  SetUpReceiver();
  vcm_->SetProtection(kProtectionNack, true);
  vcm_->SetNackLimits(250, 450, 1000);  // 1000 ms = 90000 ticks
  PacketStreamBuilder b(1000, 90000);  // 3000 ticks, 33 ms, a frame
  b.AddVp8Frame(true, 2);
  Insert(&b);
  ASSERT_EQ(VCM_OK, vcm_->Decode(0));
  b.AddVp8Frame(false, 2);
  // Insert emptied the builder, so index 1 is now the second packet of this frame. It is the last
  // one, so the gap shows only when a packet of the next frame arrives.
  b.Drop(1);  // sequence number 1003, for good
  Insert(&b);
  const int64_t stuck = clock_.TimeInMilliseconds();
  std::vector<int64_t> requests;  // ms after the stuck frame
  // Each round lets 33 ms pass and only then inserts the next frame, so during round n there are n
  // - 1 frames after the stuck one.
  for (int frame = 1; frame <= 90; ++frame) {
    for (int ms = 0; ms < 33; ++ms) {
      const int before = requests_.key_requests;
      // Single steps give each request's time to the millisecond.
      Advance(1);
      if (requests_.key_requests != before)
        requests.push_back(clock_.TimeInMilliseconds() - stuck);
    }
    // After 30 later frames the span is 30 x 3000 = 90000 ticks, which is still allowed. The 31st
    // makes it 93000, but it arrives only at the end of round 31.
    if (frame <= 31)
      ASSERT_TRUE(requests.empty()) << frame;
    if (frame >= 2 && frame <= 31) {  // once a later packet came
      ASSERT_FALSE(requests_.nacks.empty()) << frame;
      EXPECT_EQ(std::vector<uint16_t>{1003}, requests_.nacks.back());
    }
    b.AddVp8Frame(false, 2);
    Insert(&b);
    // Later frames are complete but depend on the stuck one, so none of them can be decoded.
    EXPECT_EQ(VCM_FRAME_NOT_READY, vcm_->Decode(0));
  }
  ASSERT_FALSE(requests.empty());
  // The 31st frame after the stuck one, 31 x 33 ms later, makes the span
  // too long; the next list, at most 10 ms later, asks.
  EXPECT_LE(31 * 33, requests.front());
  EXPECT_GE(31 * 33 + 10, requests.front());
  for (size_t i = 1; i < requests.size(); ++i) {
    // The period is 500 ms, and a request goes out with a NACK list, so it can be up to 10 ms
    // later than that.
    EXPECT_LE(500, requests[i] - requests[i - 1]) << i;
    EXPECT_GE(510, requests[i] - requests[i - 1]) << i;
  }
  // 90 x 33 ms: the first request and three more.
  EXPECT_EQ(4u, requests.size());
  // The key frame comes: no more requests, and it is shown.
  b.AddVp8Frame(true, 2);
  // Has to be read before Insert, which clears the builder's packets.
  const uint32_t key_ts = b.packets().front().rtp.header.timestamp;
  Insert(&b);
  ASSERT_EQ(VCM_OK, vcm_->Decode(0));
  EXPECT_EQ(key_ts, renderer_.timestamps.back());
  const int after_key = requests_.key_requests;
  // 30 frames of 33 ms are 990 ms, longer than a request period, so a request still scheduled
  // would show up.
  for (int frame = 0; frame < 30; ++frame) {
    b.AddVp8Frame(false, 2);
    Insert(&b);
    EXPECT_EQ(VCM_OK, vcm_->Decode(0));
    Advance(33);
  }
  EXPECT_EQ(after_key, requests_.key_requests);
}

TEST_F(VideoCodingModuleTest, KeyOnKeyLossRequestsOnlyForIncompleteKeyFrames) {
  SetUpReceiver();
  vcm_->SetProtection(kProtectionKeyOnKeyLoss, true);
  // Lets frames with missing packets go on to the decoder; otherwise the incomplete ones would be
  // held back.
  vcm_->SetErrorMode(kWithErrors);
  PacketStreamBuilder b(1000, 90000);
  b.AddVp8Frame(true, 3);
  b.AddVp8Frame(false, 3);
  b.AddVp8Frame(false, 3);
  b.AddVp8Frame(false, 3);
  b.Drop(4);  // the first delta frame is incomplete
  Insert(&b);
  while (vcm_->Decode(0) != VCM_FRAME_NOT_READY) {
  }
  // Longer than the 500 ms request period, so a request caused by the delta frame would have gone
  // out by now.
  Advance(600);
  EXPECT_EQ(0, requests_.key_requests);

  // Starts far beyond the first stream in both sequence number and timestamp, so its key frame
  // does not continue the earlier frames.
  PacketStreamBuilder k(3000, 900000);
  k.AddVp8Frame(true, 3);
  k.AddVp8Frame(false, 3);
  k.Drop(1);  // the key frame is incomplete
  Insert(&k);
  decoder_.decode_results = {-1};
  int32_t result = VCM_FRAME_NOT_READY;
  // The first calls may find no frame ready, so up to three are made and the first other result is
  // the one checked.
  for (int i = 0; i < 3; ++i) {
    const int32_t r = vcm_->Decode(0);
    if (r != VCM_FRAME_NOT_READY) {
      result = r;
      break;
    }
  }
  EXPECT_EQ(VCM_OK, result);  // the decoder's error gives way to the request
  Advance(500);
  EXPECT_EQ(1, requests_.key_requests);
}

TEST_F(VideoCodingModuleTest, PreDecodeObserverWithoutDecoding) {
  SetUpReceiver();
  RecordingObserver observer;
  // The false turns decoding off: Decode hands the frame to the observer and still returns VCM_OK,
  // but the decoder and the renderer get nothing.
  vcm_->SetPreDecodeObserver(&observer, false);
  PacketStreamBuilder b(1000, 90000);
  b.AddVp8Frame(true, 2);
  Insert(&b);
  EXPECT_EQ(VCM_OK, vcm_->Decode(0));
  EXPECT_EQ((std::vector<uint32_t>{90000}), observer.timestamps);
  EXPECT_TRUE(decoder_.timestamps.empty());
  EXPECT_TRUE(renderer_.timestamps.empty());
}

TEST_F(VideoCodingModuleTest, FramesBeyondTheDelayBoundFlushTheBuffer) {
  struct Case {
    int min_delay_ms;
    bool decoded;
  } cases[] = {{0, false}, {500, true}};
  for (const Case& c : cases) {
    VideoCodingModule* vcm = VideoCodingModule::Create(&clock_, nullptr, nullptr);
    FakeVideoDecoder decoder;
    VideoCodecSettings codec;
    VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &codec);
    codec.plType = kReceivePayloadType;
    vcm->AddReceiveCodec(&codec, 1, false);
    vcm->RegisterExternalDecoder(&decoder, kReceivePayloadType, true);
    // A delay above the accepted range is refused; the valid one set next is what the case runs
    // with.
    EXPECT_EQ(-1, vcm->SetMinimumReceiverDelay(10001));
    ASSERT_EQ(0, vcm->SetMinimumReceiverDelay(c.min_delay_ms));
    PacketStreamBuilder b(1000, 90000);
    b.AddVp8Frame(true, 1);
    for (const testing::StreamPacket& p : b.packets())
      vcm->OnRtpPayload(p.payload.data(), p.payload.size(), p.rtp);
    // 10200 ms is past the delay bound when the minimum delay is 0 but within it when that is 500
    // ms, so the bound must grow with the minimum delay.
    clock_.AdvanceTimeMilliseconds(10200);
    rtc::LogCapture log(rtc::LS_WARNING);
    const int32_t r = vcm->Decode(0);
    EXPECT_EQ(c.decoded, r == VCM_OK) << c.min_delay_ms;
    EXPECT_EQ(!c.decoded, log.Contains("out of the configured delay bounds ("))
        << c.min_delay_ms;
    VideoCodingModule::Destroy(vcm);
  }
}

TEST_F(VideoCodingModuleTest, UnregisteredPayloadHasNoCodec) {
  VideoCodecSettings codec;
  VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &codec);
  // Differs from the type in the builder's packets, so the frame is complete but Decode finds no
  // codec for it.
  codec.plType = 97;
  vcm_->AddReceiveCodec(&codec, 1, false);
  PacketStreamBuilder b(1000, 90000);
  b.AddVp8Frame(true, 1);
  Insert(&b);
  EXPECT_EQ(VCM_NO_CODEC_REGISTERED, vcm_->Decode(0));
  EXPECT_EQ(VCM_PARAMETER_ERROR, vcm_->AddReceiveCodec(nullptr, 1, false));
}

}  // namespace
}  // namespace webrtc
