// One channel's 10 ms of work against the coding module called directly:
//  - channel: Demultiplex, PrepareEncodeAndSend and EncodeAndSend on A (the
//    coding module encodes, the RTP/RTCP module packetises, A's transport
//    hands the datagram to B's ReceivedRTPPacket: header parsing, receive
//    statistics, RTP receiver, jitter buffer), then B's GetAudioFrame;
//  - reference: Add10MsData on one coding module, IncomingPacket of the same
//    payload with its header on another, and PlayoutData10Ms.
// PCMU at 8 kHz (where the channel's own work weighs most) and Opus at
// 48 kHz.
// On a loaded machine two benchmarks run one after the other see different
// loads, and their ratio swings by a third between runs. BM_Interleaved
// therefore runs both sides in turns in one loop, alternating which goes
// first, and takes each side's thread CPU time; its "ratio" counter
// (reference time / channel time) compares them under the same load. Without
// flags of its own the program runs 15 repetitions, randomly interleaved, and
// prints the median ratios.

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/base/logging.h"
#include "webrtc/base/testing/benchmark_medians.h"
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

// Channel A sending to channel B, 10 ms a step.
class ChannelPair {
 public:
  explicit ChannelPair(const CodecInst& codec)
      : codec_(codec),
        stepper_(&clocks_),
        stats_a_(1),
        stats_b_(1),
        a_(0, 1, Config(&clocks_)),
        b_(1, 1, Config(&clocks_)) {
    a_.SetEngineInformation(stats_a_, stepper_);
    b_.SetEngineInformation(stats_b_, stepper_);
    a_.Init();
    b_.Init();
    to_b_.to = &b_;
    a_.RegisterExternalTransport(to_b_);
    a_.SetSendCodec(codec);
    a_.StartSend();
    b_.StartReceiving();
    b_.StartPlayout();
  }
  ~ChannelPair() { a_.StopSend(); }

  void Step() {
    FillTone(&in_, codec_.plfreq, &phase_);
    a_.Demultiplex(in_);
    a_.PrepareEncodeAndSend(codec_.plfreq);
    a_.EncodeAndSend();
    out_.sample_rate_hz_ = codec_.plfreq;
    b_.GetAudioFrame(0, &out_);
    benchmark::DoNotOptimize(out_.data_[0]);
  }

 private:
  static voe::ChannelConfig Config(testing::SimulatedClockPair* clocks) {
    voe::ChannelConfig config;
    config.clock = clocks->clock();
    return config;
  }

  const CodecInst codec_;
  testing::SimulatedClockPair clocks_;
  testing::ManualProcessStepper stepper_;
  voe::Statistics stats_a_, stats_b_;
  voe::Channel a_, b_;
  DirectTransport to_b_;
  AudioFrame in_, out_;
  int64_t phase_ = 0;
};

// The same work through two coding modules called directly.
class CodingModulePair {
 public:
  explicit CodingModulePair(const CodecInst& codec)
      : codec_(codec),
        sender_(AudioCodingModule::Create(0, clocks_.clock())),
        receiver_(AudioCodingModule::Create(1, clocks_.clock())) {
    sender_->RegisterSendCodec(codec);
    receiver_->InitializeReceiver();
    receiver_->RegisterReceiveCodec(codec);
    transport_.receiver = receiver_.get();
    sender_->RegisterTransportCallback(&transport_);
  }
  ~CodingModulePair() { sender_->RegisterTransportCallback(nullptr); }

  void Step() {
    FillTone(&in_, codec_.plfreq, &phase_);
    in_.timestamp_ = timestamp_;
    timestamp_ += static_cast<uint32_t>(in_.samples_per_channel_);
    sender_->Add10MsData(in_);
    receiver_->PlayoutData10Ms(codec_.plfreq, &out_);
    benchmark::DoNotOptimize(out_.data_[0]);
  }

 private:
  const CodecInst codec_;
  testing::SimulatedClockPair clocks_;
  std::unique_ptr<AudioCodingModule> sender_;
  std::unique_ptr<AudioCodingModule> receiver_;
  HeaderedTransport transport_;
  AudioFrame in_, out_;
  int64_t phase_ = 0;
  uint32_t timestamp_ = 0;
};

void BM_Channel(benchmark::State& state, const CodecInst& codec) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  ChannelPair channel(codec);
  for (auto _ : state)
    channel.Step();
}

void BM_Reference(benchmark::State& state, const CodecInst& codec) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  CodingModulePair reference(codec);
  for (auto _ : state)
    reference.Step();
}

// CPU time of this thread: on a loaded machine the wall clock also counts
// the time other processes had the core.
int64_t ThreadCpuNs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Both sides per iteration, a few steps of each (so that reading the clock
// weighs nothing), the side that goes first alternating.
void BM_Interleaved(benchmark::State& state, const CodecInst& codec) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  const int kSteps = 8;
  ChannelPair channel(codec);
  CodingModulePair reference(codec);
  int64_t channel_ns = 0, reference_ns = 0;
  bool channel_first = true;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const bool run_channel = channel_first == (side == 0);
      const int64_t start = ThreadCpuNs();
      for (int i = 0; i < kSteps; ++i) {
        if (run_channel)
          channel.Step();
        else
          reference.Step();
      }
      (run_channel ? channel_ns : reference_ns) += ThreadCpuNs() - start;
    }
    channel_first = !channel_first;
  }
  const double steps = static_cast<double>(state.iterations()) * kSteps;
  if (steps > 0 && channel_ns > 0) {
    state.counters["channel_ns"] = channel_ns / steps;
    state.counters["reference_ns"] = reference_ns / steps;
    state.counters["ratio"] =
        static_cast<double>(reference_ns) / static_cast<double>(channel_ns);
  }
}

BENCHMARK_CAPTURE(BM_Channel, pcmu, kPcmu);
BENCHMARK_CAPTURE(BM_Reference, pcmu, kPcmu);
BENCHMARK_CAPTURE(BM_Channel, opus, kOpus);
BENCHMARK_CAPTURE(BM_Reference, opus, kOpus);
BENCHMARK_CAPTURE(BM_Interleaved, pcmu, kPcmu);
BENCHMARK_CAPTURE(BM_Interleaved, opus, kOpus);

}  // namespace
}  // namespace webrtc

int main(int argc, char** argv) {
  // Flags given on the command line come after these and win.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=15";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, &interleaving[0]);
  args.insert(args.begin() + 1, &repetitions[0]);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* codec : {"pcmu", "opus"}) {
    const rtc::MedianReporter::Figures* f =
        reporter.Find(std::string("BM_Interleaved/") + codec);
    if (!f || !f->counters.count("ratio"))
      continue;
    printf(
        "%s: the channel runs at %.3f of two coding modules (median of the "
        "interleaved runs; %.0f ns against %.0f ns of CPU a 10 ms step)\n",
        codec, f->counters.at("ratio"), f->counters.at("channel_ns"),
        f->counters.at("reference_ns"));
  }
  return 0;
}
