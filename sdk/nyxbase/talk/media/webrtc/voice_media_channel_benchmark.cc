// Received RTP routed through a voice media channel (SSRC lookup, ringback
// check, hand-over) against the same packets handed to the voice engine's
// network interface directly, on the same real engine in the same run.

#include <stdio.h>
#include <string.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "talk/media/webrtc/testing/voice_media_loopback.h"
#include "webrtc/base/testing/benchmark_medians.h"

namespace cricket {
namespace {

const uint32_t kSsrc = 0x2222;
const size_t kPayload = 80;  // about 32 kbit/s Opus in 20 ms

// One Opus-typed RTP packet; sequence and timestamp advance per call.
class PacketMaker {
 public:
  PacketMaker() : bytes_(12 + kPayload, 0x5a) {
    bytes_[0] = 0x80;
    bytes_[1] = 111;
    bytes_[8] = kSsrc >> 24;
    bytes_[9] = (kSsrc >> 16) & 0xff;
    bytes_[10] = (kSsrc >> 8) & 0xff;
    bytes_[11] = kSsrc & 0xff;
  }
  const std::vector<uint8_t>& Next() {
    ++seq_;
    ts_ += 960;
    bytes_[2] = seq_ >> 8;
    bytes_[3] = seq_ & 0xff;
    bytes_[4] = ts_ >> 24;
    bytes_[5] = (ts_ >> 16) & 0xff;
    bytes_[6] = (ts_ >> 8) & 0xff;
    bytes_[7] = ts_ & 0xff;
    return bytes_;
  }

 private:
  std::vector<uint8_t> bytes_;
  uint16_t seq_ = 0;
  uint32_t ts_ = 0;
};

struct Setup {
  Setup() {
    ok = loop.ok() &&
         loop.b().channel->SetRecvCodecs({AudioCodec(111, "opus", 48000, 0, 2, 0)}) &&
         loop.b().channel->AddRecvStream(StreamParams::CreateLegacy(kSsrc)) &&
         loop.b().channel->SetPlayout(true);
  }
  testing::VoiceMediaLoopback loop;
  bool ok = false;
};

void BM_ThroughVoiceMediaChannel(benchmark::State& state) {
  Setup setup;
  if (!setup.ok) {
    state.SkipWithError("setup failed");
    return;
  }
  WebRtcVoiceMediaChannel* channel = setup.loop.b().channel.get();
  PacketMaker maker;
  for (auto _ : state) {
    const std::vector<uint8_t>& p = maker.Next();
    rtc::Buffer buffer(p.data(), p.size());
    channel->OnPacketReceived(&buffer, rtc::PacketTime());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ThroughVoiceMediaChannel)->UseRealTime();

void BM_DirectToVoiceEngine(benchmark::State& state) {
  Setup setup;
  if (!setup.ok) {
    state.SkipWithError("setup failed");
    return;
  }
  const int voe_channel = setup.loop.b().channel->GetReceiveChannelNum(kSsrc);
  webrtc::VoENetwork* network = setup.loop.b().voe->network();
  PacketMaker maker;
  for (auto _ : state) {
    const std::vector<uint8_t>& p = maker.Next();
    // The same copy into a buffer the session layer hands the channel.
    rtc::Buffer buffer(p.data(), p.size());
    network->ReceivedRTPPacket(voe_channel, buffer.data(), buffer.size(),
                               rtc::PacketTime());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectToVoiceEngine)->UseRealTime();

}  // namespace
}  // namespace cricket

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const rtc::MedianReporter::Figures* ours =
      reporter.Find("BM_ThroughVoiceMediaChannel");
  const rtc::MedianReporter::Figures* reference =
      reporter.Find("BM_DirectToVoiceEngine");
  if (ours && reference && ours->real_time > 0) {
    printf("ratio channel/direct in packets per second "
           "(1.0 = as fast as the voice engine alone): %.3f\n",
           reference->real_time / ours->real_time);
  }
  return 0;
}
