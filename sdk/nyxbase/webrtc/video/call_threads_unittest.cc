// The call used from three threads at once, as the media engine does:
// packets delivered on the network thread while the worker thread creates
// and destroys streams and a third thread changes bitrate limits and reads
// statistics. Run under ThreadSanitizer to check the locking.

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "webrtc/modules/rtp_rtcp/testing/rtcp_packet_bytes.h"
#include "webrtc/modules/rtp_rtcp/testing/rtp_packet_builder.h"
#include "webrtc/modules/video_coding/testing/fake_video_decoder.h"
#include "webrtc/modules/video_coding/testing/fake_video_encoder.h"
#include "webrtc/video/call.h"

namespace webrtc {
namespace {

class NullTransport : public newapi::Transport {
 public:
  bool SendRtp(const uint8_t*, size_t) override { return true; }
  bool SendRtcp(const uint8_t*, size_t) override { return true; }
};

VideoReceiveStream::Config ReceiveConfig(VideoDecoder* decoder, uint32_t ssrc) {
  VideoReceiveStream::Config config;
  VideoReceiveStream::Decoder d;
  d.decoder = decoder;
  d.payload_type = 100;
  d.payload_name = "VP8";
  config.decoders.push_back(d);
  config.rtp.remote_ssrc = ssrc;
  config.rtp.local_ssrc = ssrc + 1;
  config.rtp.nack.rtp_history_ms = 1000;
  config.rtp.remb = true;
  return config;
}

// Threads of this process now named "ProcessThread".
int ProcessThreadCount() {
  DIR* dir = opendir("/proc/self/task");
  if (!dir)
    return -1;
  int count = 0;
  while (struct dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.')
      continue;
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name +
                       "/comm");
    std::string name;
    std::getline(comm, name);
    count += name == "ProcessThread";
  }
  closedir(dir);
  return count;
}

// That count once it is |expected|, or as it stands after 5 s: a new thread
// names itself a moment after it starts, and the kernel drops a joined one
// from the list a moment after the join.
int ProcessThreadCountOnceAt(int expected) {
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int count = ProcessThreadCount();
  while (count != expected && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
    count = ProcessThreadCount();
  }
  return count;
}

TEST(CallThreadsTest, DeliveryCreationAndBitrateChangesRace) {
  NullTransport transport;
  Call::Config config;
  config.send_transport = &transport;
  std::unique_ptr<Call> call(Call::Create(config));
  testing::FakeVideoDecoder decoder;
  testing::FakeVideoEncoder encoder(kVideoCodecVP8);

  VideoReceiveStream* fixed =
      call->CreateVideoReceiveStream(ReceiveConfig(&decoder, 0x100));
  fixed->Start();

  std::atomic<bool> done(false);
  std::thread network([&] {
    uint16_t seq = 0;
    testing::RtcpPacketBytes rr;
    rr.Rr(0x100).Block(0x101, 0, 0, 100, 0, 0, 0).Done();
    while (!done.load()) {
      for (uint32_t ssrc : {0x100u, 0x200u, 0x300u, 0x400u}) {
        std::vector<uint8_t> packet = testing::RtpPacketBuilder()
                                          .PayloadType(100)
                                          .Seq(seq)
                                          .Timestamp(seq * 3000u)
                                          .Ssrc(ssrc)
                                          .Payload(100, 0x11)
                                          .Build();
        call->Receiver()->DeliverPacket(DeliveryMediaType::kAny, packet.data(),
                                        packet.size());
      }
      call->Receiver()->DeliverPacket(DeliveryMediaType::kVideo,
                                      rr.data().data(), rr.data().size());
      ++seq;
    }
  });
  std::thread bitrates([&] {
    int i = 0;
    while (!done.load()) {
      Call::BitrateConfig limits;
      limits.min_bitrate_bps = 100000 + (i % 3) * 10000;
      limits.start_bitrate_bps = (i % 2) ? 300000 : 0;
      limits.max_bitrate_bps = 2000000;
      call->SetBitrateConfig(limits);
      call->SetBitrateConfig(0x500u, limits);
      call->SetPacerBitrate(300000, 0, 750000);
      call->GetStats();
      ++i;
    }
  });

  // The worker: streams come and go under the other two.
  for (int i = 0; i < 20; ++i) {
    VideoReceiveStream* video =
        call->CreateVideoReceiveStream(ReceiveConfig(&decoder, 0x200));
    video->Start();
    AudioReceiveStream::Config audio_config;
    audio_config.rtp.remote_ssrc = 0x300;
    AudioReceiveStream* audio = call->CreateAudioReceiveStream(audio_config);

    VideoSendStream::Config send_config;
    send_config.encoder_settings.payload_name = "VP8";
    send_config.encoder_settings.payload_type = 100;
    send_config.encoder_settings.encoder = &encoder;
    send_config.rtp.ssrcs = {0x500};
    VideoEncoderConfig encoder_config;
    VideoStream stream;
    stream.width = 320;
    stream.height = 180;
    stream.max_framerate = 30;
    stream.min_bitrate_bps = 30000;
    stream.target_bitrate_bps = 300000;
    stream.max_bitrate_bps = 500000;
    stream.max_qp = 56;
    encoder_config.streams.push_back(stream);
    VideoSendStream* send =
        call->CreateVideoSendStream(send_config, encoder_config);
    send->Start();
    call->SignalNetworkState(i % 2 ? kNetworkUp : kNetworkDown);

    call->DestroyVideoSendStream(send);
    call->DestroyAudioReceiveStream(audio);
    video->Stop();
    call->DestroyVideoReceiveStream(video);
  }
  call->SignalNetworkState(kNetworkUp);
  done.store(true);
  network.join();
  bitrates.join();

  fixed->Stop();
  call->DestroyVideoReceiveStream(fixed);
  EXPECT_EQ(-1, call->GetStats().rtt_ms);
}

// The calls of a process run their modules and pacers on one shared pair of
// process threads, whatever thread makes or ends them, and the pair ends
// with the last call.
TEST(CallThreadsTest, CallsShareProcessThreadsUntilTheLastEnds) {
  NullTransport transport;
  Call::Config config;
  config.send_transport = &transport;
  testing::FakeVideoDecoder decoder;
  ASSERT_EQ(0, ProcessThreadCountOnceAt(0));
  std::unique_ptr<Call> first(Call::Create(config));
  EXPECT_EQ(2, ProcessThreadCountOnceAt(2));

  // Calls with receive streams made and ended on four threads at once,
  // their modules registered on and taken off the shared threads meanwhile.
  std::vector<std::thread> makers;
  std::atomic<int> most(0);
  for (int t = 0; t < 4; ++t) {
    makers.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) {
        std::unique_ptr<Call> call(Call::Create(config));
        VideoReceiveStream* stream = call->CreateVideoReceiveStream(
            ReceiveConfig(&decoder, 0x100 + 0x10 * t));
        call->DestroyVideoReceiveStream(stream);
        int now = ProcessThreadCount();
        int seen = most.load();
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
      }
    });
  }
  for (std::thread& maker : makers)
    maker.join();
  EXPECT_EQ(2, most.load());

  std::unique_ptr<Call> second(Call::Create(config));
  EXPECT_EQ(2, ProcessThreadCountOnceAt(2));
  second.reset();
  EXPECT_EQ(2, ProcessThreadCount());
  first.reset();
  EXPECT_EQ(0, ProcessThreadCountOnceAt(0));
}

}  // namespace
}  // namespace webrtc
