#include "webrtc/video_engine/vie_sync_module.h"

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_receiver.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_packet_bytes.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/testing/fake_video_coding_module.h"
#include "webrtc/voice/testing/fake_voe_video_sync.h"

namespace webrtc {
namespace {

constexpr uint32_t kNtpSecs = 3600000000u;

// One received stream: its RTP receiver and RTP/RTCP module, fed packets
// and sender reports by the test.
class ReceivedStream {
 public:
  ReceivedStream(Clock* clock, bool audio, uint32_t ssrc)
      : audio_(audio),
        ssrc_(ssrc),
        registry_(RtpPayloadStrategy::Create(audio)) {
    if (audio) {
      receiver_.reset(RtpReceiver::CreateAudioReceiver(
          0, clock, nullptr, nullptr, nullptr, &registry_));
      receiver_->RegisterReceivePayload("PCMU", 0, 8000, 1, 64000);
    } else {
      receiver_.reset(RtpReceiver::CreateVideoReceiver(0, clock, nullptr,
                                                       nullptr, &registry_));
      receiver_->RegisterReceivePayload("VP8", 100, 90000, 0, 0);
    }
    ModuleRtpRtcpImpl::Configuration config;
    config.clock = clock;
    config.audio = audio;
    config.receiver_only = true;
    module_.reset(ModuleRtpRtcpImpl::Create(config));
    module_->SetRtcpMode(kRtcpModeCompound);
    module_->SetRemoteSSRC(ssrc);
  }

  int rate() const { return audio_ ? 8000 : 90000; }

  // A packet captured |capture_ms| after the first sender report, received
  // now.
  void Packet(int64_t capture_ms) {
    RTPHeader header;
    header.ssrc = ssrc_;
    header.payloadType = audio_ ? 0 : 100;
    header.sequenceNumber = seq_++;
    header.timestamp = Rtp(capture_ms);
    header.headerLength = 12;
    header.payload_type_frequency = rate();
    RtpPayloadSpecifics specifics;
    ASSERT_TRUE(registry_.GetPayloadSpecifics(header.payloadType, &specifics));
    const uint8_t payload[20] = {0x10};
    receiver_->IncomingRtpPacket(header, payload, sizeof(payload), &specifics,
                                 true);
  }
  // A sender report for capture time |capture_ms| after the first one.
  void SenderReport(int64_t capture_ms) {
    const uint32_t secs = kNtpSecs + static_cast<uint32_t>(capture_ms / 1000);
    const uint32_t frac =
        static_cast<uint32_t>((capture_ms % 1000) * 4294967.296);
    const auto sr =
        testing::RtcpPacketBytes().Sr(ssrc_, secs, frac, Rtp(capture_ms)).Done().data();
    ASSERT_EQ(0, module_->IncomingRtcpPacket(sr.data(), sr.size()));
  }

  ModuleRtpRtcpImpl* module() { return module_.get(); }
  RtpReceiver* receiver() { return receiver_.get(); }

 private:
  uint32_t Rtp(int64_t capture_ms) const {
    return 5000 + static_cast<uint32_t>(capture_ms * rate() / 1000);
  }

  const bool audio_;
  const uint32_t ssrc_;
  uint16_t seq_ = 1;
  RTPPayloadRegistry registry_;
  std::unique_ptr<RtpReceiver> receiver_;
  std::unique_ptr<ModuleRtpRtcpImpl> module_;
};

// One second of both streams: a sender report each for capture time
// |second| s, a packet of each captured half a second later, video's
// received |video_late_ms| after audio's (negative: audio is late), then a
// pass of |sync|. The module keeps one new report per pass, so the second
// step is the first that can be computed.
void Step(testing::SimulatedClockPair* clocks, ReceivedStream* audio,
          ReceivedStream* video, ViESyncModule* sync, int second,
          int video_late_ms) {
  audio->SenderReport(second * 1000);
  video->SenderReport(second * 1000);
  if (video_late_ms >= 0) {
    audio->Packet(second * 1000 + 500);
    clocks->AdvanceTimeMilliseconds(video_late_ms);
    video->Packet(second * 1000 + 500);
  } else {
    video->Packet(second * 1000 + 500);
    clocks->AdvanceTimeMilliseconds(-video_late_ms);
    audio->Packet(second * 1000 + 500);
  }
  sync->Process();
  clocks->AdvanceTimeMilliseconds(100);
}

class ViESyncModuleTest : public ::testing::Test {
 protected:
  ViESyncModuleTest()
      : audio_(clocks_.clock(), true, 0xA),
        video_(clocks_.clock(), false, 0xB),
        sync_(&vcm_) {
    voe_.SetRtpObjects(audio_.module(), audio_.receiver());
  }

  void Configure() {
    ASSERT_EQ(0, sync_.ConfigureSync(3, &voe_, video_.module(),
                                     video_.receiver()));
  }
  void StepBoth(int second, int video_late_ms) {
    Step(&clocks_, &audio_, &video_, &sync_, second, video_late_ms);
  }

