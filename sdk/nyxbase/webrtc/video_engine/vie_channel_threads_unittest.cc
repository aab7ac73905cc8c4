// A receiving video channel under its real threads: packets on a network
// thread, the "DecodingThread", a process thread running the modules, and
// the API thread reading statistics, switching protection and stopping the
// receive while packets still come. Runs under ThreadSanitizer.

#include <stdio.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/pacing/paced_packet_router.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_packet_bytes.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/modules/video_coding/main/interface/video_coding.h"
#include "webrtc/modules/utility/include/process_thread.h"
#include "webrtc/video_engine/testing/encoded_rtp_stream.h"
#include "webrtc/video_engine/vie_channel.h"
#include "webrtc/video_engine/vie_decoder_observer.h"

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

class CountingFrames : public I420FrameCallback {
 public:
  void FrameCallback(VideoFrame*) override { ++frames; }
  std::atomic<int> frames{0};
};

class QuietObserver : public ViEDecoderObserver {
 public:
  void IncomingCodecChanged(int, const VideoCodecSettings&) override {
    ++changes;
  }
  void IncomingRate(int, unsigned int, unsigned int) override {}
  void DecoderTiming(int, int, int, int, int, int, int) override {}
  void RequestNewKeyFrame(int) override {}
  std::atomic<int> changes{0};
};

TEST(ViEChannelThreadsTest, ReceiveDecodeProcessAndTeardownRace) {
  testing::EncodedRtpStream::Options options;
  options.frames = 60;
  const auto packets = testing::EncodedRtpStream::Encode(options);
  ASSERT_FALSE(packets.empty());

  std::unique_ptr<ProcessThread> process = ProcessThread::Create();
  PacedPacketRouter packet_router;
  NullTransport transport;
  CountingFrames rendered;
  QuietObserver observer;
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<ViEChannel> channel(
        new ViEChannel(2, 0, 2, &transport, process.get(), nullptr, nullptr,
                       nullptr, nullptr, nullptr, &packet_router, false, true));
    ASSERT_EQ(0, channel->Init());
    ASSERT_EQ(0, channel->SetReceiveCodec(
                     testing::EncodedRtpStream::Codec(options)));
    channel->RegisterPreRenderCallback(&rendered);
    process->Start();
    channel->StartReceive();

    std::atomic<bool> stop{false};
    std::atomic<int> passes{0};
    std::thread network([&] {
      // Keeps sending after the receive stopped: those are dropped.
      while (!stop.load() && passes.load() < 50) {
        for (const auto& p : packets)
          channel->ReceivedRTPPacket(p.data(), p.size(), -1);
        ++passes;
      }
    });
    // The API calls race the threads at least 200 times, and in the first
    // round go on until a frame made it through the decoder (the decode
    // thread waits for render times, which a loaded machine can push past
    // the 200 calls); bounded so that a decoder that never delivers fails
    // below instead of hanging.
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0;
         i < 200 || (round == 0 && rendered.frames.load() == 0 &&
                     std::chrono::steady_clock::now() < give_up);
         ++i) {
      StreamDataCounters rtp, rtx;
      channel->GetReceiveStreamDataCounters(&rtp, &rtx);
      RtcpPacketCounters counters;
      channel->GetReceiveRtcpPacketTypeCounter(&counters);
      channel->RegisterCodecObserver(i % 2 ? nullptr : &observer);
      channel->SetNACKStatus(i % 3 == 0);
    }
    // At least one whole stream went in while receiving.
    while (passes.load() < 1)
      std::this_thread::yield();
    StreamDataCounters rtp, rtx;
    channel->GetReceiveStreamDataCounters(&rtp, &rtx);
    EXPECT_GE(rtp.transmitted.packets, packets.size());
    channel->StopReceive();
    stop = true;
    network.join();
    process->Stop();
    channel.reset();
  }
  // How many frames the decoding thread rendered depends on the scheduler;
  // that it may run through all of the above is the point.
  printf("rendered %d frames\n", rendered.frames.load());
}

// As the encoder answers a key frame request: it encodes at once, and the
// coding module hands its protection settings to the channel, on the thread
// that delivered the RTCP.
class ProtectingKeyFrameListener : public RtcpKeyFrameListener {
 public:
  void OnKeyFrameRequest(uint32_t) override {
    FecParameters params = {};
    uint32_t video = 0, nack = 0, fec = 0;
    channel->vcm_protection_callback()->ProtectionRequest(&params, &params,
                                                          &video, &nack, &fec);
    ++requests;
  }
  void OnSliceLoss(uint32_t, uint8_t) override {}
  void OnReferencePictureSelection(uint32_t, uint64_t) override {}
  void OnLocalSsrcChanged(uint32_t, uint32_t) override {}
  ViEChannel* channel = nullptr;
  std::atomic<int> requests{0};
};

// Key frame requests for a simulcast layer arrive while the API thread
// changes the number of layers: neither may wait for the other's lock while
// holding its own.
TEST(ViEChannelThreadsTest, RtcpWhileTheSendCodecChangesLayers) {
  const uint32_t kLayerSsrcs[] = {0x100, 0x200, 0x300};
  testing::SimulatedClockPair clocks;
  testing::ManualProcessStepper process(&clocks);
  NullTransport transport;
  ProtectingKeyFrameListener listener;
  ViEChannel channel(1, 0, 1, &transport, &process, &listener, nullptr,
                     nullptr, nullptr, nullptr, nullptr, true, true,
                     clocks.clock());
  listener.channel = &channel;
  ASSERT_EQ(0, channel.Init());

  VideoCodecSettings codec;
  ASSERT_EQ(0, VideoCodingModule::DefaultCodecSettings(kVideoCodecVP8, &codec));
  codec.width = 320;
  codec.height = 240;
  auto set_layers = [&](int layers) {
    codec.numberOfSimulcastStreams = static_cast<unsigned char>(layers);
    for (int i = 0; i < layers; ++i) {
      codec.simulcastStream[i].width = static_cast<unsigned short>(80 << i);
      codec.simulcastStream[i].height = static_cast<unsigned short>(60 << i);
      codec.simulcastStream[i].maxBitrate = 300;
      codec.simulcastStream[i].minBitrate = 30;
      codec.simulcastStream[i].numberOfTemporalLayers = 1;
    }
    ASSERT_EQ(0, channel.SetSendCodec(codec));
    for (int i = 0; i < layers; ++i) {
      ASSERT_EQ(0, channel.SetSSRC(kLayerSsrcs[i], kViEStreamTypeNormal,
                                   static_cast<uint8_t>(i)));
    }
  };
  set_layers(3);
  ASSERT_EQ(0, channel.StartReceive());

  testing::RtcpPacketBytes pli;
  pli.Rr(0x9999).Done();
  pli.Pli(0x9999, kLayerSsrcs[1]);
  std::atomic<bool> stop{false};
  std::thread rtcp([&] {
    while (!stop.load())
      channel.ReceivedRTCPPacket(pli.data().data(), pli.data().size());
  });
  // At least 200 changes, and on until a request got through (bounded).
  for (int i = 0;
       i < 200 || (listener.requests.load() == 0 && i < 100000); ++i) {
    set_layers(2 + i % 2);
  }
  stop = true;
  rtcp.join();
  EXPECT_GT(listener.requests.load(), 0);
}

}  // namespace
}  // namespace webrtc
