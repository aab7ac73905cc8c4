#include "webrtc/video_engine/vie_channel.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/video_frame.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/pacing/paced_sender.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_video_header.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "webrtc/modules/rtp_rtcp/testing/fake_transport.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_items.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_capture/testing/trace_capture.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/video_engine/vie_decoder_observer.h"

namespace webrtc {
namespace {

// Records what the channel registers with its process thread; runs nothing.
class RecordingProcessThread : public ProcessThread {
 public:
  void Start() override {}
  void Stop() override {}
  void WakeUp(ProcessModule*) override {}
  void PostTask(ProcessTask* task) override { delete task; }
  void RegisterModule(ProcessModule* module) override {
    registered.push_back(module);
    modules.push_back(module);
  }
  void DeRegisterModule(ProcessModule* module) override {
    deregistered.push_back(module);
    modules.erase(std::remove(modules.begin(), modules.end(), module),
                  modules.end());
  }
  rtc::PlatformThreadId ThreadId() const override { return 0; }
  bool Has(ProcessModule* module) const {
    return std::find(modules.begin(), modules.end(), module) != modules.end();
  }

  std::vector<ProcessModule*> modules;
  std::vector<ProcessModule*> registered;
  std::vector<ProcessModule*> deregistered;
};

class RecordingDecoderObserver : public ViEDecoderObserver {
 public:
  void IncomingCodecChanged(int, const VideoCodecSettings& codec) override {
    codecs.push_back(codec);
  }
  void IncomingRate(int, unsigned int, unsigned int) override {}
  void DecoderTiming(int, int, int, int, int, int, int) override {}
  void RequestNewKeyFrame(int) override {}
  std::vector<VideoCodecSettings> codecs;
};

VideoCodecSettings Vp8Codec(int streams) {
  VideoCodecSettings codec;
  VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &codec);
  codec.numberOfSimulcastStreams = static_cast<unsigned char>(streams);
  return codec;
}

class ViEChannelTest : public ::testing::Test {
 protected:
  std::unique_ptr<ViEChannel> MakeChannel(bool sender,
                                          PacedSender* pacer = nullptr) {
    std::unique_ptr<ViEChannel> channel(new ViEChannel(
        7, 0, 1, &transport_, &process_, nullptr, nullptr, nullptr, nullptr,
        pacer, &packet_router_, sender, true, clocks_.clock()));
    EXPECT_EQ(0, channel->Init());
    return channel;
  }

  // Whether an RTCP BYE went out since the last call.
  bool ByeSent() {
    bool bye = false;
    for (const auto& packet : transport_.rtcp_packets()) {
      for (RtcpItemKind kind : testing::ParseRtcpKinds(packet.data.data(),
                                                       packet.data.size())) {
        bye |= kind == kRtcpItemBye;
      }
    }
    transport_.Clear();
    return bye;
  }

  testing::SimulatedClockPair clocks_;
  testing::FakeTransport transport_;
  RecordingProcessThread process_;
  PacedPacketRouter packet_router_;
};

TEST_F(ViEChannelTest, SimulcastLayersComeBackWithTheirSsrcs) {
  auto channel = MakeChannel(true);
  ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(3)));
  for (uint8_t idx = 0; idx < 3; ++idx)
    ASSERT_EQ(0, channel->SetSSRC(100 + idx, kViEStreamTypeNormal, idx));
  // After the receive statistics, the default module, the coding module and
  // the sync module.
  ASSERT_EQ(2u, process_.registered.size() - 4);
  std::vector<ProcessModule*> layers(process_.registered.end() - 2,
                                     process_.registered.end());

  // Down to one layer: both leave the process thread, layer 1 first in the
  // removed list, so indexes 1 and 2 still name them.
  ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(1)));
  EXPECT_FALSE(process_.Has(layers[0]));
  EXPECT_FALSE(process_.Has(layers[1]));
  unsigned int ssrc = 0;
  for (uint8_t idx = 0; idx < 3; ++idx) {
    ASSERT_EQ(0, channel->GetLocalSSRC(idx, &ssrc));
    EXPECT_EQ(100u + idx, ssrc);
  }

  // Up to three again: the same modules in their former order.
  ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(3)));
  std::vector<ProcessModule*> again(process_.registered.end() - 2,
                                    process_.registered.end());
  EXPECT_EQ(layers, again);
  for (uint8_t idx = 0; idx < 3; ++idx) {
    ASSERT_EQ(0, channel->GetLocalSSRC(idx, &ssrc));
    EXPECT_EQ(100u + idx, ssrc);
  }
  EXPECT_EQ(-1, channel->GetLocalSSRC(3, &ssrc));
}

