// Cost of the jitter buffer's signal operations per 10 ms at 48 kHz, next
// to libopus decoding one 10 ms frame in the same run: the first expand of
// a loss period (with its analysis), a following expand, and an
// accelerate of 30 ms of voiced audio.

#include <math.h>
#include <opus/opus.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "webrtc/modules/audio_coding/neteq/accelerator.h"
#include "webrtc/modules/audio_coding/neteq/background_noise_model.h"
#include "webrtc/modules/audio_coding/neteq/channel_vectors.h"
#include "webrtc/modules/audio_coding/neteq/decoded_signal_vad.h"
#include "webrtc/modules/audio_coding/neteq/expander.h"
#include "webrtc/modules/audio_coding/neteq/playout_buffer.h"
#include "webrtc/modules/audio_coding/neteq/random_noise_table.h"

namespace webrtc {
namespace {

const int kRate = 48000;
const size_t kBlock = 480;

// Voiced, speech-like audio: a 140 Hz pulse-rich tone with a slow vibrato,
// formant-like weighting of its harmonics, and a little noise.
std::vector<int16_t> VoicedSignal(size_t length) {
  std::vector<int16_t> out(length);
  uint32_t seed = 12345;
  double phase = 0;
  for (size_t i = 0; i < length; ++i) {
    const double f0 = 140 + 10 * sin(2 * M_PI * 3.0 * i / kRate);
    phase += 2 * M_PI * f0 / kRate;
    double v = 0;
    for (int h = 1; h <= 12; ++h)
      v += sin(h * phase) / (1.0 + fabs(h * f0 - 700) / 300.0);
    seed = seed * 1664525u + 1013904223u;
    v += ((seed >> 16) / 65536.0 - 0.5) * 0.05;
    out[i] = static_cast<int16_t>(4000 * v);
  }
  return out;
}

// Expand until at least one block is produced, as the playout cycle does.
size_t ExpandOneBlock(Expander* expander, ChannelVectors* chunk) {
  size_t produced = 0;
  while (produced < kBlock) {
    chunk->Clear();
    expander->Process(chunk);
    if (chunk->Size() == 0)
      break;
    produced += chunk->Size();
  }
  return produced;
}

struct ExpandFixture {
  ExpandFixture() : buffer(1, PlayoutBuffer::LengthForRate(kRate)), noise(1) {
    const std::vector<int16_t> voiced = VoicedSignal(buffer.Size());
    for (size_t i = 0; i < buffer.Size(); ++i)
      buffer[0][i] = voiced[i];
    history = voiced;
    random.Reset();
    DecodedSignalVad vad;
    noise.Update(buffer, vad);
    expander.reset(new Expander(&noise, &buffer, &random, kRate, 1));
  }
  void RestoreTail() {
    // The overlap-add writes into the last samples; put them back.
    const size_t n = 64;
    for (size_t i = buffer.Size() - n; i < buffer.Size(); ++i)
      buffer[0][i] = history[i];
  }
  PlayoutBuffer buffer;
  BackgroundNoiseModel noise;
  RandomNoiseTable random;
  std::unique_ptr<Expander> expander;
  std::vector<int16_t> history;
};

void BM_OpusDecode10ms(benchmark::State& state) {
  int error = 0;
  OpusEncoder* enc = opus_encoder_create(kRate, 1, OPUS_APPLICATION_VOIP, &error);
  opus_encoder_ctl(enc, OPUS_SET_BITRATE(32000));
  const std::vector<int16_t> pcm = VoicedSignal(kRate);
  std::vector<std::vector<uint8_t>> packets;
  for (size_t at = 0; at + kBlock <= pcm.size(); at += kBlock) {
    std::vector<uint8_t> packet(1500);
    const int bytes = opus_encode(enc, &pcm[at], kBlock, packet.data(), 1500);
    packet.resize(bytes > 0 ? bytes : 0);
    packets.push_back(packet);
  }
  opus_encoder_destroy(enc);
  OpusDecoder* dec = opus_decoder_create(kRate, 1, &error);
  std::vector<int16_t> out(5760);
  size_t k = 0;
  for (auto _ : state) {
    const std::vector<uint8_t>& p = packets[k++ % packets.size()];
    benchmark::DoNotOptimize(
        opus_decode(dec, p.data(), static_cast<opus_int32>(p.size()), out.data(), 5760, 0));
  }
  opus_decoder_destroy(dec);
}
BENCHMARK(BM_OpusDecode10ms);

void BM_FirstExpand10ms(benchmark::State& state) {
  ExpandFixture f;
  ChannelVectors chunk(1);
  for (auto _ : state) {
    f.expander->Reset();
    benchmark::DoNotOptimize(ExpandOneBlock(f.expander.get(), &chunk));
    state.PauseTiming();
    f.RestoreTail();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstExpand10ms);

void BM_FollowingExpand10ms(benchmark::State& state) {
  ExpandFixture f;
  ChannelVectors chunk(1);
  ExpandOneBlock(f.expander.get(), &chunk);
  size_t blocks = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ExpandOneBlock(f.expander.get(), &chunk));
    // Stay inside one loss period of realistic length: a new period every
    // second of concealment, with its analysis outside the timing.
    if (++blocks % 100 == 0) {
      state.PauseTiming();
      f.expander->Reset();
      ExpandOneBlock(f.expander.get(), &chunk);
      state.ResumeTiming();
    }
  }
}
BENCHMARK(BM_FollowingExpand10ms);

void BM_Accelerate30ms(benchmark::State& state) {
  BackgroundNoiseModel noise(1);
  Accelerator accelerator(kRate, 1, noise);
  const std::vector<int16_t> voiced = VoicedSignal(kRate);
  const size_t input_length = 3 * kBlock;
  ChannelVectors out(1);
  size_t at = 0;
  size_t removed = 0;
  for (auto _ : state) {
    out.Clear();
    benchmark::DoNotOptimize(
        accelerator.Process(&voiced[at], input_length, false, &out, &removed));
    at = (at + kBlock) % (voiced.size() - input_length);
  }
}
BENCHMARK(BM_Accelerate30ms);

}  // namespace
}  // namespace webrtc

BENCHMARK_MAIN();
