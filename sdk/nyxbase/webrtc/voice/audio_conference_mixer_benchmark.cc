// One 10 ms conference-mixer cycle of 8 participants (3 active, each
// bringing 48 kHz stereo to the mixer's 32 kHz mono), against the same work
// by direct calls; and RemixAndResample against the resampler called
// directly.

#include <stdio.h>
#include <string.h>

#include <math.h>

#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "nyx_apm/audio_processor.h"
#include "webrtc/base/testing/benchmark_medians.h"
#include "webrtc/common_audio/resampler/include/push_resampler.h"
#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/audio_conference_mixer.h"
#include "webrtc/voice/utility.h"

namespace webrtc {
namespace {

constexpr int kParticipants = 8;
constexpr int kActive = 3;

// 10 ms of 48 kHz stereo speech-like tone.
void FillSource(AudioFrame* f, int seed) {
  // The right channel carries half of the left, so the two average to three quarters of it: a peak
  // of 6000 comes out as (6000 + 3000) >> 1 = 4500. The seed sets the pitch at about 76 Hz times
  // seed + 1, so seed 1 gives about 153 Hz.
  f->sample_rate_hz_ = 48000;
  f->num_channels_ = 2;
  f->samples_per_channel_ = 480;
  for (int i = 0; i < 480; ++i) {
    const int16_t v = static_cast<int16_t>(6000 * sin(0.01 * (seed + 1) * i));
    f->data_[2 * i] = v;
    f->data_[2 * i + 1] = static_cast<int16_t>(v / 2);
  }
}

// A voice channel's part of a cycle: its decoded 48 kHz stereo brought to
// the mixer's format with its own resampler.
class ChannelParticipant : public MixerParticipant {
 public:
  ChannelParticipant(int id, bool active) : id_(id), active_(active) { FillSource(&source_, id); }
  int32_t GetAudioFrame(int32_t, AudioFrame* frame) override {
    // The pooled frame arrives with the mixer's rate set, but its channel count may be left from
    // an earlier use, so it is set before the conversion reads it.
    frame->num_channels_ = 1;
    voe::RemixAndResample(source_, &resampler_, frame);
    frame->id_ = id_;
    frame->vad_activity_ = active_ ? AudioFrame::kVadActive : AudioFrame::kVadPassive;
    frame->speech_type_ = AudioFrame::kNormalSpeech;
    return 0;
  }
  // A need of 32000 from every participant puts the mixer at 32 kHz, the highest rate at which it
  // still runs its limiter.
  int32_t NeededSampleRate(int32_t) override { return 32000; }

