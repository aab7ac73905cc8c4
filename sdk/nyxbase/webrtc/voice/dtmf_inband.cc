/*
 * Produces DTMF tones one 10 ms frame at a time by running two recursive sine oscillators, mixing
 * them and scaling the sum. StartTone records the event, level and sample count; the caller then
 * pulls frames with NextToneFrame while IsPlayingTone holds, and each frame lowers the count.
 * Oscillator state stays in the object between frames, so the waveform carries on without a jump,
 * until reinit_ makes the next frame seed it afresh. Set the rate before starting a tone, because
 * frame length and sample count are derived from it then.
 */
#include "webrtc/voice/dtmf_inband.h"

#include <string.h>

namespace webrtc {

namespace {

// Oscillator coefficients 2·cos(2πf/fs) and start values sin(2πf/fs) in Q14
// for 697, 770, 852, 941 (low) and 1209, 1336, 1477, 1633 Hz (high).
const int16_t kCoefficients8kHz[8] = {27978, 26956, 25701, 24219,
                                      19073, 16325, 13085, 9314};
const int16_t kCoefficients16kHz[8] = {31548, 31281, 30951, 30556,
                                       29144, 28361, 27409, 26258};
const int16_t kCoefficients32kHz[8] = {32462, 32394, 32311, 32210,
                                       31849, 31647, 31400, 31098};
const int16_t kInitValue8kHz[8] = {8527, 9315, 10163, 11036,
                                   13322, 14206, 15021, 15708};
const int16_t kInitValue16kHz[8] = {4429, 4879, 5380, 5918,
                                    7490, 8207, 8979, 9801};
const int16_t kInitValue32kHz[8] = {2235, 2468, 2728, 3010,
                                    3853, 4249, 4685, 5164};

// Gains in Q14 for 0..36 dB below full level.
const int16_t kDtmfLevels[37] = {
    16141, 14386, 12821, 11427, 10184, 9077, 8090, 7210, 6426, 5727,
    5104,  4549,  4054,  3614,  3221,  2870, 2558, 2280, 2032, 1811,
    1614,  1439,  1282,  1143,  1018,  908,  809,  721,  643,  573,
    510,   455,   405,   361,   322,   287,  256};

// Low and high tone index of each event.
const int kLowIndex[16] = {3, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 0, 1, 2, 3};
const int kHighIndex[16] = {5, 4, 5, 6, 4, 5, 6, 4, 5, 6, 4, 6, 7, 7, 7, 7};

constexpr int32_t kMaxDelayMs = 1 << 30;

}  // namespace

InbandDtmfGenerator::InbandDtmfGenerator(int32_t id)
    : id_(id),
      sample_rate_hz_(8000),
      frame_length_samples_(0),
      remaining_samples_(0),
      event_code_(0),
      attenuation_db_(0),
      length_ms_(0),
      reinit_(true),
      playing_(false),
      delay_since_last_tone_ms_(1000) {
  memset(old_output_low_, 0, sizeof(old_output_low_));
  memset(old_output_high_, 0, sizeof(old_output_high_));
}

InbandDtmfGenerator::~InbandDtmfGenerator() {}

int InbandDtmfGenerator::StartTone(uint8_t event,
                                   int32_t length_ms,
                                   int32_t attenuation_db) {
  rtc::CritScope lock(&lock_);
  // A negative attenuation would index before the level table.
  if (attenuation_db < 0 || attenuation_db > kMaxAttenuationDb || event > kMaxEvent)
    return -1;
  // The next frame seeds both oscillators instead of going on from the last tone's state.
  reinit_ = true;
  frame_length_samples_ = static_cast<int16_t>(sample_rate_hz_ / 100);
  event_code_ = event;
  attenuation_db_ = static_cast<int16_t>(attenuation_db);
  // 100 ms at 8000 Hz is 800 samples, or ten frames of 80. Other lengths round up to whole frames:
  // 105 ms is 840 samples, and the eleventh frame leaves the count at -40.
  remaining_samples_ = length_ms * (sample_rate_hz_ / 1000);
  length_ms_ = length_ms;
  return 0;
}

int InbandDtmfGenerator::RestartTone() {
  rtc::CritScope lock(&lock_);
  reinit_ = true;
  frame_length_samples_ = static_cast<int16_t>(sample_rate_hz_ / 100);
  // Worked out again from the stored length, so a rate set since StartTone takes effect here.
  // After Init the length is 0 and nothing plays.
  remaining_samples_ = length_ms_ * (sample_rate_hz_ / 1000);
  return 0;
}

int InbandDtmfGenerator::SetSampleRate(uint16_t frequency) {
  // These rates divide evenly by 1000 and 100 and give frames of 80, 160 or 320 samples, the last
  // just filling kMaxFrameSamples.
  if (frequency != 8000 && frequency != 16000 && frequency != 32000)
    return -1;
  rtc::CritScope lock(&lock_);
  sample_rate_hz_ = frequency;
  return 0;
}

int InbandDtmfGenerator::GetSampleRate(uint16_t& frequency) {
  rtc::CritScope lock(&lock_);
  frequency = sample_rate_hz_;
  return 0;
}

bool InbandDtmfGenerator::IsPlayingTone() {
  return remaining_samples_.load(std::memory_order_acquire) > 0 ||
         playing_.load(std::memory_order_acquire);
}

// Does not check the samples left, so callers ask IsPlayingTone first; further calls would keep
// producing tone.
int InbandDtmfGenerator::NextToneFrame(int16_t output[kMaxFrameSamples],
                                       uint16_t& output_samples) {
  rtc::CritScope lock(&lock_);
  if (sample_rate_hz_ != 8000 && sample_rate_hz_ != 16000 && sample_rate_hz_ != 32000)
    return -1;
  const int length = frame_length_samples_;
  GenerateSignal(output, length);
  // Writers hold lock_, so a relaxed load is enough here; the release store pairs with the acquire
  // load in IsPlayingTone.
  remaining_samples_.store(remaining_samples_.load(std::memory_order_relaxed) - length,
                           std::memory_order_release);
  output_samples = static_cast<uint16_t>(length);
  delay_since_last_tone_ms_ = 0;
  return 0;
}

uint32_t InbandDtmfGenerator::MsSinceLastTone() const {
  return static_cast<uint32_t>(delay_since_last_tone_ms_);
}

void InbandDtmfGenerator::AddSilenceFrame() {
  delay_since_last_tone_ms_ += 10;
  // Restarting at 1000 ms keeps the counter from overflowing while it still reads as a long
  // silence.
  if (delay_since_last_tone_ms_ > kMaxDelayMs)
    delay_since_last_tone_ms_ = 1000;
}

// The sample rate survives, so a new tone can start without setting it again.
void InbandDtmfGenerator::Init() {
  rtc::CritScope lock(&lock_);
  remaining_samples_ = 0;
  frame_length_samples_ = 0;
  event_code_ = 0;
  attenuation_db_ = 0;
  length_ms_ = 0;
  reinit_ = true;
  memset(old_output_low_, 0, sizeof(old_output_low_));
  memset(old_output_high_, 0, sizeof(old_output_high_));
  delay_since_last_tone_ms_ = 1000;
}

void InbandDtmfGenerator::GenerateSignal(int16_t* out, int length) {
  const int16_t* coefficients;
  const int16_t* init_values;
  switch (sample_rate_hz_) {
    case 8000:
      coefficients = kCoefficients8kHz;
      init_values = kInitValue8kHz;
      break;
    case 16000:
      coefficients = kCoefficients16kHz;
      init_values = kInitValue16kHz;
      break;
    // NextToneFrame lets only the three rates through, so this is 32000.
    default:
      coefficients = kCoefficients32kHz;
      init_values = kInitValue32kHz;
      break;
  }
  // Event 5 takes indexes 1 and 5, which is 770 Hz with 1336 Hz.
  const int low = kLowIndex[event_code_];
  const int high = kHighIndex[event_code_];
  if (reinit_) {
    // The sine's values one step before zero and at zero, up to sign, are all the recurrence needs
    // to start.
    old_output_low_[0] = init_values[low];
    old_output_low_[1] = 0;
    old_output_high_[0] = init_values[high];
    old_output_high_[1] = 0;
    reinit_ = false;
  }
  const int32_t a_low = coefficients[low];
  const int32_t a_high = coefficients[high];
  const int32_t level = kDtmfLevels[attenuation_db_];
  // Each output is the coefficient times the newer value, minus the older one. Adding 8192, half
  // of 1 << 14, rounds the Q14 product. For 697 Hz at 8000 Hz the seeds 8527 and 0 give -8527,
  // then -14561.
  for (int i = 0; i < length; ++i) {
    // [0] is the older output, [1] the newer one.
    const int16_t low_out = static_cast<int16_t>(
        ((a_low * old_output_low_[1] + 8192) >> 14) - old_output_low_[0]);
    const int16_t high_out = static_cast<int16_t>(
        ((a_high * old_output_high_[1] + 8192) >> 14) - old_output_high_[0]);
    old_output_low_[0] = old_output_low_[1];
    old_output_low_[1] = low_out;
    old_output_high_[0] = old_output_high_[1];
    old_output_high_[1] = high_out;
    // The low tone 3 dB (23171 / 32768) below the high one.
    const int32_t mixed = (32768 * high_out + 23171 * low_out + 16384) >> 15;
    // With both tones at their peak, mixed is about 16384 + 11585 = 27969. At the highest level,
    // 16141, the result is about 27554, so it fits int16_t without clamping.
    out[i] = static_cast<int16_t>((mixed * level + 8192) >> 14);
  }
}

}  // namespace webrtc
