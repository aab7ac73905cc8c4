// Lip sync with the real voice engine: engine A sends a tone to engine B
// over the in-memory link while a video channel sends to a receiving video
// channel whose packets, RTCP included, arrive 200 ms later than they
// would. The receiving video channel is put into B's voice channel's sync
// group; B's minimum playout delay must grow in steps of at most 80 ms until
// both streams play within 30 ms of each other.

#include <math.h>
#include <stdlib.h>

#include <deque>
#include <memory>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/common_video/testing/frame_generator.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/video_coding/main/source/generic_encoder.h"
#include "webrtc/voice/include/voe_video_sync.h"
#include "webrtc/voice/testing/engine_loopback.h"
#include "webrtc/video_engine/simulcast_payload_router.h"
#include "webrtc/video_engine/vie_channel.h"

namespace webrtc {
namespace {

const int64_t kVideoExtraDelayMs = 200;

// The video network: every datagram waits its delay on the simulated clock.
class DelayedLink : public Transport {
 public:
  DelayedLink(Clock* clock, int64_t delay_ms) : clock_(clock), delay_ms_(delay_ms) {}
  int SendPacket(int, const void* data, size_t len) override {
    Queue(data, len, false);
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void* data, size_t len) override {
    Queue(data, len, true);
    return static_cast<int>(len);
  }
  void DeliverDue(ViEChannel* to) {
    while (!queue_.empty() && queue_.front().due_ms <= clock_->TimeInMilliseconds()) {
      Item item = std::move(queue_.front());
      queue_.pop_front();
      if (item.rtcp)
        to->ReceivedRTCPPacket(item.data.data(), item.data.size());
      else
        to->ReceivedRTPPacket(item.data.data(), item.data.size(), -1);
    }
  }

 private:
  struct Item {
    int64_t due_ms;
    bool rtcp;
    std::vector<uint8_t> data;
  };
  void Queue(const void* data, size_t len, bool rtcp) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    queue_.push_back(Item{clock_->TimeInMilliseconds() + delay_ms_, rtcp,
                          std::vector<uint8_t>(bytes, bytes + len)});
  }
  Clock* const clock_;
  const int64_t delay_ms_;
  std::deque<Item> queue_;
};

class RouterSink : public VCMEncodedPayloadSink {
 public:
  explicit RouterSink(SimulcastPayloadRouter* router) : router_(router) {}
  int32_t SendData(uint8_t payload_type, const EncodedImage& image,
                   const RTPFragmentationHeader& fragmentation,
                   const RtpVideoHeader* header) override {
    return router_->RoutePayload(
               ToPacketFrameType(image._frameType), payload_type,
               image._timeStamp, image.capture_time_ms_, image._buffer,
               image._length,
               fragmentation.fragmentationVectorSize ? &fragmentation : nullptr,
               header)
               ? 0
               : -1;
  }

 private:
  SimulcastPayloadRouter* const router_;
};

// The engine's interface, with every minimum playout delay asked of it
// kept.
class RecordingVideoSync : public VoEVideoSync {
 public:
  RecordingVideoSync(VoEVideoSync* real, Clock* clock)
      : real_(real), clock_(clock) {}
  int Release() override { return 0; }
  int GetPlayoutBufferSize(int& ms) override {
    return real_->GetPlayoutBufferSize(ms);
  }
  int SetMinimumPlayoutDelay(int channel, int delay_ms) override {
    delays.push_back(delay_ms);
    times_ms.push_back(clock_->TimeInMilliseconds());
    return real_->SetMinimumPlayoutDelay(channel, delay_ms);
  }
  int SetInitialPlayoutDelay(int channel, int delay_ms) override {
    return real_->SetInitialPlayoutDelay(channel, delay_ms);
  }
  int GetDelayEstimate(int channel, int* jitter_ms, int* playout_ms) override {
    const int r = real_->GetDelayEstimate(channel, jitter_ms, playout_ms);
    if (r == 0)
      last_audio_delay_ms = *jitter_ms + *playout_ms;
    return r;
  }
  int GetLeastRequiredDelayMs(int channel) const override {
    return real_->GetLeastRequiredDelayMs(channel);
  }
  int SetInitTimestamp(int channel, uint32_t ts) override {
    return real_->SetInitTimestamp(channel, ts);
  }
  int SetInitSequenceNumber(int channel, int16_t seq) override {
    return real_->SetInitSequenceNumber(channel, seq);
  }
  int GetPlayoutTimestamp(int channel, uint32_t& ts) override {
    return real_->GetPlayoutTimestamp(channel, ts);
  }
  int GetRtpRtcp(int channel, ModuleRtpRtcpImpl** rtp_rtcp,
                 RtpReceiver** receiver) override {
    return real_->GetRtpRtcp(channel, rtp_rtcp, receiver);
  }

  std::vector<int> delays;
  std::vector<int64_t> times_ms;
  int last_audio_delay_ms = 0;

