/*
 * Drives a ViEEncoder with generated frames and checks what reaches a recording encoder, the RTP
 * modules, the bitrate controller and the log. The fixture's Start wires one pipeline to fakes
 * that share a simulated clock, and DeliverFrame pushes one picture and moves that clock by 33 ms,
 * so time limits can be tested to the millisecond. Most tests then send feedback or change a
 * setting, deliver another frame and look at the last recorded encode call. The last tests put the
 * feedback router in front of the encoder, one of them with a second thread changing the router's
 * map during a call.
 */
#include "webrtc/video_engine/vie_encoder.h"

#include <string.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/bitrate_controller/include/bitrate_distributor.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_coding/testing/fake_video_encoder.h"
#include "webrtc/video_engine/intra_frame_feedback_router.h"
#include "webrtc/video_engine/simulcast_payload_router.h"
#include "webrtc/video_engine/testing/recording_bitrate_controller.h"
#include "webrtc/video_engine/testing/scripted_pacer.h"
#include "webrtc/video_engine/vie_encoder_observer.h"

namespace webrtc {
namespace {

// Used both to register the external encoder and as plType in the codec settings; the two must
// agree for the settings to select the recording encoder.
const uint8_t kPayloadType = 120;
// The position is the simulcast layer: 101 is layer 1. The first entry, 100, is also the SSRC
// under which the controller tests expect the whole encoder's limits and estimator.
const uint32_t kSsrcs[] = {100, 101, 102};

// Keeps every frame-type list and codec information the coding module
// hands the encoder.
class RecordingEncoder : public testing::FakeVideoEncoder {
 public:
  explicit RecordingEncoder(VideoCodecType type) : FakeVideoEncoder(type) {}
  int32_t Encode(const VideoFrame& frame,
                 const CodecFrameInfo* info,
                 const std::vector<EncodedFrameType>* types) override {
    // Null arguments are stored as an empty list or a default value instead of being skipped, so
    // that entry n of the three vectors belongs to the same encode call.
    frame_types.push_back(types ? *types : std::vector<EncodedFrameType>());
    infos.push_back(info ? *info : CodecFrameInfo());
    widths.push_back(frame.width());
    return FakeVideoEncoder::Encode(frame, info, types);
  }
  std::vector<std::vector<EncodedFrameType>> frame_types;
  std::vector<CodecFrameInfo> infos;
  std::vector<int> widths;
};

class RecordingCodecObserver : public ViEEncoderObserver {
 public:
  void OutgoingRate(const int, const unsigned int, const unsigned int) override {}
  void SuspendChange(int, bool suspended) override {
    suspend_changes.push_back(suspended);
  }
  std::vector<bool> suspend_changes;
};

// Builds settings for 0 to 3 layers; more would read past the maxima table. Bitrates are in kbps.
// With 0 the stream array is left as the defaults made it, which the tests use as the case without
// simulcast.
VideoCodecSettings Codec(VideoCodecType type, int streams) {
  VideoCodecSettings codec;
  EXPECT_EQ(0, VideoCodingModule::DefaultCodecSettings(type, &codec));
  codec.plType = kPayloadType;
  codec.width = 320;
  codec.height = 240;
  codec.maxFramerate = 30;
  codec.startBitrate = 300;
  codec.minBitrate = 50;
  codec.maxBitrate = 2000;
  codec.numberOfSimulcastStreams = static_cast<unsigned char>(streams);
  const unsigned int maxima[] = {150, 500, 1200};
  for (int i = 0; i < streams; ++i) {
    SimulcastStream& s = codec.simulcastStream[i];
    // Each layer doubles the one below: 80x60, 160x120, 320x240. Only with three layers does the
    // top one match the codec's own size. Minimum bitrates come out as 30, 50 and 70 kbps.
    s.width = static_cast<unsigned short>(80 << i);
    s.height = static_cast<unsigned short>(60 << i);
    s.numberOfTemporalLayers = 1;
    s.maxBitrate = maxima[i];
    s.targetBitrate = maxima[i] / 2;
    s.minBitrate = 30 + 20 * i;
  }
  return codec;
}

// Owns the fakes and the RTP modules around one pipeline. The pipeline gets plain pointers to
// several of them, so it is declared last and destroyed before them.
class ViEEncoderTest : public ::testing::Test {
 public:
  ViEEncoderTest()
      : stepper_(&clocks_),
        pacer_(clocks_.clock()),
        controller_(clocks_.clock()),
        router_(new rtc::RefCountedObject<SimulcastPayloadRouter>()),
        generator_(320, 240) {}

