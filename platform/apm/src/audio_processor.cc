/*
 * Puts WebRTC's audio processing behind the plain interface of the header. Create configures a
 * library instance and hands it to an implementation object, which owns it from then on. Captured
 * blocks are turned into planar floats, processed in place and written back over the caller's
 * samples, while far-end blocks take the same road in without being written back. Controls go
 * straight to the library, but the gain-control values are also kept here, in atomics, because the
 * capture path reads the switch and the mode while another thread may be changing them.
 */
#include "nyx_apm/audio_processor.h"

#include <string.h>

#include <atomic>
#include <cmath>
#include <vector>

#include <dlfcn.h>

#include <webrtc/modules/audio_processing/include/audio_processing.h>

// The library tells its options apart by the address of a static inside an
// inline template of its header. Compiled here with hidden visibility, that
// static would be a copy of our own, and the library would never see the
// options we set; so the key is the library's own static, looked up by name.
template <>
void* webrtc::Config::identifier<webrtc::ExperimentalAgc>() {
  // Both statics live for the whole program, so the key stays the same between calls. The lookup
  // runs once, on the first call, and the string has to match the library's mangled symbol
  // exactly.
  static void* const library_key =
      dlsym(RTLD_DEFAULT, "_ZZN6webrtc6Config10identifierINS_15ExperimentalAgcEEEPvvE14id_placeholder");
  static char own_key;
  return library_key ? library_key : &own_key;
}

namespace nyx_apm {

namespace {

// Gate for both audio paths, which rely on it when they size a block as rate / 100: the four rates
// divide evenly, from 80 frames at 8000 to 480 at 48000.
bool FormatSupported(int sample_rate_hz, int channels) {
  return (sample_rate_hz == 8000 || sample_rate_hz == 16000 ||
          sample_rate_hz == 32000 || sample_rate_hz == 48000) &&
         (channels == 1 || channels == 2);
}

// Interleaved 16-bit samples to planar floats in [-1, 1) and back.
class PlanarBuffer {
 public:
  // Reads frames * channels samples. In stereo, frame 2 of channel 1 comes from samples[5], and a
  // sample of 16384 becomes 0.5.
  void Load(const int16_t* samples, size_t frames, int channels) {
    planes_.assign(channels, std::vector<float>(frames));
    // The planes were just replaced, so the old pointers are stale. New ones are taken only after
    // assign has made all the planes, since nothing moves them again before the next Load.
    pointers_.clear();
    for (int c = 0; c < channels; ++c) {
      for (size_t i = 0; i < frames; ++i)
        planes_[c][i] = samples[i * channels + c] / 32768.0f;
      pointers_.push_back(planes_[c].data());
    }
  }
  // Writes back what the planes hold now, so it needs an earlier Load with the same frames and
  // channels.
  void Store(int16_t* samples, size_t frames, int channels) const {
    for (int c = 0; c < channels; ++c) {
      for (size_t i = 0; i < frames; ++i) {
        float v = planes_[c][i] * 32768.0f;
        // The echo canceller can hand back NaN, which no cast may meet:
        // the sample goes silent.
        if (std::isnan(v))
          v = 0.0f;
        // A float of 1.0 scales to 32768, one above the 16-bit range, and processing may go
        // further. Clamping first keeps the cast below defined.
        v = v > 32767.0f ? 32767.0f : v < -32768.0f ? -32768.0f : v;
        // The cast drops the fraction, so half is added away from zero to round: 2.6 becomes 3.1
        // and then 3, -2.6 becomes -3. At the limits, 32767.5 and -32768.5 still truncate into
        // range.
        samples[i * channels + c] = static_cast<int16_t>(v + (v >= 0 ? 0.5f : -0.5f));
      }
    }
  }
  // One pointer per channel, in the form the library takes. Valid until the next Load.
  float* const* data() { return pointers_.data(); }

