#include <stdint.h>

#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/voice/channel.h"
#include "webrtc/voice/channel_manager.h"
#include "webrtc/voice/statistics.h"
#include "webrtc/voice/transmit_mixer.h"

namespace webrtc {
namespace voe {
namespace {

class CountingTransport : public Transport {
 public:
  int SendPacket(int, const void* data, size_t len) override {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    rtp.emplace_back(bytes, bytes + len);
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override { return static_cast<int>(len); }
  std::vector<std::vector<uint8_t>> rtp;
};

// Two channels of one engine, as the engine wires them, and the transmit
// mixer feeding them.
class TransmitMixerChannelsTest : public ::testing::Test {
 protected:
  TransmitMixerChannelsTest()
      : stepper_(&clocks_), stats_(1), manager_(1, Config()), mixer_(1) {
    for (int i = 0; i < 2; ++i) {
      owners_.push_back(manager_.CreateChannel());
      Channel* channel = owners_.back().channel();
      channel->SetEngineInformation(stats_, stepper_);
      channel->Init();
      channel->RegisterExternalTransport(transports_[i]);
    }
    mixer_.SetEngineInformation(&stepper_, stats_, manager_);
  }
  ~TransmitMixerChannelsTest() override {
    owners_.clear();
    manager_.DestroyAllChannels();
  }
  ChannelConfig Config() {
    ChannelConfig config;
    config.clock = clocks_.clock();
    return config;
  }
  Channel* channel(int i) { return owners_[i].channel(); }

  // A 10 ms stereo block at 48 kHz: left |left|, right |right|.
  void CaptureStereo(int16_t left, int16_t right) {
    int16_t block[480 * 2];
    for (size_t i = 0; i < 480; ++i) {
      block[2 * i] = left;
      block[2 * i + 1] = right;
    }
    ASSERT_EQ(0, mixer_.PrepareDemux(block, 480, 2, 48000, 0, 0, 0, false));
  }

  testing::SimulatedClockPair clocks_;
  testing::ManualProcessStepper stepper_;
  Statistics stats_;
  ChannelManager manager_;
  CountingTransport transports_[2];
  std::vector<ChannelOwner> owners_;
  TransmitMixer mixer_;
};

TEST_F(TransmitMixerChannelsTest, CaptureFormatIsTheWidestSendingCodecCapped) {
  const CodecInst l16_16k_mono = {108, "L16", 16000, 160, 1, 256000};
  const CodecInst l16_32k_stereo = {113, "L16", 32000, 320, 2, 512000};
  const CodecInst opus = {111, "opus", 48000, 960, 2, 64000};
  struct Case {
    CodecInst a, b;
    bool b_sending;
    bool mobile;
    int want_rate, want_channels;
  } cases[] = {
      {l16_16k_mono, l16_32k_stereo, true, false, 32000, 2},
      {l16_16k_mono, l16_32k_stereo, true, true, 16000, 2},
      {l16_16k_mono, l16_32k_stereo, false, false, 16000, 1},  // only sending ones count
      {l16_16k_mono, opus, true, false, 32000, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.b.plname << c.b.plfreq << " mobile " << c.mobile);
    ASSERT_EQ(0, channel(0)->SetSendCodec(c.a));
    ASSERT_EQ(0, channel(1)->SetSendCodec(c.b));
    channel(0)->StartSend();
    if (c.b_sending)
      channel(1)->StartSend();
    else
      channel(1)->StopSend();
    mixer_.SetAudioProcessingModule(nullptr, c.mobile);
    CaptureStereo(1000, 1000);
    EXPECT_EQ(c.want_rate, mixer_.capture_frame().sample_rate_hz_);
    EXPECT_EQ(c.want_channels, mixer_.capture_frame().num_channels_);
    EXPECT_EQ(static_cast<size_t>(c.want_rate / 100),
              mixer_.capture_frame().samples_per_channel_);
  }
}

TEST_F(TransmitMixerChannelsTest, SwapsLeftAndRightOnlyForAStereoCodec) {
  const CodecInst stereo = {113, "L16", 32000, 320, 2, 512000};
  ASSERT_EQ(0, channel(0)->SetSendCodec(stereo));
  channel(0)->StartSend();
  mixer_.EnableStereoChannelSwapping(true);
  EXPECT_TRUE(mixer_.IsStereoChannelSwappingEnabled());
  for (int i = 0; i < 3; ++i)
    CaptureStereo(1000, 3000);
  EXPECT_NEAR(3000, mixer_.capture_frame().data_[100], 30);
  EXPECT_NEAR(1000, mixer_.capture_frame().data_[101], 30);
  mixer_.EnableStereoChannelSwapping(false);
  for (int i = 0; i < 3; ++i)
    CaptureStereo(1000, 3000);
  EXPECT_NEAR(1000, mixer_.capture_frame().data_[100], 30);
}

TEST_F(TransmitMixerChannelsTest, FeedsEverySendingChannelAndNoOther) {
  // Both start with mono PCMU: one 20 ms packet per two frames.
  channel(0)->StartSend();
  for (int i = 0; i < 4; ++i) {
    CaptureStereo(2000, 2000);
    ASSERT_EQ(0, mixer_.DemuxAndMix());
    ASSERT_EQ(0, mixer_.EncodeAndSend());
  }
  EXPECT_EQ(2u, transports_[0].rtp.size());
  EXPECT_EQ(0u, transports_[1].rtp.size());

  // The listed form skips channels that are not sending or do not exist.
  channel(1)->StartSend();
  const int ids[] = {channel(1)->ChannelId(), 77};
  for (int i = 0; i < 4; ++i) {
    CaptureStereo(2000, 2000);
    mixer_.DemuxAndMix(ids, 2);
    mixer_.EncodeAndSend(ids, 2);
  }
  EXPECT_EQ(2u, transports_[0].rtp.size());
  EXPECT_EQ(2u, transports_[1].rtp.size());
}

TEST_F(TransmitMixerChannelsTest, EncodedFramesReachTheSendingChannelsRtp) {
  channel(1)->StartSend();
  const uint8_t payload[160] = {0x55};
  // Preencoded PCMU, 20 ms per call.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(0, mixer_.SendEncodedDataToChannels(payload, sizeof(payload), 0, 8000, 1, 160));
  EXPECT_EQ(0u, transports_[0].rtp.size());
  ASSERT_GE(transports_[1].rtp.size(), 1u);
  EXPECT_EQ(0, transports_[1].rtp[0][1] & 0x7F);
  EXPECT_EQ(12u + 160, transports_[1].rtp[0].size());
}

}  // namespace
}  // namespace voe
}  // namespace webrtc
