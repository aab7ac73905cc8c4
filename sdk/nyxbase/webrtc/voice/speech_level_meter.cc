#include "webrtc/voice/speech_level_meter.h"

#include "webrtc/common_audio/signal_processing/include/signal_processing_library.h"
#include "webrtc/modules/include/module_common_types.h"

namespace webrtc {

namespace {

// Level bar position of a peak, by thousands.
const int8_t kPermutation[33] = {0, 1, 2, 3, 4, 4, 5, 5, 5, 5, 6,
                                 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8,
                                 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};

}  // namespace

SpeechLevelMeter::SpeechLevelMeter()
    : abs_max_(0), count_(0), current_level_(0), current_level_full_range_(0) {}

SpeechLevelMeter::~SpeechLevelMeter() {}

void SpeechLevelMeter::ComputeLevel(const AudioFrame& frame) {
  const int16_t peak = WebRtcSpl_MaxAbsValueW16(
      frame.data_, frame.samples_per_channel_ * frame.num_channels_);
  rtc::CritScope lock(&lock_);
  if (peak > abs_max_)
    abs_max_ = peak;
  if (count_++ == 10) {
    count_ = 0;
    current_level_full_range_ = abs_max_;
    int position = abs_max_ / 1000;
    // Anything audible shows at least one bar.
    if (position == 0 && abs_max_ > 250)
      position = 1;
    current_level_ = kPermutation[position];
    abs_max_ >>= 2;
  }
}

int8_t SpeechLevelMeter::Level() const {
  rtc::CritScope lock(&lock_);
  return current_level_;
}

int16_t SpeechLevelMeter::LevelFullRange() const {
  rtc::CritScope lock(&lock_);
  return current_level_full_range_;
}

void SpeechLevelMeter::Clear() {
  rtc::CritScope lock(&lock_);
  abs_max_ = 0;
  count_ = 0;
  current_level_ = 0;
  current_level_full_range_ = 0;
}

}  // namespace webrtc