 private:
  std::vector<std::vector<float>> planes_;
  std::vector<float*> pointers_;
};

// Indexed by the kNs levels of the header, so the order must follow them. Users check or clamp the
// index first.
const webrtc::NoiseSuppression::Level kNsLevels[4] = {
    webrtc::NoiseSuppression::kLow, webrtc::NoiseSuppression::kModerate,
    webrtc::NoiseSuppression::kHigh, webrtc::NoiseSuppression::kVeryHigh};

// Values outside the three modes become adaptive digital. SetGainControlMode refuses such values
// beforehand, but Create passes its setting straight in.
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
  // Takes ownership of |apm|, which must already be configured from |settings|: the values read
  // back later start from these settings, not from the library.
  AudioProcessorImpl(webrtc::AudioProcessing* apm, const Settings& settings)
      : apm_(apm), settings_(settings) {}
  ~AudioProcessorImpl() override { delete apm_; }

  int EnableHighPassFilter(bool enable) override {
    return Result(apm_->high_pass_filter()->Enable(enable));
  }
  int EnableDriftCompensation(bool enable) override {
    return Result(apm_->echo_cancellation()->enable_drift_compensation(enable));
  }
  // The range check also guards the table index.
  int SetNoiseSuppressionLevel(int level) override {
    if (level < kNsLow || level > kNsVeryHigh)
      return -1;
    return Result(apm_->noise_suppression()->set_level(kNsLevels[level]));
  }
  int SetAnalogLevelLimits(int minimum, int maximum) override {
    return Result(apm_->gain_control()->set_analog_level_limits(minimum, maximum));
  }
  // The mode is recorded only after the library has taken it, so a refusal leaves both the
  // read-back value and the capture path as they were.
  int SetGainControlMode(int mode) override {
    if (mode < kAgcAdaptiveAnalog || mode > kAgcFixedDigital)
      return -1;
    if (apm_->gain_control()->set_mode(AgcMode(mode)) != 0)
      return -1;
    settings_.gain_control_mode = mode;
    gain_control_mode_ = mode;
    return 0;
  }
  int EnableGainControl(bool enable) override {
    if (apm_->gain_control()->Enable(enable) != 0)
      return -1;
    settings_.gain_control = enable;
    gain_control_ = enable;
    return 0;
  }
  int GainControlMode() const override { return gain_control_mode_; }
  bool GainControlEnabled() const override { return gain_control_; }
  // Only stored here. The next ProcessCapture passes it to the library, and only if analog gain
  // control is running by then.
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
  // Answers false, without asking the library, until a block has been processed and while gain
  // control is off.
  bool StreamSaturated() const override {
    return capture_processed_ && apm_->gain_control()->is_enabled() &&
           apm_->gain_control()->stream_is_saturated();
  }
  int StreamAnalogLevel() const override {
    return AnalogAgcRunning() ? analog_level_ : -1;
  }

