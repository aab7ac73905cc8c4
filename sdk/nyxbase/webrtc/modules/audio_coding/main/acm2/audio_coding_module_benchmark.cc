// The module's two 10 ms paths against the libraries they wrap, in the same
// run:
//  - Add10MsData with Opus at 48 kHz through the module, against libopus
//    encoding the same audio with the same settings alone;
//  - PlayoutData10Ms against the jitter buffer's GetAudio alone, configured
//    as the module configures it and each fed the same 20 ms packets (Opus
//    at 48 kHz, and G.711 at 8 kHz, where the module's own work weighs
//    most).
// On a shared machine run the pairs interleaved, so that load changes do
// not fall on one side: --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true.

#include <math.h>
#include <opus/opus.h>
#include <string.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/main/acm2/audio_coding_module.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"
#include "webrtc/system_wrappers/include/clock.h"

namespace webrtc {
namespace {

constexpr int kRate = 48000;

// Voiced bursts of a 140 Hz harmonic tone, 300 ms on and 200 ms off.
std::vector<int16_t> SpeechLike(int rate, size_t length) {
  std::vector<int16_t> pcm(length);
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / rate;
    const bool on = fmod(t, 0.5) < 0.3;
    double v = 0;
    for (int h = 1; h <= 8; ++h)
      v += sin(2 * M_PI * 140 * h * t) / h;
    pcm[i] = static_cast<int16_t>(on ? 4000 * v : 0);
  }
  return pcm;
}

class NullTransport : public AudioPacketizationCallback {
 public:
  int32_t SendData(FrameType, uint8_t, uint32_t, const uint8_t*, size_t bytes,
                   const RTPFragmentationHeader*) override {
    sent += bytes;
    return 0;
  }
  size_t sent = 0;
};

class CollectingTransport : public AudioPacketizationCallback {
 public:
  int32_t SendData(FrameType frame_type, uint8_t, uint32_t,
                   const uint8_t* data, size_t bytes,
                   const RTPFragmentationHeader*) override {
    if (frame_type != kEmptyFrame && bytes > 0)
      packets.emplace_back(data, data + bytes);
    return 0;
  }
  std::vector<std::vector<uint8_t>> packets;
};

const CodecInst kOpus = {111, "opus", kRate, 960, 1, 32000};
const CodecInst kPcmu = {0, "PCMU", 8000, 160, 1, 64000};

void BM_Add10MsDataOpus(benchmark::State& state) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  SimulatedClock clock(0);
  std::unique_ptr<AudioCodingModule> acm(AudioCodingModule::Create(0, &clock));
  NullTransport transport;
  acm->RegisterTransportCallback(&transport);
  acm->RegisterSendCodec(kOpus);
  const std::vector<int16_t> pcm = SpeechLike(kRate, kRate * 5);
  AudioFrame frame;
  frame.sample_rate_hz_ = kRate;
  frame.num_channels_ = 1;
  frame.samples_per_channel_ = kRate / 100;
  size_t at = 0;
  uint32_t ts = 0;
  for (auto _ : state) {
    memcpy(frame.data_, &pcm[at], 480 * sizeof(int16_t));
    frame.timestamp_ = ts;
    benchmark::DoNotOptimize(acm->Add10MsData(frame));
    ts += 480;
    at = (at + 480) % pcm.size();
  }
  state.counters["bytes"] = static_cast<double>(transport.sent);
}
BENCHMARK(BM_Add10MsDataOpus);

// The same encoding with libopus alone: per 10 ms the block is buffered,
// every second one encodes 20 ms (what the module's encoder does).
void BM_LibOpusEncode(benchmark::State& state) {
  int error = 0;
  OpusEncoder* enc = opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, &error);
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(32000));
  opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(9));
  const std::vector<int16_t> pcm = SpeechLike(kRate, kRate * 5);
  std::vector<int16_t> buffer(960);
  std::vector<uint8_t> out(1500);
  size_t at = 0;
  long block = 0;
  size_t sent = 0;
  for (auto _ : state) {
    memcpy(&buffer[(block % 2) * 480], &pcm[at], 480 * sizeof(int16_t));
    if (block % 2 == 1) {
      const int bytes = opus_encode(enc, buffer.data(), 960, out.data(), 1500);
      benchmark::DoNotOptimize(bytes);
      sent += bytes > 0 ? bytes : 0;
    }
    ++block;
    at = (at + 480) % pcm.size();
  }
  state.counters["bytes"] = static_cast<double>(sent);
  opus_encoder_destroy(enc);
}
BENCHMARK(BM_LibOpusEncode);