 private:
  const int id_;
  const bool active_;
  AudioFrame source_;
  PushResampler<int16_t> resampler_;
};

class NullReceiver : public AudioMixerOutputReceiver {
 public:
  void NewMixedAudio(const int32_t, const AudioFrame& f, const AudioFrame**, const uint32_t) override {
    benchmark::DoNotOptimize(f.data_[0]);
  }
};

// In each cycle the first three passive participants are held as candidates, the next two go
// straight back to the pool, and the three active ones then push the candidates out.
void BM_MixerCycle(benchmark::State& state) {
  std::unique_ptr<AudioConferenceMixer> mixer(AudioConferenceMixer::Create(1));
  NullReceiver receiver;
  mixer->RegisterMixedStreamCallback(receiver);
  std::vector<std::unique_ptr<ChannelParticipant>> participants;
  for (int i = 0; i < kParticipants; ++i) {
    // The active ones last, so that passive ones are pulled and dropped.
    participants.emplace_back(new ChannelParticipant(i + 1, i >= kParticipants - kActive));
    mixer->SetMixabilityStatus(*participants.back(), true);
  }
  // Process mixes on every call, whatever its schedule says, so the loop runs cycles back to back
  // rather than one per 10 ms.
  for (auto _ : state)
    mixer->Process();
  state.SetItemsProcessed(state.iterations());
  // The mixer holds plain pointers to the participants and the receiver, so both are taken out
  // while they still exist.
  for (auto& p : participants)
    mixer->SetMixabilityStatus(*p, false);
  mixer->UnRegisterMixedStreamCallback();
}
BENCHMARK(BM_MixerCycle);

// The same work by hand: every participant down-mixed and resampled, the
// three active ones halved and added with saturation, one limiter call,
// the sum doubled back.
void BM_MixerCycleReference(benchmark::State& state) {
  nyx_apm::Settings settings;
  settings.gain_control = true;
  settings.gain_control_mode = 2;
  settings.target_level_dbfs = 7;
  settings.compression_gain_db = 0;
  settings.experimental_agc = false;
  std::unique_ptr<nyx_apm::AudioProcessor> limiter = nyx_apm::AudioProcessor::Create(settings);
  std::vector<AudioFrame> sources(kParticipants);
  std::vector<PushResampler<int16_t>> resamplers(kParticipants);
  // Resamplers are set up for mono before timing starts, since the down-mix comes first; the seeds
  // match those of the mixer's participants.
  for (int i = 0; i < kParticipants; ++i) {
    FillSource(&sources[i], i + 1);
    resamplers[i].InitializeIfNeeded(48000, 32000, 1);
  }
  int16_t mono[480];
  int16_t out[kParticipants][320];
  int16_t mix[320];
  for (auto _ : state) {
    // All eight are converted though only the last three are added, as the mixer also pulls a
    // frame from each before choosing.
    for (int p = 0; p < kParticipants; ++p) {
      for (int i = 0; i < 480; ++i)
        mono[i] = static_cast<int16_t>((sources[p].data_[2 * i] + sources[p].data_[2 * i + 1]) >> 1);
      resamplers[p].Resample(mono, 480, out[p], 320);
    }
    memset(mix, 0, sizeof(mix));
    for (int p = kParticipants - kActive; p < kParticipants; ++p) {
      for (int i = 0; i < 320; ++i) {
        // Three halved full-scale samples can still reach 3 * 16383 = 49149, past the 16-bit
        // range, so each addition is clamped.
        const int32_t s = mix[i] + (out[p][i] >> 1);
        mix[i] = static_cast<int16_t>(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
      }
    }
    limiter->ProcessCapture(mix, 32000, 1, 0);
    for (int i = 0; i < 320; ++i) {
      const int32_t s = 2 * mix[i];
      mix[i] = static_cast<int16_t>(s > 32767 ? 32767 : s < -32768 ? -32768 : s);
    }
    benchmark::DoNotOptimize(mix[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MixerCycleReference);

void BM_RemixAndResample(benchmark::State& state) {
  AudioFrame src, dst;
  FillSource(&src, 1);
  PushResampler<int16_t> resampler;
  dst.sample_rate_hz_ = 16000;
  dst.num_channels_ = 1;
  for (auto _ : state) {
    voe::RemixAndResample(src, &resampler, &dst);
    benchmark::DoNotOptimize(dst.data_[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemixAndResample);

void BM_RemixAndResampleReference(benchmark::State& state) {
  AudioFrame src;
  FillSource(&src, 1);
  PushResampler<int16_t> resampler;
  resampler.InitializeIfNeeded(48000, 16000, 1);
  int16_t mono[480];
  int16_t out[AudioFrame::kMaxDataSizeSamples];
  for (auto _ : state) {
    for (int i = 0; i < 480; ++i)
      mono[i] = static_cast<int16_t>((src.data_[2 * i] + src.data_[2 * i + 1]) >> 1);
    // The last argument is the room in the output, not the count expected: 160 samples are written
    // per block.
    resampler.Resample(mono, 480, out, AudioFrame::kMaxDataSizeSamples);
    benchmark::DoNotOptimize(out[0]);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemixAndResampleReference);

}  // namespace
}  // namespace webrtc

// Each pair is compared by items per second, one item being one loop pass, so 9000 cycles/s
// against 10000 prints 0.900. The exit code is 0 whatever the ratio.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  rtc::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto rate = [&reporter](const char* name) {
    // A benchmark left out by the command line's filter has no figures; its rate of 0 then
    // suppresses the comparison and the division by zero.
    const rtc::MedianReporter::Figures* f = reporter.Find(name);
    if (!f)
      return 0.0;
    auto it = f->counters.find("items_per_second");
    return it == f->counters.end() ? 0.0 : it->second;
  };
  const double mixer = rate("BM_MixerCycle");
  const double mixer_ref = rate("BM_MixerCycleReference");
  const double remix = rate("BM_RemixAndResample");
  const double remix_ref = rate("BM_RemixAndResampleReference");
  if (mixer > 0 && mixer_ref > 0)
    printf("Mixer cycle: %.0f cycles/s, %.3f of the direct calls\n", mixer, mixer / mixer_ref);
  if (remix > 0 && remix_ref > 0)
    printf("RemixAndResample: %.0f blocks/s, %.3f of the resampler called directly\n", remix,
           remix / remix_ref);
  return 0;
}
