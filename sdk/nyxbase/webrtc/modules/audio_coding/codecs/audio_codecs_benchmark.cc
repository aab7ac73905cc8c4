// Opus through our encoder and decoder against libopus called directly on
// the same 10 s of speech-like audio; G.711 and G.722 as multiples of real
// time ("realtime" counter: seconds of audio coded per second).

#include <math.h>
#include <opus/opus.h>

#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/modules/audio_coding/codecs/g711/g711_interface.h"
#include "webrtc/modules/audio_coding/codecs/g722/g722_interface.h"
#include "webrtc/modules/audio_coding/codecs/opus/audio_encoder_opus.h"
#include "webrtc/modules/audio_coding/neteq/audio_decoder_impl.h"

namespace {

const int kRate = 48000;
const int kSeconds = 10;

// Builds a repeatable test signal: a gliding tone with harmonics, swelling and fading, plus a
// little noise. The fixed seed gives the same samples on each run, so timings can be compared.
std::vector<int16_t> SpeechLike(int rate, int seconds) {
  std::vector<int16_t> out(static_cast<size_t>(rate) * seconds);
  double phase = 0;
  unsigned seed = 1;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // The pitch swings between 100 and 180 Hz, 0.7 times a second.
    const double pitch = 140 + 40 * sin(2 * M_PI * 0.7 * t);
    // The phase is summed step by step because the pitch changes; computing it as pitch times t
    // would make the tone jump in frequency.
    phase += 2 * M_PI * pitch / rate;
    const double envelope = 0.5 + 0.5 * sin(2 * M_PI * 3 * t);
    double v = 0;
    // Eight harmonics weighted 1/h sum to at most about 2.72, so the peak is near 6000 * 2.72 +
    // 100 = 16420, well inside 16 bits.
    for (int h = 1; h <= 8; ++h)
      v += sin(h * phase) / h;
    seed = seed * 1103515245u + 12345u;
    // The remainder 0 to 200 is moved to -100 to 100. The cast to int comes before the
    // subtraction, which would otherwise wrap in unsigned arithmetic.
    const double noise = static_cast<int>((seed >> 16) % 201) - 100;
    out[i] = static_cast<int16_t>(6000 * envelope * v + noise);
  }
  return out;
}

// Built on first use and then shared, so the Opus benchmarks work on identical input. They call it
// ahead of their timed loops, which keeps the synthesis out of the results.
const std::vector<int16_t>& Speech48k() {
  static const std::vector<int16_t> speech = SpeechLike(kRate, kSeconds);
  return speech;
}

// An iteration codes ten seconds of audio, so 50 iterations in 2 s of measured time show as 10 *
// 50 / 2 = 250. It must run after the loop, when the iteration count is final.
void SetRealtime(benchmark::State& state) {
  state.counters["realtime"] = benchmark::Counter(
      static_cast<double>(kSeconds) * state.iterations(), benchmark::Counter::kIsRate);
}

// Encoding through AudioEncoderOpus: 10 ms blocks into 20 ms packets.
void BM_OpusEncodeWrapper(benchmark::State& state) {
  const std::vector<int16_t>& pcm = Speech48k();
  std::vector<uint8_t> out(4000);
  for (auto _ : state) {
    // A new encoder per iteration gives each pass the same starting state. Its construction is
    // timed, as is opus_encoder_create in the libopus variant.
    webrtc::AudioEncoderOpus enc{webrtc::AudioEncoderOpus::Config()};
    size_t bytes = 0;
    for (size_t at = 0; at + 480 <= pcm.size(); at += 480)
      bytes += enc.Encode(0, &pcm[at], 480, out.size(), out.data()).encoded_bytes;
    benchmark::DoNotOptimize(bytes);
  }
  SetRealtime(state);
}
BENCHMARK(BM_OpusEncodeWrapper)->Unit(benchmark::kMillisecond);

// The same work with libopus alone: same application, rate and settings.
void BM_OpusEncodeLibopus(benchmark::State& state) {
  const std::vector<int16_t>& pcm = Speech48k();
  std::vector<uint8_t> out(4000);
  for (auto _ : state) {
    int error = 0;
    OpusEncoder* enc = opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, &error);
    opus_encoder_ctl(enc, OPUS_SET_BITRATE(64000));
    opus_encoder_ctl(enc, OPUS_SET_INBAND_FEC(0));
    opus_encoder_ctl(enc, OPUS_SET_MAX_BANDWIDTH(OPUS_BANDWIDTH_FULLBAND));
    opus_encoder_ctl(enc, OPUS_SET_COMPLEXITY(9));
    opus_encoder_ctl(enc, OPUS_SET_SIGNAL(OPUS_AUTO));
    opus_encoder_ctl(enc, OPUS_SET_DTX(0));
    size_t bytes = 0;
    // 960 samples are one 20 ms packet, so the 480000 samples make 500 calls here against 1000
    // calls of 480 in the wrapper variant.
    for (size_t at = 0; at + 960 <= pcm.size(); at += 960)
      bytes += opus_encode(enc, &pcm[at], 960, out.data(), 360);
    opus_encoder_destroy(enc);
    benchmark::DoNotOptimize(bytes);
  }
  SetRealtime(state);
}
BENCHMARK(BM_OpusEncodeLibopus)->Unit(benchmark::kMillisecond);