TEST_F(ViEChannelTest, SsrcOfALaterLayerIsKeptBeforeAnySendCodec) {
  auto channel = MakeChannel(true);
  ASSERT_EQ(0, channel->SetSSRC(4242, kViEStreamTypeNormal, 2));
  ASSERT_EQ(0, channel->SetSSRC(4343, kViEStreamTypeRtx, 2));
  unsigned int ssrc = 0;
  ASSERT_EQ(0, channel->GetLocalSSRC(2, &ssrc));
  EXPECT_EQ(4242u, ssrc);
  EXPECT_EQ(0, channel->GetLocalSSRC(1, &ssrc));
  EXPECT_EQ(-1, channel->GetLocalSSRC(3, &ssrc));
  // Reserved modules stay off the process thread until a codec uses them.
  EXPECT_EQ(4u, process_.modules.size());

  // The RTP state is found on the reserved module, by media or RTX SSRC.
  RtpState state;
  state.sequence_number = 777;
  state.start_timestamp = 1234;
  channel->SetRtpStateForSsrc(4242, state);
  EXPECT_EQ(777, channel->GetRtpStateForSsrc(4242).sequence_number);

  test::TraceCapture trace;
  EXPECT_EQ(0, channel->GetRtpStateForSsrc(99).sequence_number);
  EXPECT_TRUE(trace.Contains("Couldn't get RTP state for ssrc: 99"));
}

TEST_F(ViEChannelTest, OnlyANewStreamRestartsSending) {
  auto channel = MakeChannel(true);
  ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(2)));
  ASSERT_EQ(0, channel->StartSend());
  ByeSent();

  ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(2), false));
  EXPECT_FALSE(ByeSent());
  EXPECT_TRUE(channel->rtp_rtcp()->Sending());

  ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(2), true));
  EXPECT_TRUE(ByeSent());
  EXPECT_TRUE(channel->rtp_rtcp()->Sending());
  EXPECT_TRUE(channel->send_payload_router()->active());
}

TEST_F(ViEChannelTest, RefusesCodecsItCannotSend) {
  struct Case {
    VideoCodecType type;
    int streams;
    const char* log;
  } cases[] = {
      {kVideoCodecVP8, 5, "webrtc::ViEChannel::SetSendCodec: Incorrect config 5"},
      {kVideoCodecRED, 1, "webrtc::ViEChannel::SetSendCodec: Not a valid send codec 5"},
      {kVideoCodecULPFEC, 1, "webrtc::ViEChannel::SetSendCodec: Not a valid send codec 6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    auto channel = MakeChannel(true);
    const size_t registered = process_.registered.size();
    VideoCodecSettings codec = Vp8Codec(c.streams);
    codec.codecType = c.type;
    test::TraceCapture trace;
    EXPECT_EQ(-1, channel->SetSendCodec(codec));
    EXPECT_TRUE(trace.Contains(c.log));
    EXPECT_EQ(registered, process_.registered.size());
    unsigned int ssrc = 0;
    EXPECT_EQ(-1, channel->GetLocalSSRC(1, &ssrc));
  }
}

TEST_F(ViEChannelTest, NackNeedsRtcpButSwitchesFecOffFirst) {
  auto channel = MakeChannel(true);
  ASSERT_EQ(0, channel->SetFECStatus(true, 96, 97));
  EXPECT_TRUE(channel->IsSendingFecEnabled());
  channel->SetRTCPMode(kRtcpModeOff);
  EXPECT_EQ(-1, channel->SetNACKStatus(true));
  EXPECT_FALSE(channel->IsSendingFecEnabled());
  EXPECT_FALSE(channel->rtp_rtcp()->StorePackets());

  channel->SetRTCPMode(kRtcpModeCompound);
  EXPECT_EQ(0, channel->SetNACKStatus(true));
  EXPECT_TRUE(channel->rtp_rtcp()->StorePackets());
}

TEST_F(ViEChannelTest, NackOffKeepsPacketStorageForThePacer) {
  PacedSender pacer(clocks_.clock(), &packet_router_, 300, 450, 0);
  struct Case {
    PacedSender* pacer;
    bool stores_after_nack_off;
  } cases[] = {{&pacer, true}, {nullptr, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pacer != nullptr);
    auto channel = MakeChannel(true, c.pacer);
    ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(2)));
    ASSERT_EQ(0, channel->SetNACKStatus(true));
    EXPECT_TRUE(channel->rtp_rtcp()->StorePackets());
    ASSERT_EQ(0, channel->SetNACKStatus(false));
    EXPECT_EQ(c.stores_after_nack_off, channel->rtp_rtcp()->StorePackets());
  }
}

