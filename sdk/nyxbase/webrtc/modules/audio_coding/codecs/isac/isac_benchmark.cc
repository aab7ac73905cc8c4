// Encode plus decode of 10 s of speech-like audio at 16 kHz and 32 kbit/s:
// our iSAC (30 ms frames, fixed rate, capped at 32 kbit/s) against libopus doing the same work on
// the same audio at the same rate (20 ms frames, VoIP application, as a
// call would run it) in the same program.

#include <math.h>
#include <opus/opus.h>

#include <vector>

#include "benchmark/benchmark.h"
#include "webrtc/modules/audio_coding/codecs/isac/isac_codec.h"

namespace {

using webrtc::isac::IsacFloat;
using webrtc::isac::IsacInstance;

constexpr int kRate = 16000;
constexpr int kSeconds = 10;
constexpr int kBitRate = 32000;

const std::vector<int16_t>& Speech() {
  static const std::vector<int16_t> x = [] {
    std::vector<int16_t> s(kRate * kSeconds);
    double phase = 0;
    uint32_t seed = 12345;
    for (size_t n = 0; n < s.size(); ++n) {
      const double t = static_cast<double>(n) / kRate;
      const double f0 = 120 + 40 * sin(2 * M_PI * 0.7 * t);
      phase += 2 * M_PI * f0 / kRate;
      const double formant = 700 + 500 * sin(2 * M_PI * 0.3 * t);
      double v = 0;
      for (int h = 1; h * f0 < 7200 && h < 40; ++h) {
        const double d = (h * f0 - formant) / 600;
        v += exp(-d * d) * sin(h * phase) + 0.1 * sin(h * phase) / h;
      }
      seed = seed * 1103515245u + 12345u;
      v += 0.05 * ((seed >> 16) / 32768.0 - 1.0);
      s[n] = static_cast<int16_t>(4000 * (0.5 + 0.5 * sin(2 * M_PI * 3 * t)) * v);
    }
    return s;
  }();
  return x;
}

void BM_IsacEncodeDecode(benchmark::State& state) {
  const std::vector<int16_t>& speech = Speech();
  int64_t bytes = 0;
  for (auto _ : state) {
    IsacInstance* inst = nullptr;
    IsacFloat::Create(&inst);
    IsacFloat::EncoderInit(inst, 1);
    IsacFloat::Control(inst, kBitRate, 30);
    // Hold every packet to 32 kbit/s (120 bytes per 30 ms): the target
    // alone sets a quality, not a ceiling.
    IsacFloat::SetMaxRate(inst, kBitRate);
    IsacFloat::DecoderInit(inst);
    uint8_t packet[700];
    int16_t out[1920];
    for (size_t at = 0; at + 160 <= speech.size(); at += 160) {
      const int r = IsacFloat::Encode(inst, speech.data() + at, packet);
      if (r > 0) {
        int16_t type;
        bytes += r;
        benchmark::DoNotOptimize(IsacFloat::Decode(inst, packet, r, out, &type));
      }
    }
    IsacFloat::Free(inst);
  }
  state.counters["kbit/s"] =
      benchmark::Counter(bytes * 8.0 / 1000 / kSeconds / state.iterations());
}

void BM_OpusEncodeDecode(benchmark::State& state) {
  const std::vector<int16_t>& speech = Speech();
  int64_t bytes = 0;
  for (auto _ : state) {
    int error = 0;
    OpusEncoder* enc = opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, &error);
    OpusDecoder* dec = opus_decoder_create(kRate, 1, &error);
    opus_encoder_ctl(enc, OPUS_SET_BITRATE(kBitRate));
    unsigned char packet[1500];
    int16_t out[960];
    for (size_t at = 0; at + 320 <= speech.size(); at += 320) {
      const int r = opus_encode(enc, speech.data() + at, 320, packet, sizeof(packet));
      if (r > 0) {
        bytes += r;
        benchmark::DoNotOptimize(opus_decode(dec, packet, r, out, 960, 0));
      }
    }
    opus_encoder_destroy(enc);
    opus_decoder_destroy(dec);
  }
  state.counters["kbit/s"] =
      benchmark::Counter(bytes * 8.0 / 1000 / kSeconds / state.iterations());
}

BENCHMARK(BM_IsacEncodeDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpusEncodeDecode)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