  bool HighPassFilterEnabled() const override {
    return apm_->high_pass_filter()->is_enabled();
  }
  int EnableEchoCancellation(bool enable) override {
    return Result(apm_->echo_cancellation()->Enable(enable));
  }
  bool EchoCancellationEnabled() const override {
    return apm_->echo_cancellation()->is_enabled();
  }
  bool DriftCompensationEnabled() const override {
    return apm_->echo_cancellation()->is_drift_compensation_enabled();
  }
  // The cast relies on the library numbering its levels 0 to 2 in the same order, and the check
  // keeps other numbers out of the enumeration.
  int SetEchoSuppressionLevel(int level) override {
    if (level < 0 || level > 2)
      return -1;
    return Result(apm_->echo_cancellation()->set_suppression_level(
        static_cast<webrtc::EchoCancellation::SuppressionLevel>(level)));
  }
  int EnableEchoMetrics(bool enable) override {
    return Result(apm_->echo_cancellation()->enable_metrics(enable));
  }
  bool EchoMetricsEnabled() const override {
    return apm_->echo_cancellation()->are_metrics_enabled();
  }
  int EnableEchoDelayLogging(bool enable) override {
    return Result(apm_->echo_cancellation()->enable_delay_logging(enable));
  }
  bool EchoDelayLoggingEnabled() const override {
    return apm_->echo_cancellation()->is_delay_logging_enabled();
  }
  // Fills a local copy first, so |metrics| is untouched when the library refuses. The null check
  // comes first and spares the library call.
  int GetEchoMetrics(EchoMetrics* metrics) override {
    webrtc::EchoCancellation::Metrics m;
    if (!metrics || apm_->echo_cancellation()->GetMetrics(&m) != 0)
      return -1;
    metrics->echo_return_loss = m.echo_return_loss.instant;
    metrics->echo_return_loss_enhancement = m.echo_return_loss_enhancement.instant;
    metrics->residual_echo_return_loss = m.residual_echo_return_loss.instant;
    metrics->a_nlp = m.a_nlp.instant;
    return 0;
  }
  int GetEchoDelayMetrics(int* median, int* std, float* fraction_poor) override {
    if (!median || !std || !fraction_poor)
      return -1;
    return Result(apm_->echo_cancellation()->GetDelayMetrics(median, std, fraction_poor));
  }
  int EnableMobileEchoControl(bool enable) override {
    return Result(apm_->echo_control_mobile()->Enable(enable));
  }
  bool MobileEchoControlEnabled() const override {
    return apm_->echo_control_mobile()->is_enabled();
  }
  // As with the suppression level, the number is cast straight to the library's enumeration, so it
  // must be within 0 to 4.
  int SetRoutingMode(int mode) override {
    if (mode < 0 || mode > 4)
      return -1;
    return Result(apm_->echo_control_mobile()->set_routing_mode(
        static_cast<webrtc::EchoControlMobile::RoutingMode>(mode)));
  }
  int RoutingMode() const override {
    return static_cast<int>(apm_->echo_control_mobile()->routing_mode());
  }
  int EnableComfortNoise(bool enable) override {
    return Result(apm_->echo_control_mobile()->enable_comfort_noise(enable));
  }
  bool ComfortNoiseEnabled() const override {
    return apm_->echo_control_mobile()->is_comfort_noise_enabled();
  }
  int EnableNoiseSuppression(bool enable) override {
    return Result(apm_->noise_suppression()->Enable(enable));
  }
  bool NoiseSuppressionEnabled() const override {
    return apm_->noise_suppression()->is_enabled();
  }
  int NoiseSuppressionLevel() const override {
    return static_cast<int>(apm_->noise_suppression()->level());
  }
  // The library's experimental controller takes these unchecked and reads
  // back its own values, so the ranges are checked and the last accepted
  // values kept here.
  int SetTargetLevelDbfs(int level) override {
    // The range is tested first, so a level of 32 never reaches the library and the last accepted
    // one stays.
    if (level < 0 || level > 31 || apm_->gain_control()->set_target_level_dbfs(level) != 0)
      return -1;
    target_level_dbfs_ = level;
    return 0;
  }
  int TargetLevelDbfs() const override { return target_level_dbfs_; }
  int SetCompressionGainDb(int gain) override {
    if (gain < 0 || gain > 90 || apm_->gain_control()->set_compression_gain_db(gain) != 0)
      return -1;
    compression_gain_db_ = gain;
    return 0;
  }
  int CompressionGainDb() const override { return compression_gain_db_; }
  int EnableLimiter(bool enable) override {
    if (apm_->gain_control()->enable_limiter(enable) != 0)
      return -1;
    limiter_ = enable;
    return 0;
  }
  bool LimiterEnabled() const override { return limiter_; }
  bool VoiceDetectionEnabled() const override {
    return apm_->voice_detection()->is_enabled();
  }
  void SetDelayOffsetMs(int offset) override { apm_->set_delay_offset_ms(offset); }
  int DelayOffsetMs() const override { return apm_->delay_offset_ms(); }
  int StartDebugRecording(const char* file_name) override {
    if (!file_name)
      return -1;
    // Zero-filled, so the name copied in below is terminated without a further step.
    char name[webrtc::AudioProcessing::kMaxFilenameSize] = {0};
    // Looks no further than the buffer's size. A name that fills the buffer leaves no room for the
    // terminator and is refused rather than cut short.
    const size_t n = strnlen(file_name, sizeof(name));
    if (n >= sizeof(name))
      return -1;
    memcpy(name, file_name, n);
    return apm_->StartDebugRecording(name);
  }
  int StartDebugRecording(FILE* file) override {
    return file ? apm_->StartDebugRecording(file) : -1;
  }
  int StopDebugRecording() override { return apm_->StopDebugRecording(); }
  // The caller's samples are overwritten only after the library succeeds; on an error they stay as
  // passed in. The steps are ordered: delay and microphone level go in before the block, the
  // wanted level is read after it.
  int ProcessCapture(int16_t* samples,
                     int sample_rate_hz,
                     int channels,
                     int delay_ms) override {
    if (!samples || !FormatSupported(sample_rate_hz, channels))
      return -1;
    // Frames per channel in 10 ms: 48000 gives 480, so a stereo block holds 960 samples.
    const size_t frames = static_cast<size_t>(sample_rate_hz / 100);
    capture_.Load(samples, frames, channels);
    apm_->set_stream_delay_ms(delay_ms);
    // The analog controller refuses a block without the microphone level.
    if (AnalogAgcRunning())
      apm_->gain_control()->set_stream_analog_level(analog_level_);
    // The same format is given for input and output, so the result fits the planes it came from
    // and the caller's buffer.
    const webrtc::StreamConfig config(sample_rate_hz, static_cast<size_t>(channels));
    const int r = apm_->ProcessStream(capture_.data(), config, config, capture_.data());
    // Callers are promised a negative error, so a positive code is negated.
    if (r != 0)
      return r < 0 ? r : -r;
    capture_processed_ = true;
    // The level the controller wants becomes the one used for the next block, unless
    // SetStreamAnalogLevel replaces it first.
    if (AnalogAgcRunning())
      analog_level_ = apm_->gain_control()->stream_analog_level();
    capture_.Store(samples, frames, channels);
    return 0;
  }