TEST_F(ViEChannelTest, OneCodecObserverAtATime) {
  auto channel = MakeChannel(false);
  RecordingDecoderObserver first, second;
  EXPECT_EQ(0, channel->RegisterCodecObserver(&first));
  test::TraceCapture trace;
  EXPECT_EQ(-1, channel->RegisterCodecObserver(&second));
  EXPECT_TRUE(trace.Contains(
      "webrtc::ViEChannel::RegisterCodecObserver: Observer already registered."));
  EXPECT_EQ(0, channel->RegisterCodecObserver(nullptr));
  EXPECT_EQ(0, channel->RegisterCodecObserver(nullptr));
  EXPECT_EQ(0, channel->RegisterCodecObserver(&second));
}

TEST_F(ViEChannelTest, StartAndStopSendingOnlyOnce) {
  auto channel = MakeChannel(true);
  ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(2)));
  EXPECT_EQ(-1, channel->StopSend());
  EXPECT_EQ(0, channel->StartSend());
  EXPECT_TRUE(channel->send_payload_router()->active());
  EXPECT_EQ(-1, channel->StartSend());
  EXPECT_EQ(0, channel->StopSend());
  EXPECT_FALSE(channel->send_payload_router()->active());
  EXPECT_EQ(-1, channel->StopSend());
}

TEST_F(ViEChannelTest, NoCnameChangeWhileSending) {
  auto channel = MakeChannel(true);
  EXPECT_EQ(0, channel->SetRTCPCName("before"));
  ASSERT_EQ(0, channel->StartSend());
  EXPECT_EQ(-1, channel->SetRTCPCName("during"));
  ASSERT_EQ(0, channel->StopSend());
  EXPECT_EQ(0, channel->SetRTCPCName("after"));
}

TEST_F(ViEChannelTest, FirstFrameAfterDecoderResetReportsItsSize) {
  auto channel = MakeChannel(false);
  RecordingDecoderObserver observer;
  ASSERT_EQ(0, channel->RegisterCodecObserver(&observer));
  VideoCodecSettings codec = Vp8Codec(1);
  codec.plType = 100;
  codec.width = 1280;
  codec.height = 720;
  channel->OnReceiveCodecChanged(codec);
  channel->OnInitializeDecoder(0, 100, "VP8", 90000, 1, 0);

  VideoFrame frame;
  frame.CreateEmptyFrame(320, 240, 320, 160, 160);
  EXPECT_EQ(0, channel->OnFrameToRender(frame));
  ASSERT_EQ(1u, observer.codecs.size());
  EXPECT_EQ(100, observer.codecs[0].plType);
  EXPECT_EQ(320, observer.codecs[0].width);
  EXPECT_EQ(240, observer.codecs[0].height);

  // Later frames report nothing until the next re-initialisation.
  EXPECT_EQ(0, channel->OnFrameToRender(frame));
  EXPECT_EQ(1u, observer.codecs.size());
  channel->OnInitializeDecoder(0, 100, "VP8", 90000, 1, 0);
  EXPECT_EQ(0, channel->OnFrameToRender(frame));
  EXPECT_EQ(2u, observer.codecs.size());
}