  ~ViEEncoderTest() override {
    // The pointer is null when a test has already taken its pipeline down, or never started one;
    // otherwise the send path is detached before the encoder goes.
    if (vie_encoder_)
      vie_encoder_->DetachSendPath();
    vie_encoder_.reset();
  }

  // Builds a pipeline ready to encode. A test that calls this again must first detach and reset
  // vie_encoder_, because the first line destroys the old fake encoder while the old pipeline is
  // still registered with it, and should clear rtp_, which is only ever appended to here.
  void Start(VideoCodecType type, int streams, bool active = true) {
    encoder_.reset(new RecordingEncoder(type));
    vie_encoder_.reset(new ViEEncoder(7, 1, &stepper_, &pacer_, &allocator_,
                                      &controller_, false));
    ASSERT_TRUE(vie_encoder_->Init());
    // Registered before SetEncoder, so that the payload type in the settings already has an
    // encoder to go to.
    ASSERT_EQ(0, vie_encoder_->RegisterExternalEncoder(encoder_.get(),
                                                       kPayloadType, false));
    codec_ = Codec(type, streams);
    std::vector<ModuleRtpRtcpImpl*> modules;
    // Without simulcast there is still one stream, so a count of 0 gets one RTP module and one
    // SSRC. Modules are added in the order of kSsrcs, which makes the position in the router the
    // layer index.
    for (int i = 0; i < std::max(streams, 1); ++i) {
      ModuleRtpRtcpImpl::Configuration config;
      config.clock = clocks_.clock();
      config.outgoing_transport = &transport_;
      rtp_.emplace_back(ModuleRtpRtcpImpl::Create(config));
      rtp_.back()->SetSSRC(kSsrcs[i]);
      ASSERT_EQ(0, rtp_.back()->RegisterSendPayload(codec_));
      ASSERT_EQ(0, rtp_.back()->SetSendingStatus(true));
      rtp_.back()->SetSendingMediaStatus(true);
      modules.push_back(rtp_.back().get());
    }
    router_->SetSendingRtpModules(modules);
    router_->set_active(active);
    vie_encoder_->AttachSendPath(router_, nullptr);
    ASSERT_EQ(0, vie_encoder_->SetEncoder(codec_));
    ASSERT_TRUE(vie_encoder_->SetSsrcs(std::vector<uint32_t>(
        kSsrcs, kSsrcs + std::max(streams, 1))));
    // 3 Mbps lies above the 1850 kbps that the three layers can use together, so no layer is
    // starved unless a test lowers the estimate.
    vie_encoder_->OnNetworkChanged(3000000, 0, 20);
  }

  // The clock moves after the frame is handed over, so on return the last frame is 33 ms old.
  // Tests that measure from the last frame have to subtract that.
  void DeliverFrame() {
    VideoFrame frame = generator_.NextFrame();
    frame.set_render_time_ms(clocks_.TimeInMilliseconds());
    vie_encoder_->DeliverFrame(frame);
    clocks_.AdvanceTimeMilliseconds(33);
  }

