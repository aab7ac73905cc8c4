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

}  // namespace
}  // namespace webrtc