TEST_F(ViEChannelTest, SendCountersKeepLayersThatWereRemoved) {
  auto channel = MakeChannel(true);
  ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(2)));
  ASSERT_EQ(0, channel->SetSSRC(500, kViEStreamTypeNormal, 0));
  ASSERT_EQ(0, channel->SetSSRC(501, kViEStreamTypeNormal, 1));
  ASSERT_EQ(0, channel->StartSend());
  const uint8_t payload[100] = {0x10};
  RtpVideoHeader header;
  memset(&header, 0, sizeof(header));
  header.codec = kRtpVideoVp8;
  header.codecHeader.VP8.InitRtpVideoHeaderVp8();
  for (uint8_t layer = 0; layer < 2; ++layer) {
    header.simulcastIdx = layer;
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(channel->send_payload_router()->RoutePayload(
          kVideoFrameKey, 100, 90 * i, i, payload, sizeof(payload), nullptr,
          &header));
    }
  }
  // No third layer to route to.
  header.simulcastIdx = 2;
  EXPECT_FALSE(channel->send_payload_router()->RoutePayload(
      kVideoFrameKey, 100, 0, 0, payload, sizeof(payload), nullptr, &header));

  StreamDataCounters rtp, rtx;
  channel->GetSendStreamDataCounters(&rtp, &rtx);
  EXPECT_EQ(6u, rtp.transmitted.packets);
  // Layer 1 leaves for the removed list; what it sent still counts.
  ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(1)));
  channel->GetSendStreamDataCounters(&rtp, &rtx);
  EXPECT_EQ(6u, rtp.transmitted.packets);
  EXPECT_EQ(0u, rtx.transmitted.packets);
  EXPECT_NE(-1, rtp.first_packet_time_ms);
}

TEST_F(ViEChannelTest, SendHeaderExtensionsReachEveryLayerAndTheirIdsStay) {
  auto channel = MakeChannel(true);
  ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(2)));
  // Id 15 is reserved in the one-byte form: every module refuses it.
  EXPECT_NE(0, channel->SetSendTimestampOffsetStatus(true, 15));
  EXPECT_EQ(0, channel->SetSendTimestampOffsetStatus(true, 2));
  EXPECT_EQ(0, channel->SetSendAbsoluteSendTimeStatus(true, 3));
  EXPECT_EQ(0, channel->SetSendAbsoluteSendTimeStatus(false, 3));
  // A layer added later gets the remembered ids: the send still works and
  // carries the extension.
  ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(3)));
  ASSERT_EQ(0, channel->StartSend());
  transport_.Clear();
  const uint8_t payload[50] = {0x10};
  RtpVideoHeader header;
  memset(&header, 0, sizeof(header));
  header.codec = kRtpVideoVp8;
  header.codecHeader.VP8.InitRtpVideoHeaderVp8();
  header.simulcastIdx = 2;
  ASSERT_TRUE(channel->send_payload_router()->RoutePayload(
      kVideoFrameKey, 100, 0, 0, payload, sizeof(payload), nullptr, &header));
  const auto sent = transport_.rtp_packets();
  ASSERT_EQ(1u, sent.size());
  // X bit set, one-byte profile, element id 2 (3 bytes of offset).
  const std::vector<uint8_t>& p = sent[0].data;
  EXPECT_TRUE(p[0] & 0x10);
  EXPECT_EQ(0xBE, p[12]);
  EXPECT_EQ(0xDE, p[13]);
  EXPECT_EQ(0x22, p[16]);
  EXPECT_EQ(0, channel->SetReceiveAbsoluteSendTimeStatus(true, 3));
  EXPECT_EQ(0, channel->SetReceiveAbsoluteSendTimeStatus(false, 3));
}

TEST_F(ViEChannelTest, VoiceChannelNeedsTheSyncInterface) {
  auto channel = MakeChannel(false);
  EXPECT_EQ(-1, channel->SetVoiceChannel(5, nullptr));
  EXPECT_EQ(0, channel->SetVoiceChannel(-1, nullptr));
}

TEST_F(ViEChannelTest, TeardownLeavesProcessThreadAndPacketRouterEmpty) {
  {
    auto channel = MakeChannel(true);
    ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(3)));
    ASSERT_EQ(0, channel->SetSendCodec(Vp8Codec(2)));
    EXPECT_EQ(5u, process_.modules.size());
  }
  EXPECT_TRUE(process_.modules.empty());
  // A router that still held a deleted module would crash here.
  EXPECT_EQ(0u, packet_router_.TimeToSendPadding(100));
}

}  // namespace
}  // namespace webrtc
