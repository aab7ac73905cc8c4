#pragma once

#include <stdint.h>

#include <atomic>

#include "webrtc/base/criticalsection.h"

namespace webrtc {

// Fixed-point dual-tone generator for in-band DTMF: 10 ms frames of one
// event's low and high tone (the low one 3 dB below the high one) at 8, 16
// or 32 kHz, 0 to 36 dB below full level. Events 0-9 are the digits, 10 "*",
// 11 "#", 12-15 A-D.
class InbandDtmfGenerator {
 public:
  static constexpr int kMaxFrameSamples = 320;
  static constexpr int kMaxAttenuationDb = 36;
  static constexpr int kMaxEvent = 15;

  explicit InbandDtmfGenerator(int32_t id);
  virtual ~InbandDtmfGenerator();

  int32_t id() const { return id_; }

  // Replaces any tone in progress. -1 for an event above 15 or an
  // attenuation outside 0..36 dB.
  int StartTone(uint8_t event, int32_t length_ms, int32_t attenuation_db);
  // Plays the current tone again from its start, for its full length.
  int RestartTone();

  // 8000, 16000 or 32000 Hz; -1 for any other rate.
  int SetSampleRate(uint16_t frequency);
  int GetSampleRate(uint16_t& frequency);

  // Takes no lock: the capture thread asks every 10 ms.
  bool IsPlayingTone();
  // One 10 ms frame of the tone into |output| (room for kMaxFrameSamples);
  // |output_samples| gets the frame length. -1 when the rate is none of the
  // three.
  int NextToneFrame(int16_t output[kMaxFrameSamples], uint16_t& output_samples);

  uint32_t MsSinceLastTone() const;
  // 10 ms more without a tone.
  void AddSilenceFrame();

  // Forgets the tone.
  void Init();

 private:
  void GenerateSignal(int16_t* out, int length);

  rtc::CriticalSection lock_;
  const int32_t id_;
  uint16_t sample_rate_hz_;
  int16_t frame_length_samples_;
  // Written under |lock_|, read without it by IsPlayingTone.
  std::atomic<int32_t> remaining_samples_;
  int16_t event_code_;
  int16_t attenuation_db_;
  int32_t length_ms_;
  bool reinit_;
  std::atomic<bool> playing_;
  int16_t old_output_low_[2];
  int16_t old_output_high_[2];
  int32_t delay_since_last_tone_ms_;
};

}  // namespace webrtc
