#include "nyx_apm/audio_processor.h"

#include <vector>

#include <dlfcn.h>

#include <webrtc/modules/audio_processing/include/audio_processing.h>

// The library tells its options apart by the address of a static inside an
// inline template of its header. Compiled here with hidden visibility, that
// static would be a copy of our own, and the library would never see the
// options we set; so the key is the library's own static, looked up by name.
template <>
void* webrtc::Config::identifier<webrtc::ExperimentalAgc>() {
  static void* const library_key =
      dlsym(RTLD_DEFAULT, "_ZZN6webrtc6Config10identifierINS_15ExperimentalAgcEEEPvvE14id_placeholder");
  static char own_key;
  return library_key ? library_key : &own_key;
}

namespace nyx_apm {

namespace {

bool FormatSupported(int sample_rate_hz, int channels) {
  return (sample_rate_hz == 8000 || sample_rate_hz == 16000 ||
          sample_rate_hz == 32000 || sample_rate_hz == 48000) &&
         (channels == 1 || channels == 2);
}

// Interleaved 16-bit samples to planar floats in [-1, 1) and back.
class PlanarBuffer {
 public:
  void Load(const int16_t* samples, size_t frames, int channels) {
    planes_.assign(channels, std::vector<float>(frames));
    pointers_.clear();
    for (int c = 0; c < channels; ++c) {
      for (size_t i = 0; i < frames; ++i)
        planes_[c][i] = samples[i * channels + c] / 32768.0f;
      pointers_.push_back(planes_[c].data());
    }
  }
  void Store(int16_t* samples, size_t frames, int channels) const {
    for (int c = 0; c < channels; ++c) {
      for (size_t i = 0; i < frames; ++i) {
        float v = planes_[c][i] * 32768.0f;
        v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
        samples[i * channels + c] = static_cast<int16_t>(v + (v >= 0 ? 0.5f : -0.5f));
      }
    }
  }
  float* const* data() { return pointers_.data(); }

 private:
  std::vector<std::vector<float>> planes_;
  std::vector<float*> pointers_;
};

class AudioProcessorImpl : public AudioProcessor {
 public:
  explicit AudioProcessorImpl(webrtc::AudioProcessing* apm) : apm_(apm) {}
  ~AudioProcessorImpl() override { delete apm_; }

  int ProcessCapture(int16_t* samples,
                     int sample_rate_hz,
                     int channels,
                     int delay_ms) override {
    if (!samples || !FormatSupported(sample_rate_hz, channels))
      return -1;
    const size_t frames = static_cast<size_t>(sample_rate_hz / 100);
    capture_.Load(samples, frames, channels);
    apm_->set_stream_delay_ms(delay_ms);
    const webrtc::StreamConfig config(sample_rate_hz, static_cast<size_t>(channels));
    const int r = apm_->ProcessStream(capture_.data(), config, config, capture_.data());
    if (r != 0)
      return r < 0 ? r : -r;
    capture_.Store(samples, frames, channels);
    return 0;
  }

  int AnalyzeRender(const int16_t* samples, int sample_rate_hz, int channels) override {
    if (!samples || !FormatSupported(sample_rate_hz, channels))
      return -1;
    const size_t frames = static_cast<size_t>(sample_rate_hz / 100);
    render_.Load(samples, frames, channels);
    const webrtc::StreamConfig config(sample_rate_hz, static_cast<size_t>(channels));
    const int r = apm_->ProcessReverseStream(render_.data(), config, config, render_.data());
    return r == 0 ? 0 : (r < 0 ? r : -r);
  }

 private:
  webrtc::AudioProcessing* const apm_;
  PlanarBuffer capture_;
  PlanarBuffer render_;
};

}  // namespace

AudioProcessor::~AudioProcessor() = default;

std::unique_ptr<AudioProcessor> AudioProcessor::Create(const Settings& settings) {
  webrtc::Config config;
  config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(settings.experimental_agc));
  webrtc::AudioProcessing* apm = webrtc::AudioProcessing::Create(config);
  if (!apm)
    return nullptr;
  bool ok = apm->echo_cancellation()->Enable(settings.echo_cancellation) == 0 &&
            apm->high_pass_filter()->Enable(settings.high_pass_filter) == 0 &&
            apm->gain_control()->Enable(settings.gain_control) == 0;
  if (ok && settings.gain_control) {
    const webrtc::GainControl::Mode mode = settings.gain_control_mode == 2
                                               ? webrtc::GainControl::kFixedDigital
                                               : webrtc::GainControl::kAdaptiveDigital;
    ok = apm->gain_control()->set_mode(mode) == 0 &&
         apm->gain_control()->set_target_level_dbfs(settings.target_level_dbfs) == 0 &&
         apm->gain_control()->set_compression_gain_db(settings.compression_gain_db) == 0 &&
         apm->gain_control()->enable_limiter(settings.limiter) == 0;
  }
  if (ok && settings.noise_suppression) {
    static const webrtc::NoiseSuppression::Level kLevels[4] = {
        webrtc::NoiseSuppression::kLow, webrtc::NoiseSuppression::kModerate,
        webrtc::NoiseSuppression::kHigh, webrtc::NoiseSuppression::kVeryHigh};
    int level = settings.noise_suppression_level;
    level = level < 0 ? 0 : level > 3 ? 3 : level;
    ok = apm->noise_suppression()->set_level(kLevels[level]) == 0 &&
         apm->noise_suppression()->Enable(true) == 0;
  }
  if (!ok) {
    delete apm;
    return nullptr;
  }
  return std::unique_ptr<AudioProcessor>(new AudioProcessorImpl(apm));
}

}  // namespace nyx_apm
