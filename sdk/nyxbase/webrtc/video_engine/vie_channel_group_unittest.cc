// The channel group: the receive-side estimator's switching, pacer rates
// from the bitrate controller's estimates, and which channel deletion
// takes its encoder pipeline along.

#include <memory>

#include "gtest/gtest.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/common_types.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/video_engine/intra_frame_feedback_router.h"
#include "webrtc/video_engine/vie_channel.h"
#include "webrtc/video_engine/vie_channel_group.h"
#include "webrtc/video_engine/vie_encoder.h"
#include "webrtc/video_engine/wrapping_bitrate_estimator.h"

namespace webrtc {
namespace {

class NullTransport : public Transport {
 public:
  int SendPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
};

class ChannelGroupTest : public ::testing::Test {
 protected:
  ChannelGroupTest()
      : stepper_(&clocks_),
        group_(new ChannelGroup(&stepper_, clocks_.clock(), &stepper_)) {}
  ~ChannelGroupTest() override {
    for (int id : {3, 2, 1})
      group_->DeleteChannel(id);
  }

  // Expected queue time of 10000 queued bytes tells the pacer's rate
  // (bytes * 8 / the maximum rate in kbit/s).
  int64_t QueueTimeOf10000Bytes() {
    for (int i = 0; i < 10; ++i) {
      group_->pacer()->InsertPacket(PacedSender::kNormalPriority, 1234,
                                    static_cast<uint16_t>(seq_++),
                                    clocks_.TimeInMilliseconds(), 1000, false);
    }
    return group_->pacer()->ExpectedQueueTimeMs();
  }

  testing::SimulatedClockPair clocks_;
  testing::ManualProcessStepper stepper_;
  NullTransport transport_;
  std::unique_ptr<ChannelGroup> group_;
  int seq_ = 0;
};

TEST_F(ChannelGroupTest, PacerFollowsTheCallWideEstimate) {
  group_->OnNetworkChanged(1000000, 0, 50);
  // 1000 kbit/s target, 2500 kbit/s maximum: 80000 bits / 2500.
  EXPECT_EQ(32, QueueTimeOf10000Bytes());
}

TEST_F(ChannelGroupTest, PacerRatesOfEstimatesAndDirectSettings) {
  EXPECT_EQ(2500, ChannelGroup::PacerMaxKbps(1000000));
  EXPECT_EQ(750, ChannelGroup::PacerMaxKbps(300000));
  EXPECT_EQ(0, ChannelGroup::PacerMaxKbps(0));
  // The largest estimate still converts inside the int range.
  EXPECT_EQ(10737418, ChannelGroup::PacerMaxKbps(0xFFFFFFFFu));

  // SSRC 0 is the call-wide estimate: only the pacer changes.
  group_->OnSsrcNetworkChanged(0, 400000, 0, 50);
  EXPECT_EQ(80, QueueTimeOf10000Bytes());  // 80000 bits / 1000 kbit/s

  group_->SetPacerBitrate(500000, 0, 800000);
  EXPECT_EQ(200, QueueTimeOf10000Bytes());  // 160000 bits / 800
}

TEST_F(ChannelGroupTest, ReceiveChannelSharesAndLeavesTheBaseEncoder) {
  ASSERT_TRUE(group_->CreateSendChannel(1, 0, &transport_, 1, true));
  ASSERT_TRUE(group_->CreateReceiveChannel(2, 0, 1, &transport_, 1, true));
  ViEEncoder* base_encoder = group_->GetEncoder(1);
  ASSERT_NE(nullptr, base_encoder);
  EXPECT_EQ(base_encoder, group_->GetEncoder(2));
  EXPECT_NE(nullptr, group_->GetChannel(2));

  group_->DeleteChannel(2);
  EXPECT_EQ(nullptr, group_->GetEncoder(2));
  // Still alive and still the base channel's: its channel id answers.
  EXPECT_EQ(base_encoder, group_->GetEncoder(1));
  EXPECT_EQ(1, base_encoder->channel_id());
}

TEST_F(ChannelGroupTest, DeletingASendChannelTakesItsEncoderOffTheRouter) {
  ASSERT_TRUE(group_->CreateSendChannel(1, 0, &transport_, 1, true));
  ViEChannel* channel = group_->GetChannel(1);
  ASSERT_NE(nullptr, channel);
  ASSERT_EQ(0, channel->SetSSRC(0x5555, kViEStreamTypeNormal, 0));
  group_->GetIntraFrameFeedbackRouter()->UpdateSsrcs(
      std::vector<uint32_t>(1, 0x5555), group_->GetEncoder(1));
  group_->DeleteChannel(1);
  EXPECT_EQ(nullptr, group_->GetEncoder(1));
  // A key-frame request for the old SSRC reaches nobody (and no freed
  // pipeline).
  group_->GetIntraFrameFeedbackRouter()->OnReceivedIntraFrameRequest(0x5555);

  rtc::LogCapture log;
  EXPECT_EQ(nullptr, group_->GetChannel(1));
  EXPECT_TRUE(log.Contains("Channel doesn't exist 1"));
}

RTPHeader HeaderWithAbsSendTime(bool has_abs_send_time, uint16_t seq) {
  RTPHeader header;
  header.ssrc = 0x1111;
  header.sequenceNumber = seq;
  header.timestamp = seq * 3000u;
  header.extension.hasAbsoluteSendTime = has_abs_send_time;
  header.extension.absoluteSendTime = seq * 1000u;
  return header;
}

class IgnoredRates : public RemoteRateObserver {
 public:
  void OnReceiveBitrateChanged(const std::vector<uint32_t>&,
                               uint32_t) override {}
};

TEST(WrappingBitrateEstimatorTest, SwitchesOnTheExtensionAndBackAfter30) {
  testing::SimulatedClockPair clocks;
  IgnoredRates rates;
  WrappingBitrateEstimator estimator(&rates, clocks.clock(), 30000);
  rtc::LogCapture log(rtc::LS_INFO);
  uint16_t seq = 0;
  auto feed = [&](bool abs) {
    estimator.IncomingPacket(clocks.TimeInMilliseconds(), 1000,
                             HeaderWithAbsSendTime(abs, seq++), false);
    clocks.AdvanceTimeMilliseconds(10);
  };

  // Never carried: never switches.
  for (int i = 0; i < 100; ++i)
    feed(false);
  EXPECT_FALSE(estimator.UsingAbsoluteSendTime());

  feed(true);
  EXPECT_TRUE(estimator.UsingAbsoluteSendTime());
  EXPECT_EQ(1u, log.Count(
      "WrappingBitrateEstimator: Switching to absolute send time RBE."));
  for (int i = 0; i < 29; ++i)
    feed(false);
  EXPECT_TRUE(estimator.UsingAbsoluteSendTime());
  feed(false);  // the 30th
  EXPECT_FALSE(estimator.UsingAbsoluteSendTime());
  EXPECT_EQ(1u, log.Count(
      "WrappingBitrateEstimator: Switching to transmission time offset RBE."));

  // Back again; a packet with the extension resets the count.
  feed(true);
  EXPECT_TRUE(estimator.UsingAbsoluteSendTime());
  for (int i = 0; i < 20; ++i)
    feed(false);
  feed(true);
  for (int i = 0; i < 29; ++i)
    feed(false);
  EXPECT_TRUE(estimator.UsingAbsoluteSendTime());
}

}  // namespace
}  // namespace webrtc
