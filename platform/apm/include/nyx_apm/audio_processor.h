#pragma once

// The system's audio-processing library (echo cancellation, noise
// suppression, gain control, high-pass filter) behind a header of plain
// types, so that no other file meets that library's classes, whose names
// match the media stack's own.

#include <stddef.h>
#include <stdint.h>

#include <memory>

#define NYX_APM_API __attribute__((visibility("default")))

namespace nyx_apm {

struct Settings {
  bool echo_cancellation = false;
  bool noise_suppression = false;
  int noise_suppression_level = 2;  // 0 low … 3 very high
  bool gain_control = false;
  // With gain_control: 1 adaptive digital, 2 fixed digital (a limiter at
  // a fixed target, as the conference mixer uses it).
  int gain_control_mode = 1;
  int target_level_dbfs = 3;
  int compression_gain_db = 9;
  bool limiter = true;
  // The library's newer analog gain controller; the mixer's limiter runs
  // without it.
  bool experimental_agc = true;
  bool high_pass_filter = false;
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
};

}  // namespace nyx_apm
