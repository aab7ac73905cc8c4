#pragma once

#include <math.h>
#include <stdint.h>

#include <functional>
#include <mutex>

#include "webrtc/modules/include/module_common_types.h"
#include "webrtc/voice/audio_conference_mixer_defines.h"

namespace webrtc {
namespace testing {

// A mixer participant that plays what the test scripts: a sine tone (phase
// kept across frames), a constant level (so its energy is known), or
// silence; with a chosen VAD flag, channel count, needed rate, frame times,
// and failure. On request it runs an action from inside GetAudioFrame (to
// deregister and register again while the mixer pulls).
class ScriptedMixerParticipant : public MixerParticipant {
 public:
  explicit ScriptedMixerParticipant(int id) : id_(id) {}
  ~ScriptedMixerParticipant() override {}

  void SetTone(double frequency_hz, int amplitude) {
    std::lock_guard<std::mutex> lock(mutex_);
    tone_hz_ = frequency_hz;
    amplitude_ = amplitude;
  }
  void SetConstant(int16_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    tone_hz_ = 0;
    amplitude_ = value;
  }
  void SetSilent() { SetConstant(0); }
  void SetVad(AudioFrame::VADActivity vad) {
    std::lock_guard<std::mutex> lock(mutex_);
    vad_ = vad;
  }
  void SetNeededRate(int32_t rate) {
    std::lock_guard<std::mutex> lock(mutex_);
    needed_rate_ = rate;
  }
  void SetChannels(int channels) {
    std::lock_guard<std::mutex> lock(mutex_);
    channels_ = channels;
  }
  void SetFails(bool fails) {
    std::lock_guard<std::mutex> lock(mutex_);
    fails_ = fails;
  }
  void SetTimes(uint32_t timestamp, int64_t elapsed_ms, int64_t ntp_ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    timestamp_ = timestamp;
    elapsed_ms_ = elapsed_ms;
    ntp_ms_ = ntp_ms;
  }
  // Runs |action| once, inside the next GetAudioFrame.
  void OnNextGetAudioFrame(std::function<void()> action) {
    std::lock_guard<std::mutex> lock(mutex_);
    action_ = std::move(action);
  }

  int frames_pulled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pulled_;
  }
  int last_rate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_rate_;
  }

  int32_t GetAudioFrame(int32_t /* id */, AudioFrame* frame) override {
    std::function<void()> action;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      action.swap(action_);
    }
    if (action)
      action();
    std::lock_guard<std::mutex> lock(mutex_);
    ++pulled_;
    last_rate_ = frame->sample_rate_hz_;
    if (fails_)
      return -1;
    const int rate = frame->sample_rate_hz_;
    frame->id_ = id_;
    frame->timestamp_ = timestamp_;
    frame->elapsed_time_ms_ = elapsed_ms_;
    frame->ntp_time_ms_ = ntp_ms_;
    frame->samples_per_channel_ = static_cast<size_t>(rate / 100);
    frame->num_channels_ = channels_;
    frame->speech_type_ = AudioFrame::kNormalSpeech;
    frame->vad_activity_ = vad_;
    frame->energy_ = 0xffffffff;
    for (size_t i = 0; i < frame->samples_per_channel_; ++i) {
      int16_t v = static_cast<int16_t>(amplitude_);
      if (tone_hz_ > 0) {
        v = static_cast<int16_t>(lround(amplitude_ * sin(phase_)));
        phase_ += 2 * M_PI * tone_hz_ / rate;
      }
      for (int c = 0; c < channels_; ++c)
        frame->data_[i * channels_ + c] = v;
    }
    return 0;
  }

  int32_t NeededSampleRate(int32_t /* id */) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return needed_rate_;
  }

 private:
  mutable std::mutex mutex_;
  const int id_;
  double tone_hz_ = 0;
  int amplitude_ = 0;
  double phase_ = 0;
  AudioFrame::VADActivity vad_ = AudioFrame::kVadActive;
  int32_t needed_rate_ = 16000;
  int channels_ = 1;
  bool fails_ = false;
  uint32_t timestamp_ = 0;
  int64_t elapsed_ms_ = -1;
  int64_t ntp_ms_ = -1;
  std::function<void()> action_;
  int pulled_ = 0;
  int last_rate_ = 0;
};

}  // namespace testing
}  // namespace webrtc