  testing::SimulatedClockPair clocks_;
  testing::FakeVideoCodingModule vcm_;
  testing::FakeVoEVideoSync voe_;
  ReceivedStream audio_;
  ReceivedStream video_;
  ViESyncModule sync_;
};

TEST_F(ViESyncModuleTest, LateVideoGetsAudioDelayInCappedSteps) {
  Configure();
  voe_.SetDelayEstimate(20, 20);
  vcm_.set_current_delay_ms(40);
  EXPECT_EQ(1000, sync_.NextProcessDelayMs());
  StepBoth(0, 400);
  EXPECT_TRUE(voe_.min_playout_delays().empty());
  // (40 - 40 + 400) / 4 = 100 filtered: a step of 50 on audio.
  StepBoth(1, 400);
  ASSERT_EQ(1u, voe_.min_playout_delays().size());
  EXPECT_EQ(std::make_pair(3, 50), voe_.min_playout_delays()[0]);
  EXPECT_EQ(std::vector<uint32_t>{0}, vcm_.min_playout_delays());
  EXPECT_EQ(900, sync_.NextProcessDelayMs());
}

TEST_F(ViESyncModuleTest, MissingPiecesEndTheStepSilently) {
  struct Case {
    const char* name;
    bool second_report;
    int delay_result;
    bool rtp_objects;
  } cases[] = {
      {"one sender report per stream", false, 0, true},
      {"no delay estimate", true, -1, true},
      {"no voice RTP objects", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeVideoCodingModule vcm;
    testing::FakeVoEVideoSync voe;
    ReceivedStream audio(clocks_.clock(), true, 0xA);
    ReceivedStream video(clocks_.clock(), false, 0xB);
    voe.SetDelayEstimate(0, 0, c.delay_result);
    if (c.rtp_objects)
      voe.SetRtpObjects(audio.module(), audio.receiver());
    ViESyncModule sync(&vcm);
    ASSERT_EQ(0, sync.ConfigureSync(3, &voe, video.module(), video.receiver()));
    Step(&clocks_, &audio, &video, &sync, 0, 500);
    // Without a second report the same one comes again: still one entry.
    Step(&clocks_, &audio, &video, &sync, c.second_report ? 1 : 0, 500);
    Step(&clocks_, &audio, &video, &sync, c.second_report ? 2 : 0, 500);
    EXPECT_TRUE(voe.min_playout_delays().empty());
    EXPECT_TRUE(vcm.min_playout_delays().empty());
  }
}

TEST_F(ViESyncModuleTest, NullVoiceInterfaceLeavesModuleWithoutVoiceChannel) {
  Configure();
  EXPECT_EQ(-1, sync_.ConfigureSync(5, nullptr, video_.module(),
                                    video_.receiver()));
  StepBoth(0, 400);
  StepBoth(1, 400);
  EXPECT_TRUE(voe_.min_playout_delays().empty());
  EXPECT_EQ(0, sync_.ConfigureSync(-1, nullptr, video_.module(),
                                   video_.receiver()));
  StepBoth(2, 400);
  EXPECT_TRUE(voe_.min_playout_delays().empty());
  EXPECT_TRUE(vcm_.min_playout_delays().empty());
}

TEST_F(ViESyncModuleTest, SameConfigurationKeepsTheFilter) {
  struct Case {
    bool same_arguments;
    bool changed;
  } cases[] = {{true, true}, {false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.same_arguments);
    testing::FakeVideoCodingModule vcm;
    testing::FakeVoEVideoSync voe;
    testing::FakeVoEVideoSync other_voe;
    ReceivedStream audio(clocks_.clock(), true, 0xA);
    ReceivedStream video(clocks_.clock(), false, 0xB);
    voe.SetRtpObjects(audio.module(), audio.receiver());
    other_voe.SetRtpObjects(audio.module(), audio.receiver());
    ViESyncModule sync(&vcm);
    ASSERT_EQ(0, sync.ConfigureSync(3, &voe, video.module(), video.receiver()));
    Step(&clocks_, &audio, &video, &sync, 0, 80);
    // 80 / 4 = 20: below 30, nothing yet.
    Step(&clocks_, &audio, &video, &sync, 1, 80);
    ASSERT_TRUE(voe.min_playout_delays().empty());
    // The same arguments keep 20 in the filter: (60 + 80) / 4 = 35 moves;
    // new ones start from 0 again.
    ASSERT_EQ(0, sync.ConfigureSync(3, c.same_arguments ? &voe : &other_voe,
                                    video.module(), video.receiver()));
    Step(&clocks_, &audio, &video, &sync, 2, 80);
    const size_t calls = voe.min_playout_delays().size() +
                         other_voe.min_playout_delays().size();
    EXPECT_EQ(c.changed ? 1u : 0u, calls);
  }
}

TEST_F(ViESyncModuleTest, RefusedVoiceDelayIsLoggedAndVideoDelayStillSet) {
  Configure();
  voe_.set_refuse_playout_delay(true);
  vcm_.set_current_delay_ms(0);
  rtc::LogCapture log(rtc::LS_ERROR);
  // Audio 1600 ms late: (0 - 0 - 1600) / 4 = -400, a step of 80 on video.
  StepBoth(0, -1600);
  StepBoth(1, -1600);
  EXPECT_TRUE(log.Contains("Error setting voice delay."));
  ASSERT_EQ(1u, voe_.min_playout_delays().size());
  EXPECT_EQ(0, voe_.min_playout_delays()[0].second);
  EXPECT_EQ(std::vector<uint32_t>{80}, vcm_.min_playout_delays());
}

}  // namespace
}  // namespace webrtc