std::vector<std::vector<uint8_t>> OpusPackets() {
  const std::vector<int16_t>& pcm = Speech48k();
  webrtc::AudioEncoderOpus enc{webrtc::AudioEncoderOpus::Config()};
  std::vector<std::vector<uint8_t>> packets;
  std::vector<uint8_t> out(4000);
  for (size_t at = 0; at + 480 <= pcm.size(); at += 480) {
    const size_t n = enc.Encode(0, &pcm[at], 480, out.size(), out.data()).encoded_bytes;
    // A call that only stores a block returns zero bytes and adds no packet.
    if (n)
      packets.emplace_back(out.begin(), out.begin() + n);
  }
  return packets;
}

// Both decode benchmarks read this one list, so they decode the same bytes, and the encoding is
// done before their loops start.
const std::vector<std::vector<uint8_t>>& Packets() {
  static const std::vector<std::vector<uint8_t>> packets = OpusPackets();
  return packets;
}

void BM_OpusDecodeWrapper(benchmark::State& state) {
  const auto& packets = Packets();
  // 5760 samples are 120 ms at 48 kHz, the longest duration an Opus packet can have.
  std::vector<int16_t> out(5760);
  for (auto _ : state) {
    webrtc::AudioDecoderOpus dec(1);
    dec.Init();
    int samples = 0;
    webrtc::AudioDecoder::SpeechType type;
    // Decode takes its capacity in bytes, hence out.size() * 2 = 11520, whereas opus_decode in the
    // other variant takes 5760 samples per channel.
    for (const auto& p : packets)
      samples += dec.Decode(p.data(), p.size(), kRate, out.size() * 2, out.data(), &type);
    benchmark::DoNotOptimize(samples);
  }
  SetRealtime(state);
}
BENCHMARK(BM_OpusDecodeWrapper)->Unit(benchmark::kMillisecond);

void BM_OpusDecodeLibopus(benchmark::State& state) {
  const auto& packets = Packets();
  std::vector<int16_t> out(5760);
  for (auto _ : state) {
    int error = 0;
    OpusDecoder* dec = opus_decoder_create(kRate, 1, &error);
    int samples = 0;
    for (const auto& p : packets)
      samples += opus_decode(dec, p.data(), static_cast<opus_int32>(p.size()), out.data(), 5760, 0);
    opus_decoder_destroy(dec);
    benchmark::DoNotOptimize(samples);
  }
  SetRealtime(state);
}
BENCHMARK(BM_OpusDecodeLibopus)->Unit(benchmark::kMillisecond);

// G.711 keeps no state between blocks, so there is nothing to create per iteration. A sample
// becomes one byte, which lets the same offset serve input, coded and decoded data; 160 samples
// are 20 ms at 8 kHz.
void BM_G711EncodeDecode(benchmark::State& state) {
  static const std::vector<int16_t> pcm = SpeechLike(8000, kSeconds);
  std::vector<uint8_t> coded(pcm.size());
  std::vector<int16_t> decoded(pcm.size());
  for (auto _ : state) {
    int16_t type;
    for (size_t at = 0; at + 160 <= pcm.size(); at += 160) {
      WebRtcG711_EncodeU(&pcm[at], 160, &coded[at]);
      WebRtcG711_DecodeU(&coded[at], 160, &decoded[at], &type);
    }
    benchmark::DoNotOptimize(decoded.data());
  }
  SetRealtime(state);
}
BENCHMARK(BM_G711EncodeDecode)->Unit(benchmark::kMicrosecond);

void BM_G722EncodeDecode(benchmark::State& state) {
  static const std::vector<int16_t> pcm = SpeechLike(16000, kSeconds);
  // G.722 packs two samples into a byte, so 320 samples give 160 bytes and the block at sample 640
  // is stored at byte 320.
  std::vector<uint8_t> coded(pcm.size() / 2);
  std::vector<int16_t> decoded(pcm.size());
  for (auto _ : state) {
    G722EncInst* enc;
    G722DecInst* dec;
    // The codec adapts as it runs, so both states are created and initialised anew in each
    // iteration and freed at its end.
    WebRtcG722_CreateEncoder(&enc);
    WebRtcG722_EncoderInit(enc);
    WebRtcG722_CreateDecoder(&dec);
    WebRtcG722_DecoderInit(dec);
    int16_t type;
    for (size_t at = 0; at + 320 <= pcm.size(); at += 320) {
      WebRtcG722_Encode(enc, &pcm[at], 320, &coded[at / 2]);
      WebRtcG722_Decode(dec, &coded[at / 2], 160, &decoded[at], &type);
    }
    WebRtcG722_FreeEncoder(enc);
    WebRtcG722_FreeDecoder(dec);
    // Makes the decoded buffer count as used, so that the compiler cannot drop the work.
    benchmark::DoNotOptimize(decoded.data());
  }
  SetRealtime(state);
}
BENCHMARK(BM_G722EncodeDecode)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs the benchmarks registered by the BENCHMARK lines above.
BENCHMARK_MAIN();
