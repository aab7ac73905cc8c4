#pragma once

#include "webrtc/base/criticalsection.h"

namespace webrtc {
namespace voe {

// The seven flags of a voice channel, always read as one copy so the media
// paths see a consistent state.
class ChannelState {
 public:
  struct State {
    bool rx_apm_is_enabled = false;
    bool input_external_media = false;
    bool output_file_playing = false;
    bool input_file_playing = false;
    bool playing = false;
    bool sending = false;
    bool receiving = false;
  };

  State Get() const {
    rtc::CritScope lock(&lock_);
    return state_;
  }
  void Reset() {
    rtc::CritScope lock(&lock_);
    state_ = State();
  }
  void SetRxApmIsEnabled(bool v) { Set(&State::rx_apm_is_enabled, v); }
  void SetInputExternalMedia(bool v) { Set(&State::input_external_media, v); }
  void SetOutputFilePlaying(bool v) { Set(&State::output_file_playing, v); }
  void SetInputFilePlaying(bool v) { Set(&State::input_file_playing, v); }
  void SetPlaying(bool v) { Set(&State::playing, v); }
  void SetSending(bool v) { Set(&State::sending, v); }
  void SetReceiving(bool v) { Set(&State::receiving, v); }

 private:
  void Set(bool State::*field, bool v) {
    rtc::CritScope lock(&lock_);
    state_.*field = v;
  }
  mutable rtc::CriticalSection lock_;
  State state_;
};

}  // namespace voe
}  // namespace webrtc