  // The library's output stays in render_ and is dropped, as the caller's samples are const.
  // Errors are made negative as in ProcessCapture.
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
  // Folds library errors into the -1 promised for settings. The audio and recording calls pass on
  // the library's own codes instead.
  static int Result(int library_result) { return library_result == 0 ? 0 : -1; }
  bool AnalogAgcRunning() const {
    return gain_control_ && gain_control_mode_ == kAgcAdaptiveAnalog;
  }

  webrtc::AudioProcessing* const apm_;
  // Must stay declared before the atomics below: members are initialised in order of declaration,
  // and their initialisers read it.
  Settings settings_;
  std::atomic<int> target_level_dbfs_{settings_.target_level_dbfs};
  std::atomic<int> compression_gain_db_{settings_.compression_gain_db};
  std::atomic<bool> limiter_{settings_.limiter};
  // The capture thread reads these while options are applied elsewhere.
  std::atomic<bool> gain_control_{settings_.gain_control};
  std::atomic<int> gain_control_mode_{settings_.gain_control_mode};
  int analog_level_ = 0;
  // The library's answers describe the last processed block; none yet.
  bool capture_processed_ = false;
  // Separate buffers, so loading a far-end block cannot overwrite a capture block being processed.
  PlanarBuffer capture_;
  PlanarBuffer render_;
};

}  // namespace

// Defined out of line, which under the Itanium C++ ABI also makes this the file where the class's
// vtable is emitted.
AudioProcessor::~AudioProcessor() = default;

// All or nothing: the first step the library refuses skips those after it, and the instance is
// destroyed.
std::unique_ptr<AudioProcessor> AudioProcessor::Create(const Settings& settings) {
  webrtc::Config config;
  // The config takes ownership of the option, and stores it under the key from the identifier
  // specialisation above. It must be set before the instance is created from the config.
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
    // Here a level out of range is clamped, 7 to 3 and -1 to 0, where SetNoiseSuppressionLevel
    // would refuse it.
    level = level < 0 ? 0 : level > 3 ? 3 : level;
    ok = apm->noise_suppression()->set_level(kNsLevels[level]) == 0 &&
         apm->noise_suppression()->Enable(true) == 0;
  }
  // No object owns the raw pointer yet, so it is freed here by hand.
  if (!ok) {
    delete apm;
    return nullptr;
  }
  return std::unique_ptr<AudioProcessor>(new AudioProcessorImpl(apm, settings));
}

}  // namespace nyx_apm