  testing::SimulatedClockPair clocks_;
  testing::ManualProcessStepper stepper_;
  test::ScriptedPacer pacer_;
  BitrateDistributor allocator_;
  test::RecordingBitrateController controller_;
  testing::FakeTransport transport_;
  std::vector<std::unique_ptr<ModuleRtpRtcpImpl>> rtp_;
  rtc::scoped_refptr<SimulcastPayloadRouter> router_;
  test::FrameGenerator generator_;
  std::unique_ptr<RecordingEncoder> encoder_;
  VideoCodecSettings codec_;
  std::unique_ptr<ViEEncoder> vie_encoder_;
};

TEST_F(ViEEncoderTest, EncodesDeliveredFramesIntoTheLayersRtpModules) {
  Start(kVideoCodecVP8, 0);
  for (int i = 0; i < 3; ++i)
    DeliverFrame();
  EXPECT_EQ(3, encoder_->encode_count);
  EXPECT_GE(transport_.rtp_count(), 3u);
}

// The steps run on one pipeline and build on each other. Each delivery adds 33 ms: the second
// request comes 133 ms after the first and is ignored, and the fourth comes 399 ms after it and is
// honoured. SSRC 102 is answered in between, which shows that the limit is kept per SSRC.
TEST_F(ViEEncoderTest, IntraRequestsPerSsrcAreLimitedTo300Ms) {
  rtc::LogCapture log(rtc::LS_WARNING);
  Start(kVideoCodecVP8, 3);
  DeliverFrame();  // the first frame is a key frame anyway
  struct Step {
    const char* name;
    int64_t advance_ms;
    uint32_t ssrc;
    int key_index;  // -1: no key frame asked for
  };
  const Step steps[] = {
      {"first request", 0, 101, 1},
      {"100 ms later", 100, 101, -1},
      {"another SSRC at once", 0, 102, 2},
      {"300 ms after the first", 200, 101, 1},
      {"unmapped SSRC", 1000, 555, -1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    clocks_.AdvanceTimeMilliseconds(step.advance_ms);
    vie_encoder_->OnReceivedIntraFrameRequest(step.ssrc);
    DeliverFrame();
    // The coding module passes one frame type for each layer. Just the layer of the requested SSRC
    // may turn into a key frame; the others stay delta frames.
    const std::vector<EncodedFrameType>& types = encoder_->frame_types.back();
    ASSERT_EQ(3u, types.size());
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(i == step.key_index ? kKeyFrame : kDeltaFrame, types[i]) << i;
  }
  EXPECT_TRUE(log.Contains(
      "webrtc::ViEEncoder::OnReceivedIntraFrameRequest: ssrc not found: 555, "
      "map size 3"));
}

TEST_F(ViEEncoderTest, SetSsrcsChecksTheSimulcastCount) {
  Start(kVideoCodecVP8, 3);
  // Two SSRCs for three layers cannot be mapped. The refusal must leave the earlier map whole, so
  // 102 still means layer 2 in the check that follows.
  EXPECT_FALSE(vie_encoder_->SetSsrcs({200, 201}));
  // The old map still stands.
  vie_encoder_->OnReceivedIntraFrameRequest(102);
  DeliverFrame();
  EXPECT_EQ(kKeyFrame, encoder_->frame_types.back()[2]);
  EXPECT_TRUE(vie_encoder_->SetSsrcs({200, 201, 202}));
  // A key-frame request moves with a changed local SSRC.
  vie_encoder_->OnLocalSsrcChanged(201, 301);
  vie_encoder_->OnReceivedIntraFrameRequest(301);
  DeliverFrame();
  EXPECT_EQ(kKeyFrame, encoder_->frame_types.back()[1]);
}

TEST_F(ViEEncoderTest, WithoutSimulcastAnySsrcListIsAccepted) {
  // With a simulcast count of 0 there is no number to compare with, so a list of four and an empty
  // one both pass.
  Start(kVideoCodecVP8, 0);
  EXPECT_TRUE(vie_encoder_->SetSsrcs({1, 2, 3, 4}));
  EXPECT_TRUE(vie_encoder_->SetSsrcs({}));
}

TEST_F(ViEEncoderTest, FramesAreDroppedWhileNothingCanBeSent) {
  struct Case {
    const char* name;
    std::function<void(ViEEncoderTest*)> set;
    bool encoded;
    bool counted_paused;
    bool counted_inactive;
  };
  // Each row names a condition and the counter its two frames must land in. A pacer queue of 2000
  // ms is still accepted and 2001 is not. A network that is down counts as paused, while an
  // inactive router has its own counter.
  const Case cases[] = {
      {"pacer queue 2000 ms",
       [](ViEEncoderTest* t) { t->pacer_.set_expected_queue_ms(2000); }, true,
       false, false},
      {"pacer queue 2001 ms",
       [](ViEEncoderTest* t) { t->pacer_.set_expected_queue_ms(2001); }, false,
       true, false},
      {"paused", [](ViEEncoderTest* t) { t->vie_encoder_->Pause(); }, false,
       true, false},
      {"paused and restarted",
       [](ViEEncoderTest* t) {
         t->vie_encoder_->Pause();
         t->vie_encoder_->Restart();
       },
       true, false, false},
      {"network down",
       [](ViEEncoderTest* t) {
         t->vie_encoder_->SetNetworkTransmissionState(false);
       },
       false, true, false},
      {"router inactive",
       [](ViEEncoderTest* t) { t->router_->set_active(false); }, false, false,
       true},
  };
  // Each case gets a new pipeline, since the counters and the paused state belong to the encoder.
  // The pacer outlives the cases, so its queue is set back to 0 at the end; otherwise the 2001 ms
  // row would block the rows after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rtp_.clear();
    Start(kVideoCodecH264, 0);
    c.set(this);
    DeliverFrame();
    DeliverFrame();
    EXPECT_EQ(c.encoded ? 2 : 0, encoder_->encode_count);
    int normal, paused, inactive;
    vie_encoder_->GetFrameCounters(&normal, &paused, &inactive);
    EXPECT_EQ(c.counted_paused ? 2 : 0, paused);
    EXPECT_EQ(c.counted_inactive ? 2 : 0, inactive);
    vie_encoder_->DetachSendPath();
    vie_encoder_.reset();
    pacer_.set_expected_queue_ms(0);
  }
}

TEST_F(ViEEncoderTest, OnlyFramesOutsideVp8CountAsHandedOn) {
  Start(kVideoCodecVP8, 0);
  DeliverFrame();
  int normal, paused, inactive;
  // The first counter stays at 0 for VP8 although the frame was encoded, so it cannot be read as
  // the number of encoded frames.
  vie_encoder_->GetFrameCounters(&normal, &paused, &inactive);
  EXPECT_EQ(0, normal);
  EXPECT_EQ(1, encoder_->encode_count);
}

TEST_F(ViEEncoderTest, SliAndRpsiReachTheNextVp8FrameOnce) {
  Start(kVideoCodecVP8, 0);
  vie_encoder_->OnReceivedSLI(100, 17);
  vie_encoder_->OnReceivedRPSI(100, 123456789);
  DeliverFrame();
  // This refers into the infos vector, which the next DeliverFrame may reallocate, so the checks
  // that use it come before that call.
  const CodecFrameInfoVP8& first = encoder_->infos.back().codecSpecific.VP8;
  EXPECT_TRUE(first.has_received_sli);
  EXPECT_EQ(17, first.picture_id_sli);
  EXPECT_TRUE(first.has_received_rpsi);
  EXPECT_EQ(123456789u, first.picture_id_rpsi);
  // The feedback is used up by the frame that carried it; repeating it would make the encoder
  // react twice to one report.
  DeliverFrame();
  EXPECT_FALSE(encoder_->infos.back().codecSpecific.VP8.has_received_sli);
  EXPECT_FALSE(encoder_->infos.back().codecSpecific.VP8.has_received_rpsi);
}

// The total is in bits per second and the maxima in kbps. Layers are filled from the lowest up:
// 500000 gives 150000 to the first, leaves 350000 for the second and nothing for the third. What
// exceeds the sum of 1850000 is not handed out, and without layers the total comes back as a
// single entry.
TEST(ViEEncoderSplitTest, SplitStreamBitrates) {
  SimulcastStream streams[3] = {};
  streams[0].maxBitrate = 150;
  streams[1].maxBitrate = 500;
  streams[2].maxBitrate = 1200;
  struct Case {
    uint32_t total;
    size_t count;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {500000, 3, {150000, 350000, 0}},
      {100000, 3, {100000, 0, 0}},
      {3000000, 3, {150000, 500000, 1200000}},
      {1850000, 3, {150000, 500000, 1200000}},
      {700000, 0, {700000}},
      {0, 2, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.total);
    EXPECT_EQ(c.expected,
              ViEEncoder::SplitStreamBitrates(c.total, streams, c.count));
  }
}

TEST_F(ViEEncoderTest, PaddingRules) {
  // One stream, not suspended, a minimum transmit bitrate of 150 kbps:
  // padding up to it, whatever the time since the last frame.
  Start(kVideoCodecVP8, 0);
  EXPECT_EQ(0, vie_encoder_->PaddingBitrateNeeded(1000000));
  vie_encoder_->SetMinTransmitBitrate(150);
  DeliverFrame();
  // Padding never exceeds the estimate: with 100000 available the 150 kbps minimum is cut to
  // 100000, and with 300000 the full 150000 is asked for.
  EXPECT_EQ(100000, vie_encoder_->PaddingBitrateNeeded(100000));
  EXPECT_EQ(150000, vie_encoder_->PaddingBitrateNeeded(300000));
  clocks_.AdvanceTimeMilliseconds(10000);
  EXPECT_EQ(150000, vie_encoder_->PaddingBitrateNeeded(300000));
  vie_encoder_->DetachSendPath();
  vie_encoder_.reset();
  rtp_.clear();

  // Two simulcast streams and no minimum: up to the second stream's
  // minimum plus the first stream's share, until 2000 ms after the last
  // frame.
  Start(kVideoCodecVP8, 2);
  DeliverFrame();
  // DeliverFrame has already moved the clock by 33 ms, so that is taken off again to get the
  // moment of the frame.
  const int64_t last_frame_ms = clocks_.TimeInMilliseconds() - 33;
  // 1000000 splits into 150000 and 500000 (their maxima); 50 + 150 kbps.
  EXPECT_EQ(200000, vie_encoder_->PaddingBitrateNeeded(1000000));
  // The estimate caps the sum here: 120000 all goes to the first layer, 50000 plus 120000 would be
  // 170000, and only 120000 may be padded.
  EXPECT_EQ(120000, vie_encoder_->PaddingBitrateNeeded(120000));
  // Moves the clock on by 1967 ms, to exactly 2000 ms after the frame. Padding still runs at that
  // point and stops one millisecond later.
  clocks_.AdvanceTimeMilliseconds(last_frame_ms + 2000 -
                                  clocks_.TimeInMilliseconds());
  EXPECT_EQ(200000, vie_encoder_->PaddingBitrateNeeded(1000000));
  clocks_.AdvanceTimeMilliseconds(1);
  EXPECT_EQ(0, vie_encoder_->PaddingBitrateNeeded(1000000));
}

TEST_F(ViEEncoderTest, SameSettingsRegisterTheCodecOnce) {
  Start(kVideoCodecVP8, 0);
  // Compared with the later counts because Start has already initialised the encoder. Equal
  // settings must not do so again, as that would restart the stream; a new size must do it exactly
  // once.
  const int inits = encoder_->init_count;
  EXPECT_EQ(0, vie_encoder_->SetEncoder(codec_));
  EXPECT_EQ(inits, encoder_->init_count);
  VideoCodecSettings smaller = codec_;
  smaller.width = 160;
  smaller.height = 120;
  EXPECT_EQ(0, vie_encoder_->SetEncoder(smaller));
  EXPECT_EQ(inits + 1, encoder_->init_count);
  // The processing module scales to the new size.
  DeliverFrame();
  EXPECT_EQ(160, encoder_->widths.back());
  // The controller heard the codec's limits for the key SSRC.
  EXPECT_EQ(std::make_pair(50000, 2000000), controller_.min_max_bitrates[100]);
}

TEST_F(ViEEncoderTest, UnchangedProtectionChangesNothing) {
  Start(kVideoCodecVP8, 0);
  EXPECT_EQ(0, vie_encoder_->UpdateProtectionMethod(true, true));
  // The baseline is taken after the first call, which may really change something. The repeat must
  // neither touch the encoder nor alter the settings.
  const size_t calls = encoder_->calls.size();
  const VideoCodecSettings before = vie_encoder_->vcm()->GetSendCodec();
  EXPECT_EQ(0, vie_encoder_->UpdateProtectionMethod(true, true));
  EXPECT_EQ(calls, encoder_->calls.size());
  EXPECT_TRUE(before == vie_encoder_->vcm()->GetSendCodec());
  EXPECT_EQ(0, vie_encoder_->UpdateProtectionMethod(false, false));
  EXPECT_EQ(0, vie_encoder_->UpdateProtectionMethod(true, false));
}

TEST_F(ViEEncoderTest, CodecObserverIsSetOnce) {
  rtc::LogCapture log(rtc::LS_ERROR);
  Start(kVideoCodecVP8, 0);
  RecordingCodecObserver a, b;
  EXPECT_EQ(0, vie_encoder_->RegisterCodecObserver(&a));
  // A second observer is refused rather than replacing the first. Passing null empties the slot,
  // after which another can be registered.
  EXPECT_EQ(-1, vie_encoder_->RegisterCodecObserver(&b));
  EXPECT_TRUE(log.Contains(
      "webrtc::ViEEncoder::RegisterCodecObserver: Observer already set."));
  EXPECT_EQ(0, vie_encoder_->RegisterCodecObserver(nullptr));
  EXPECT_EQ(0, vie_encoder_->RegisterCodecObserver(&b));
}

TEST_F(ViEEncoderTest, DetachStopsTheKeySsrcsEstimator) {
  Start(kVideoCodecVP8, 3);
  vie_encoder_->DetachSendPath();
  // All three layers share one estimator, registered under the first SSRC, so just 100 is
  // deactivated and not 101 or 102.
  EXPECT_EQ(std::vector<uint32_t>{100}, controller_.deactivated);
  vie_encoder_.reset();
}

TEST_F(ViEEncoderTest, PayloadRouterRoutesByLayer) {
  Start(kVideoCodecVP8, 2);
  const uint8_t payload[10] = {0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  RtpVideoHeader header;
  memset(&header, 0, sizeof(header));
  header.codec = kRtpVideoVp8;
  struct Case {
    const char* name;
    bool active;
    uint8_t index;
    bool routed;
  };
  // Two modules are attached, so indices 0 and 1 are valid and 2 is the first one past the end.
  // The inactive row comes last and leaves the router inactive for the check after the loop.
  const Case cases[] = {
      {"layer 0", true, 0, true},
      {"layer 1", true, 1, true},
      {"index equal to the modules", true, 2, false},
      {"inactive", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    router_->set_active(c.active);
    header.simulcastIdx = c.index;
    EXPECT_EQ(c.routed,
              router_->RoutePayload(kVideoFrameKey, kPayloadType, 9000, 0,
                                    payload, sizeof(payload), nullptr, &header));
  }
  EXPECT_FALSE(router_->active());
  router_->set_active(true);
  EXPECT_TRUE(router_->active());
  // Taking the modules away also turns the router inactive. The maximum payload length can still
  // be asked for without any module.
  router_->SetSendingRtpModules({});
  EXPECT_FALSE(router_->active());
  EXPECT_EQ(1406u, router_->MaxPayloadLength());
}

// Feedback routing needs only encoders to point at.
TEST_F(ViEEncoderTest, FeedbackRouterFollowsSsrcs) {
  Start(kVideoCodecVP8, 3);
  IntraFrameFeedbackRouter router;
  EXPECT_TRUE(router.AddEncoder(100, vie_encoder_.get()));
  // An SSRC can be added once only; the second attempt is refused even for the same encoder.
  // UpdateSsrcs, in contrast, accepts a list that repeats an SSRC already mapped to that encoder.
  EXPECT_FALSE(router.AddEncoder(100, vie_encoder_.get()));
  router.UpdateSsrcs({100, 101, 102}, vie_encoder_.get());
  RtcpKeyFrameListener* listener = router.GetRtcpIntraFrameObserver();
  listener->OnKeyFrameRequest(102);
  listener->OnKeyFrameRequest(999);  // nobody's
  DeliverFrame();
  EXPECT_EQ(kKeyFrame, encoder_->frame_types.back()[2]);
  // A local SSRC change reaches the encoder; to a mapped SSRC it does not.
  listener->OnLocalSsrcChanged(101, 201);
  // 102 already has an entry, so this change is not passed on and layer 2 keeps its SSRC. The
  // change to 201 is free, and the request for 201 then reaches layer 1.
  listener->OnLocalSsrcChanged(100, 102);
  listener->OnKeyFrameRequest(201);
  DeliverFrame();
  EXPECT_EQ(kKeyFrame, encoder_->frame_types.back()[1]);
  router.RemoveEncoder(vie_encoder_.get());
  // Waits past the 300 ms request limit, so that the delta frame below can only be due to the
  // removed mapping.
  clocks_.AdvanceTimeMilliseconds(1000);
  listener->OnKeyFrameRequest(201);
  DeliverFrame();
  EXPECT_EQ(kDeltaFrame, encoder_->frame_types.back()[1]);
}

// While the router hands feedback to an encoder, its SSRC map stays open:
// the encoder's coding module lock is taken next, and that lock is held by
// paths that end in a local SSRC change at the router. The encoder's warning
// about an SSRC it does not know is written from inside that call, so a log
// sink sees the moment.
class MapChangeDuringDispatch : public rtc::LogSink {
 public:
  explicit MapChangeDuringDispatch(IntraFrameFeedbackRouter* router)
      : router_(router) {}
  // Runs inside the encoder's warning, that is, while the router is still in its call to the
  // encoder. A second thread changes the map; if the router kept its lock here, that thread could
  // not finish until this method returned, and the wait would time out. The check of thread_
  // limits it to one thread.
  void OnLogMessage(const std::string& message) override {
    if (message.find("ssrc not found") == std::string::npos || thread_)
      return;
    thread_.reset(new std::thread([this] {
      router_->UpdateSsrcs({501}, nullptr);
      std::lock_guard<std::mutex> lock(mutex_);
      changed_ = true;
      cv_.notify_all();
    }));
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers a thread that finished before the wait began. The result is false only
    // when ten seconds pass without the change.
    changed_in_time_ = cv_.wait_for(lock, std::chrono::seconds(10),
                                    [this] { return changed_; });
  }
  // Has to be called before the sink is destroyed, because destroying a std::thread that is still
  // joinable ends the process.
  void Join() {
    if (thread_)
      thread_->join();
  }
  bool changed_in_time() const { return changed_in_time_; }

 private:
  IntraFrameFeedbackRouter* const router_;
  std::unique_ptr<std::thread> thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool changed_ = false;
  bool changed_in_time_ = false;
};

TEST_F(ViEEncoderTest, FeedbackRouterMapIsFreeWhileAnEncoderIsCalled) {
  Start(kVideoCodecVP8, 1);
  IntraFrameFeedbackRouter router;
  // 777 is routed to the pipeline, which sends on 100 only: it warns.
  router.UpdateSsrcs({777}, vie_encoder_.get());
  MapChangeDuringDispatch sink(&router);
  rtc::LogMessage::AddLogToStream(&sink, rtc::LS_WARNING);
  router.GetRtcpIntraFrameObserver()->OnKeyFrameRequest(777);
  rtc::LogMessage::RemoveLogToStream(&sink);
  sink.Join();
  EXPECT_TRUE(sink.changed_in_time());
}

}  // namespace
}  // namespace webrtc
