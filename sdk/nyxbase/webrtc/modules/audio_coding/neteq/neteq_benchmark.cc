// GetAudio per 10 ms in steady state with 20 ms Opus packets at 48 kHz,
// next to libopus decoding the same packets alone in the same run (per
// 10 ms: one decode every second block).

#include <math.h>
#include <opus/opus.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/base/logging.h"
#include "webrtc/modules/audio_coding/neteq/neteq.h"

namespace webrtc {
namespace {

// The tone generator, the encoder and both benchmarks use this one rate, so the two results
// compare like with like.
const int kRate = 48000;
const int kFrame = 960;  // 20 ms

// Voiced bursts of a 140 Hz harmonic tone, 300 ms on and 200 ms off.
std::vector<int16_t> SpeechLike(size_t length) {
  // The harmonics weigh 1/h, and for h = 1 to 8 those weights add up to about 2.72. So 4000 * v
  // stays below 10,900 in size and the cast to int16_t cannot overflow.
  std::vector<int16_t> pcm(length);
  for (size_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const bool on = fmod(t, 0.5) < 0.3;
    double v = 0;
    for (int h = 1; h <= 8; ++h)
      v += sin(2 * M_PI * 140 * h * t) / h;
    pcm[i] = static_cast<int16_t>(on ? 4000 * v : 0);
  }
  return pcm;
}

// Cuts five seconds of the test signal into whole 20 ms frames: 240,000 samples / 960 give 250
// packets.
std::vector<std::vector<uint8_t>> EncodedStream() {
  int error = 0;
  OpusEncoder* enc = opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, &error);
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(32000));
  const std::vector<int16_t> pcm = SpeechLike(kRate * 5);
  std::vector<std::vector<uint8_t>> packets;
  for (size_t at = 0; at + kFrame <= pcm.size(); at += kFrame) {
    std::vector<uint8_t> packet(1500);
    const int bytes = opus_encode(enc, &pcm[at], kFrame, packet.data(), 1500);
    // opus_encode gives a negative code on failure, which becomes an empty packet here, so the
    // list still has one entry per frame.
    packet.resize(bytes > 0 ? bytes : 0);
    packets.push_back(packet);
  }
  opus_encoder_destroy(enc);
  return packets;
}

void BM_NetEqGetAudioOpus(benchmark::State& state) {
  rtc::LogMessage::LogToDebug(rtc::LS_NONE);
  const std::vector<std::vector<uint8_t>> packets = EncodedStream();
  NetEqConfig config;
  config.sample_rate_hz = kRate;
  std::unique_ptr<NetEq> neteq(NetEq::Create(config));
  neteq->RegisterPayloadType(kDecoderOpus, 111);
  RTPHeader header;
  header.payloadType = 111;
  header.ssrc = 1;
  std::vector<int16_t> out(2 * 2880);
  size_t next = 0;
  long block = 0;
  // Two steps make 20 ms of playout, so a packet goes in on even blocks. Sequence number and
  // timestamp run on when the packet list wraps, so the repeats look like one long stream. The 500
  // warm-up steps insert 250 packets, exactly one pass.
  auto step = [&]() {
    if (block % 2 == 0) {
      const std::vector<uint8_t>& p = packets[next++ % packets.size()];
      neteq->InsertPacket(header, p.data(), p.size(), 0);
      ++header.sequenceNumber;
      header.timestamp += kFrame;
    }
    int spc, ch;
    neteq->GetAudio(out.size(), out.data(), &spc, &ch, nullptr);
    ++block;
  };
  // Into steady state: the start-up stretching is over.
  for (int i = 0; i < 500; ++i)
    step();
  for (auto _ : state) {
    step();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel("per 10 ms block");
}
BENCHMARK(BM_NetEqGetAudioOpus);

void BM_LibopusDecodeAlone(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>> packets = EncodedStream();
  int error = 0;
  OpusDecoder* dec = opus_decoder_create(kRate, 1, &error);
  std::vector<int16_t> out(5760);
  size_t next = 0;
  long block = 0;
  for (auto _ : state) {
    // Odd iterations decode nothing, so the mean per iteration is half a packet decode, the same
    // 10 ms unit as in BM_NetEqGetAudioOpus.
    if (block % 2 == 0) {
      const std::vector<uint8_t>& p = packets[next++ % packets.size()];
      benchmark::DoNotOptimize(opus_decode(
          dec, p.data(), static_cast<opus_int32>(p.size()), out.data(), 5760, 0));
    }
    ++block;
  }
  opus_decoder_destroy(dec);
  state.SetLabel("per 10 ms block");
}
BENCHMARK(BM_LibopusDecodeAlone);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
