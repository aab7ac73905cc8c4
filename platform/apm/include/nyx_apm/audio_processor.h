#pragma once

// The system's audio-processing library (echo cancellation, noise
// suppression, gain control, high-pass filter) behind a header of plain
// types, so that no other file meets that library's classes, whose names
// match the media stack's own.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <memory>

#define NYX_APM_API __attribute__((visibility("default")))

namespace nyx_apm {

// Noise suppression levels.
enum { kNsLow = 0, kNsModerate = 1, kNsHigh = 2, kNsVeryHigh = 3 };
// Gain control modes: analog steers the microphone level the caller passes
// in with SetStreamAnalogLevel and reads back with StreamAnalogLevel.
enum { kAgcAdaptiveAnalog = 0, kAgcAdaptiveDigital = 1, kAgcFixedDigital = 2 };

struct EchoMetrics {
  int echo_return_loss = 0;
  int echo_return_loss_enhancement = 0;
  int residual_echo_return_loss = 0;
  int a_nlp = 0;
};

struct Settings {
  bool echo_cancellation = false;
  bool noise_suppression = false;
  int noise_suppression_level = 2;  // 0 low … 3 very high
  bool gain_control = false;
  // With gain_control: 0 adaptive analog, 1 adaptive digital, 2 fixed
  // digital (a limiter at a fixed target, as the conference mixer uses it).
  int gain_control_mode = 1;
  int target_level_dbfs = 3;
  int compression_gain_db = 9;
  bool limiter = true;
  // The library's newer analog gain controller; the mixer's limiter runs
  // without it.
  bool experimental_agc = true;
  bool high_pass_filter = false;
  // Voice activity of each capture block (LastVoiceActivity).
  bool voice_detection = false;
};

class NYX_APM_API AudioProcessor {
 public:
  // Answers null when the library cannot be set up.
  static std::unique_ptr<AudioProcessor> Create(const Settings& settings);

  virtual ~AudioProcessor();

  // Processes 10 ms of near-end (captured) audio in place: interleaved
  // 16-bit samples, |sample_rate_hz| 8000, 16000, 32000 or 48000, one or two
  // channels. |delay_ms| is the render-to-capture delay for the echo
  // canceller. Answers 0, or a negative library error.
  virtual int ProcessCapture(int16_t* samples,
                             int sample_rate_hz,
                             int channels,
                             int delay_ms) = 0;
  // Hands 10 ms of far-end (played) audio to the echo canceller.
  virtual int AnalyzeRender(const int16_t* samples,
                            int sample_rate_hz,
                            int channels) = 0;
  // Voice activity of the last processed capture block: 0 active, 1
  // passive, 2 unknown (voice detection not running).
  virtual int LastVoiceActivity() const { return 2; }
  // Whether the gain control found the last capture block saturated.
  virtual bool StreamSaturated() const { return false; }

  // Live changes of the settings; each answers 0, or -1 when the library
  // refuses (the setting is then unchanged). The defaults accept and do
  // nothing, for stand-ins in tests.
  virtual int EnableHighPassFilter(bool /* enable */) { return 0; }
  virtual int EnableDriftCompensation(bool /* enable */) { return 0; }
  virtual int SetNoiseSuppressionLevel(int /* level */) { return 0; }
  virtual int SetAnalogLevelLimits(int /* minimum */, int /* maximum */) { return 0; }
  virtual int SetGainControlMode(int /* mode */) { return 0; }
  virtual int EnableGainControl(bool /* enable */) { return 0; }
  virtual int GainControlMode() const { return kAgcAdaptiveDigital; }
  virtual bool GainControlEnabled() const { return false; }
  // The microphone level (0..255 within the analog limits) of the next
  // capture block, and the level the analog gain control wants after it;
  // -1 when analog gain control is not running.
  virtual void SetStreamAnalogLevel(int /* level */) {}
  virtual int StreamAnalogLevel() const { return -1; }

  // The other components, switched, tuned and read back while calls run;
  // the same answers and defaults as above. Gain-control values read back
  // as last set, whether or not the experimental controller is on.
  virtual bool HighPassFilterEnabled() const { return false; }
  virtual int EnableEchoCancellation(bool /* enable */) { return 0; }
  virtual bool EchoCancellationEnabled() const { return false; }
  virtual bool DriftCompensationEnabled() const { return false; }
  // 0 low, 1 moderate, 2 high.
  virtual int SetEchoSuppressionLevel(int /* level */) { return 0; }
  virtual int EnableEchoMetrics(bool /* enable */) { return 0; }
  virtual bool EchoMetricsEnabled() const { return false; }
  virtual int EnableEchoDelayLogging(bool /* enable */) { return 0; }
  virtual bool EchoDelayLoggingEnabled() const { return false; }
  // Instantaneous values of the echo canceller's four metrics.
  virtual int GetEchoMetrics(EchoMetrics* /* metrics */) { return -1; }
  virtual int GetEchoDelayMetrics(int* /* median */, int* /* std */,
                                  float* /* fraction_poor */) {
    return -1;
  }
  virtual int EnableMobileEchoControl(bool /* enable */) { return 0; }
  virtual bool MobileEchoControlEnabled() const { return false; }
  // 0 quiet earpiece or headset, 1 earpiece, 2 loud earpiece,
  // 3 speakerphone, 4 loud speakerphone.
  virtual int SetRoutingMode(int /* mode */) { return 0; }
  virtual int RoutingMode() const { return 0; }
  virtual int EnableComfortNoise(bool /* enable */) { return 0; }
  virtual bool ComfortNoiseEnabled() const { return false; }
  virtual int EnableNoiseSuppression(bool /* enable */) { return 0; }
  virtual bool NoiseSuppressionEnabled() const { return false; }
  virtual int NoiseSuppressionLevel() const { return kNsModerate; }
  virtual int SetTargetLevelDbfs(int /* level */) { return 0; }
  virtual int TargetLevelDbfs() const { return 3; }
  virtual int SetCompressionGainDb(int /* gain */) { return 0; }
  virtual int CompressionGainDb() const { return 9; }
  virtual int EnableLimiter(bool /* enable */) { return 0; }
  virtual bool LimiterEnabled() const { return true; }
  // Voice detection, which typing detection rides on. Likelihood 0 very
  // low, 1 low, 2 moderate, 3 high.
  virtual int EnableVoiceDetection(bool /* enable */) { return 0; }
  virtual bool VoiceDetectionEnabled() const { return false; }
  virtual int SetVoiceDetectionLikelihood(int /* likelihood */) { return 0; }
  // Added to every reported render-to-capture delay.
  virtual void SetDelayOffsetMs(int /* offset */) {}
  virtual int DelayOffsetMs() const { return 0; }
  // Recording of the processor's inputs and outputs for offline analysis;
  // the library's own answer (negative when its build leaves it out). The
  // FILE form takes ownership of |file| when it answers 0.
  virtual int StartDebugRecording(const char* /* file_name */) { return -1; }
  virtual int StartDebugRecording(FILE* /* file */) { return -1; }
  virtual int StopDebugRecording() { return -1; }
};

}  // namespace nyx_apm
