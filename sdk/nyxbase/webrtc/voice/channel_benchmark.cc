// One channel's 10 ms of work against the coding module called directly:
//  - channel: Demultiplex, PrepareEncodeAndSend and EncodeAndSend on A (the
//    coding module encodes, the RTP/RTCP module packetises, A's transport
//    hands the datagram to B's ReceivedRTPPacket: header parsing, receive
//    statistics, RTP receiver, jitter buffer), then B's GetAudioFrame;
//  - reference: Add10MsData on one coding module, IncomingPacket of the same
//    payload with its header on another, and PlayoutData10Ms.
// PCMU at 8 kHz (where the channel's own work weighs most) and Opus at
// 48 kHz. Run with --benchmark_repetitions=5 (on a shared machine add
// --benchmark_enable_random_interleaving=true).

#include <math.h>
#include <string.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"
#include "webrtc/modules/utility/testing/manual_process_stepper.h"
#include "webrtc/modules/utility/testing/simulated_clock_pair.h"
#include "webrtc/voice/channel.h"
#include "webrtc/voice/statistics.h"

namespace webrtc {
namespace {

const CodecInst kPcmu = {0, "PCMU", 8000, 160, 1, 64000};
const CodecInst kOpus = {111, "opus", 48000, 960, 2, 64000};

void FillTone(AudioFrame* frame, int rate, int64_t* phase) {
  frame->Reset();
  frame->sample_rate_hz_ = rate;
  frame->num_channels_ = 1;
  frame->samples_per_channel_ = rate / 100;
  for (int i = 0; i < rate / 100; ++i, ++*phase)
    frame->data_[i] = static_cast<int16_t>(6000 * sin(2 * M_PI * 440.0 * *phase / rate));
}

// Hands every datagram straight to the receiving channel.
class DirectTransport : public Transport {
 public:
  int SendPacket(int, const void* data, size_t len) override {
    to->ReceivedRTPPacket(static_cast<const uint8_t*>(data), len);
    return static_cast<int>(len);
  }
  int SendRTCPPacket(int, const void*, size_t len) override {
    return static_cast<int>(len);
  }
  voe::Channel* to = nullptr;
};

void BM_Channel(benchmark::State& state, const CodecInst& codec) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  testing::SimulatedClockPair clocks;
  testing::ManualProcessStepper stepper(&clocks);
  voe::Statistics stats_a(1), stats_b(1);
  voe::ChannelConfig config;
  config.clock = clocks.clock();
  voe::Channel a(0, 1, config), b(1, 1, config);
  a.SetEngineInformation(stats_a, stepper);
  b.SetEngineInformation(stats_b, stepper);
  a.Init();
  b.Init();
  DirectTransport to_b;
  to_b.to = &b;
  a.RegisterExternalTransport(to_b);
  a.SetSendCodec(codec);
  a.StartSend();
  b.StartReceiving();
  b.StartPlayout();
  AudioFrame in, out;
  int64_t phase = 0;
  for (auto _ : state) {
    FillTone(&in, codec.plfreq, &phase);
    a.Demultiplex(in);
    a.PrepareEncodeAndSend(codec.plfreq);
    a.EncodeAndSend();
    out.sample_rate_hz_ = codec.plfreq;
    b.GetAudioFrame(0, &out);
    benchmark::DoNotOptimize(out.data_[0]);
  }
  a.StopSend();
}

// Keeps each payload with the RTP header a channel would have sent.
class HeaderedTransport : public AudioPacketizationCallback {
 public:
  int32_t SendData(FrameType, uint8_t payload_type, uint32_t timestamp,
                   const uint8_t* data, size_t bytes,
                   const RTPFragmentationHeader*) override {
    WebRtcRTPHeader header = WebRtcRTPHeader();
    header.header.payloadType = payload_type;
    header.header.timestamp = timestamp;
    header.header.sequenceNumber = sequence_number_++;
    header.header.ssrc = 0x11111111;
    header.frameType = kAudioFrameSpeech;
    header.type.Audio.channel = 1;
    receiver->IncomingPacket(data, bytes, header);
    return 0;
  }
  AudioCodingModule* receiver = nullptr;

 private:
  uint16_t sequence_number_ = 0;
};

void BM_Reference(benchmark::State& state, const CodecInst& codec) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  testing::SimulatedClockPair clocks;
  std::unique_ptr<AudioCodingModule> sender(AudioCodingModule::Create(0, clocks.clock()));
  std::unique_ptr<AudioCodingModule> receiver(
      AudioCodingModule::Create(1, clocks.clock()));
  sender->RegisterSendCodec(codec);
  receiver->InitializeReceiver();
  receiver->RegisterReceiveCodec(codec);
  HeaderedTransport transport;
  transport.receiver = receiver.get();
  sender->RegisterTransportCallback(&transport);
  AudioFrame in, out;
  int64_t phase = 0;
  uint32_t timestamp = 0;
  for (auto _ : state) {
    FillTone(&in, codec.plfreq, &phase);
    in.timestamp_ = timestamp;
    timestamp += static_cast<uint32_t>(in.samples_per_channel_);
    sender->Add10MsData(in);
    receiver->PlayoutData10Ms(codec.plfreq, &out);
    benchmark::DoNotOptimize(out.data_[0]);
  }
  sender->RegisterTransportCallback(nullptr);
}

BENCHMARK_CAPTURE(BM_Channel, pcmu, kPcmu);
BENCHMARK_CAPTURE(BM_Reference, pcmu, kPcmu);
BENCHMARK_CAPTURE(BM_Channel, opus, kOpus);
BENCHMARK_CAPTURE(BM_Reference, opus, kOpus);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