// 20 ms packets of |codec| made by the module itself.
std::vector<std::vector<uint8_t>> EncodedPackets(const CodecInst& codec) {
  SimulatedClock clock(0);
  std::unique_ptr<AudioCodingModule> acm(AudioCodingModule::Create(0, &clock));
  CollectingTransport transport;
  acm->RegisterTransportCallback(&transport);
  acm->RegisterSendCodec(codec);
  const int rate = codec.plfreq;
  const std::vector<int16_t> pcm = SpeechLike(rate, rate * 5);
  AudioFrame frame;
  frame.sample_rate_hz_ = rate;
  frame.num_channels_ = 1;
  frame.samples_per_channel_ = rate / 100;
  for (size_t at = 0; at + rate / 100 <= pcm.size(); at += rate / 100) {
    memcpy(frame.data_, &pcm[at], rate / 100 * sizeof(int16_t));
    frame.timestamp_ = static_cast<uint32_t>(at);
    acm->Add10MsData(frame);
  }
  return transport.packets;
}

// One step of the playout benchmarks: a packet every second block, then
// 10 ms of audio.
template <typename Insert, typename Pull>
void PlayoutLoop(benchmark::State& state, const CodecInst& codec, Insert insert,
                 Pull pull) {
  const std::vector<std::vector<uint8_t>> packets = EncodedPackets(codec);
  const uint32_t step = static_cast<uint32_t>(codec.plfreq / 50);
  RTPHeader header;
  header.payloadType = static_cast<uint8_t>(codec.pltype);
  header.ssrc = 1;
  size_t next = 0;
  long block = 0;
  auto one = [&]() {
    if (block % 2 == 0) {
      const std::vector<uint8_t>& p = packets[next++ % packets.size()];
      insert(header, p);
      ++header.sequenceNumber;
      header.timestamp += step;
    }
    pull();
    ++block;
  };
  for (int i = 0; i < 500; ++i)
    one();
  for (auto _ : state)
    one();
}

void PlayoutData10Ms(benchmark::State& state, const CodecInst& codec) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  SimulatedClock clock(0);
  AudioCodingModule::Config config;
  config.clock = &clock;
  config.neteq_config.sample_rate_hz = codec.plfreq;
  std::unique_ptr<AudioCodingModule> acm(AudioCodingModule::Create(config));
  acm->RegisterReceiveCodec(codec);
  WebRtcRTPHeader rtp;
  memset(&rtp.type, 0, sizeof(rtp.type));
  rtp.frameType = kAudioFrameSpeech;
  AudioFrame frame;
  PlayoutLoop(
      state, codec,
      [&](const RTPHeader& header, const std::vector<uint8_t>& p) {
        rtp.header = header;
        acm->IncomingPacket(p.data(), p.size(), rtp);
      },
      [&]() {
        benchmark::DoNotOptimize(acm->PlayoutData10Ms(-1, &frame));
        clock.AdvanceTimeMilliseconds(10);
      });
}

void NetEqGetAudio(benchmark::State& state, const CodecInst& codec,
                   NetEqDecoder decoder) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  NetEqConfig config;
  config.sample_rate_hz = codec.plfreq;
  std::unique_ptr<NetEq> neteq(NetEq::Create(config));
  // The module switches the post-decode VAD on; without it the background
  // noise model is refitted on every block, speech or not, and the jitter
  // buffer alone does more work than the module around it.
  neteq->EnableVad();
  neteq->RegisterPayloadType(decoder, static_cast<uint8_t>(codec.pltype));
  std::vector<int16_t> out(AudioFrame::kMaxDataSizeSamples);
  uint32_t receive_ts = 0;
  PlayoutLoop(
      state, codec,
      [&](const RTPHeader& header, const std::vector<uint8_t>& p) {
        neteq->InsertPacket(header, p.data(), p.size(), receive_ts);
      },
      [&]() {
        int spc, ch;
        NetEqOutputType type;
        benchmark::DoNotOptimize(
            neteq->GetAudio(out.size(), out.data(), &spc, &ch, &type));
        receive_ts += static_cast<uint32_t>(codec.plfreq / 100);
      });
}

void BM_PlayoutData10MsOpus(benchmark::State& state) {
  PlayoutData10Ms(state, kOpus);
}
void BM_NetEqGetAudioOpus(benchmark::State& state) {
  NetEqGetAudio(state, kOpus, kDecoderOpus);
}
void BM_PlayoutData10MsPcmu(benchmark::State& state) {
  PlayoutData10Ms(state, kPcmu);
}
void BM_NetEqGetAudioPcmu(benchmark::State& state) {
  NetEqGetAudio(state, kPcmu, kDecoderPCMu);
}
BENCHMARK(BM_PlayoutData10MsOpus);
BENCHMARK(BM_NetEqGetAudioOpus);
BENCHMARK(BM_PlayoutData10MsPcmu);
BENCHMARK(BM_NetEqGetAudioPcmu);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