 private:
  VoEVideoSync* const real_;
  Clock* const clock_;
};

TEST(ViESyncVoiceIntegrationTest, AudioWaitsForLateVideoInCappedSteps) {
  testing::ModuleLoopback::LinkConfig link;
  link.delay_ms = 20;
  testing::EngineLoopback loop(link, link);
  ASSERT_TRUE(loop.ok());
  ASSERT_TRUE(loop.StartCall(0));
  VoEVideoSync* engine_sync = VoEVideoSync::GetInterface(loop.b().engine);
  ASSERT_NE(nullptr, engine_sync);
  Clock* clock = loop.clocks().clock();
  RecordingVideoSync voe_sync(engine_sync, clock);
  testing::ManualProcessStepper video_process(&loop.clocks());
  PacedPacketRouter packet_router;
  DelayedLink forward(clock, link.delay_ms + kVideoExtraDelayMs);
  DelayedLink backward(clock, link.delay_ms);
  ViEChannel sender(1, 0, 1, &forward, &video_process, nullptr, nullptr,
                    nullptr, nullptr, nullptr, &packet_router, true, true, clock);
  ViEChannel receiver(2, 0, 1, &backward, &video_process, nullptr, nullptr,
                      nullptr, nullptr, nullptr, &packet_router, false, true,
                      clock);
  ASSERT_EQ(0, sender.Init());
  ASSERT_EQ(0, receiver.Init());
  VideoCodecSettings codec;
  ASSERT_EQ(0, VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &codec));
  codec.width = 160;
  codec.height = 120;
  codec.startBitrate = codec.maxBitrate = 200;
  codec.minBitrate = 50;
  codec.numberOfSimulcastStreams = 0;
  ASSERT_EQ(0, sender.SetSendCodec(codec));
  ASSERT_EQ(0, sender.SetSSRC(0x5000, kViEStreamTypeNormal, 0));
  ASSERT_EQ(0, sender.StartSend());
  ASSERT_EQ(0, receiver.SetSSRC(0x6000, kViEStreamTypeNormal, 0));
  ASSERT_EQ(0, receiver.SetReceiveCodec(codec));
  receiver.vie_receiver()->StartReceive();
  sender.vie_receiver()->StartReceive();
  ASSERT_EQ(0, receiver.SetVoiceChannel(loop.b().channel, &voe_sync));

  VideoCodingModule* encoder = VideoCodingModule::Create(clock, nullptr, nullptr);
  RouterSink sink(sender.send_payload_router().get());
  ASSERT_EQ(0, encoder->SetSendCodec(&codec, 1, 1200));
  encoder->SetPayloadSink(&sink);
  encoder->EnableFrameDropper(false);
  test::FrameGenerator generator(codec.width, codec.height);

  // A 440 Hz tone from A.
  std::vector<int16_t> pcm(160);
  double phase = 0;
  const int kTicks = 4000;  // 40 s
  const int64_t start_ms = clock->TimeInMilliseconds();
  for (int t = 0; t < kTicks; ++t) {
    for (int16_t& s : pcm) {
      s = static_cast<int16_t>(8000 * sin(phase));
      phase += 2 * M_PI * 440 / 16000;
    }
    ASSERT_TRUE(loop.Tick(pcm));
    if (t % 3 == 0) {
      VideoFrame frame = generator.NextFrame();
      frame.set_render_time_ms(clock->TimeInMilliseconds());
      encoder->AddFrame(frame);
    }
    forward.DeliverDue(&receiver);
    backward.DeliverDue(&sender);
    video_process.RunPass();
    while (receiver.vcm()->Decode(0) == VCM_OK) {
    }
  }
  VideoCodingModule::Destroy(encoder);
  receiver.SetVoiceChannel(-1, nullptr);
  engine_sync->Release();

  printf("audio minimum playout delays set (s: ms):");
  for (size_t k = 0; k < voe_sync.delays.size(); ++k)
    printf(" %lld: %d", static_cast<long long>((voe_sync.times_ms[k] - start_ms) / 1000),
           voe_sync.delays[k]);
  printf("; last audio delay %d ms, video delay %d ms\n",
         voe_sync.last_audio_delay_ms, receiver.vcm()->Delay());

  ASSERT_GE(voe_sync.delays.size(), 3u);
  int previous = 0;
  for (int d : voe_sync.delays) {
    EXPECT_LE(abs(d - previous), 80);
    previous = d;
  }
  // Audio took on about the video's extra delay, and the last seconds moved
  // nothing more: the filter sees less than 30 ms.
  EXPECT_LT(voe_sync.times_ms.back(), clock->TimeInMilliseconds() - 5000);
  EXPECT_GE(voe_sync.delays.back(), kVideoExtraDelayMs - 60);
  EXPECT_LE(voe_sync.delays.back(), kVideoExtraDelayMs + 60);
}

}  // namespace
}  // namespace webrtc
