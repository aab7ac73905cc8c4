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

const webrtc::NoiseSuppression::Level kNsLevels[4] = {
    webrtc::NoiseSuppression::kLow, webrtc::NoiseSuppression::kModerate,
    webrtc::NoiseSuppression::kHigh, webrtc::NoiseSuppression::kVeryHigh};

webrtc::GainControl::Mode AgcMode(int mode) {
  switch (mode) {
    case kAgcAdaptiveAnalog:
      return webrtc::GainControl::kAdaptiveAnalog;
    case kAgcFixedDigital:
      return webrtc::GainControl::kFixedDigital;
    default:
      return webrtc::GainControl::kAdaptiveDigital;
  }
}

class AudioProcessorImpl : public AudioProcessor {
 public:
  AudioProcessorImpl(webrtc::AudioProcessing* apm, const Settings& settings)
      : apm_(apm), settings_(settings) {}
  ~AudioProcessorImpl() override { delete apm_; }

  int EnableHighPassFilter(bool enable) override {
    return Result(apm_->high_pass_filter()->Enable(enable));
  }
  int EnableDriftCompensation(bool enable) override {
    return Result(apm_->echo_cancellation()->enable_drift_compensation(enable));
  }
  int SetNoiseSuppressionLevel(int level) override {
    if (level < kNsLow || level > kNsVeryHigh)
      return -1;
    return Result(apm_->noise_suppression()->set_level(kNsLevels[level]));
  }
  int SetAnalogLevelLimits(int minimum, int maximum) override {
    return Result(apm_->gain_control()->set_analog_level_limits(minimum, maximum));
  }
  int SetGainControlMode(int mode) override {
    if (mode < kAgcAdaptiveAnalog || mode > kAgcFixedDigital)
      return -1;
    if (apm_->gain_control()->set_mode(AgcMode(mode)) != 0)
      return -1;
    settings_.gain_control_mode = mode;
    return 0;
  }
  int EnableGainControl(bool enable) override {
    if (apm_->gain_control()->Enable(enable) != 0)
      return -1;
    settings_.gain_control = enable;
    return 0;
  }
  int GainControlMode() const override { return settings_.gain_control_mode; }
  bool GainControlEnabled() const override { return settings_.gain_control; }
  void SetStreamAnalogLevel(int level) override { analog_level_ = level; }
  int EnableVoiceDetection(bool enable) override {
    return Result(apm_->voice_detection()->Enable(enable));
  }
  int SetVoiceDetectionLikelihood(int likelihood) override {
    static const webrtc::VoiceDetection::Likelihood kLikelihoods[4] = {
        webrtc::VoiceDetection::kVeryLowLikelihood, webrtc::VoiceDetection::kLowLikelihood,
        webrtc::VoiceDetection::kModerateLikelihood, webrtc::VoiceDetection::kHighLikelihood};
    if (likelihood < 0 || likelihood > 3)
      return -1;
    return Result(apm_->voice_detection()->set_likelihood(kLikelihoods[likelihood]));
  }
  int LastVoiceActivity() const override {
    if (!capture_processed_ || !apm_->voice_detection()->is_enabled())
      return 2;
    return apm_->voice_detection()->stream_has_voice() ? 0 : 1;
  }
  bool StreamSaturated() const override {
    return capture_processed_ && apm_->gain_control()->is_enabled() &&
           apm_->gain_control()->stream_is_saturated();
  }
  int StreamAnalogLevel() const override {
    return AnalogAgcRunning() ? analog_level_ : -1;
  }

  int ProcessCapture(int16_t* samples,
                     int sample_rate_hz,
                     int channels,
                     int delay_ms) override {
    if (!samples || !FormatSupported(sample_rate_hz, channels))
      return -1;
    const size_t frames = static_cast<size_t>(sample_rate_hz / 100);
    capture_.Load(samples, frames, channels);
    apm_->set_stream_delay_ms(delay_ms);
    // The analog controller refuses a block without the microphone level.
    if (AnalogAgcRunning())
      apm_->gain_control()->set_stream_analog_level(analog_level_);
    const webrtc::StreamConfig config(sample_rate_hz, static_cast<size_t>(channels));
    const int r = apm_->ProcessStream(capture_.data(), config, config, capture_.data());
    if (r != 0)
      return r < 0 ? r : -r;
    capture_processed_ = true;
    if (AnalogAgcRunning())
      analog_level_ = apm_->gain_control()->stream_analog_level();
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
  static int Result(int library_result) { return library_result == 0 ? 0 : -1; }
  bool AnalogAgcRunning() const {
    return settings_.gain_control && settings_.gain_control_mode == kAgcAdaptiveAnalog;
  }

  webrtc::AudioProcessing* const apm_;
  Settings settings_;
  int analog_level_ = 0;
  // The library's answers describe the last processed block; none yet.
  bool capture_processed_ = false;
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
            apm->gain_control()->Enable(settings.gain_control) == 0 &&
            // Set even while off, so a later EnableGainControl runs the
            // mode the settings name rather than the library's default.
            apm->gain_control()->set_mode(AgcMode(settings.gain_control_mode)) == 0;
  if (ok && settings.gain_control) {
    ok = apm->gain_control()->set_target_level_dbfs(settings.target_level_dbfs) == 0 &&
         apm->gain_control()->set_compression_gain_db(settings.compression_gain_db) == 0 &&
         apm->gain_control()->enable_limiter(settings.limiter) == 0;
  }
  if (ok && settings.voice_detection)
    ok = apm->voice_detection()->Enable(true) == 0;
  if (ok && settings.noise_suppression) {
    int level = settings.noise_suppression_level;
    level = level < 0 ? 0 : level > 3 ? 3 : level;
    ok = apm->noise_suppression()->set_level(kNsLevels[level]) == 0 &&
         apm->noise_suppression()->Enable(true) == 0;
  }
  if (!ok) {
    delete apm;
    return nullptr;
  }
  return std::unique_ptr<AudioProcessor>(new AudioProcessorImpl(apm, settings));
}

}  // namespace nyx_apm
