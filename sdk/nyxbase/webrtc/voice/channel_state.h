#pragma once

#include <stdint.h>

#include <atomic>

namespace webrtc {
namespace voe {

// The seven flags of a voice channel, always read as one copy so the media
// paths see a consistent state: they are bits of one word, read and changed
// whole without a lock.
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
    const uint8_t bits = bits_.load(std::memory_order_acquire);
    State state;
    state.rx_apm_is_enabled = bits & kRxApmIsEnabled;
    state.input_external_media = bits & kInputExternalMedia;
    state.output_file_playing = bits & kOutputFilePlaying;
    state.input_file_playing = bits & kInputFilePlaying;
    state.playing = bits & kPlaying;
    state.sending = bits & kSending;
    state.receiving = bits & kReceiving;
    return state;
  }
  void Reset() { bits_.store(0, std::memory_order_release); }
  void SetRxApmIsEnabled(bool v) { Set(kRxApmIsEnabled, v); }
  void SetInputExternalMedia(bool v) { Set(kInputExternalMedia, v); }
  void SetOutputFilePlaying(bool v) { Set(kOutputFilePlaying, v); }
  void SetInputFilePlaying(bool v) { Set(kInputFilePlaying, v); }
  void SetPlaying(bool v) { Set(kPlaying, v); }
  void SetSending(bool v) { Set(kSending, v); }
  void SetReceiving(bool v) { Set(kReceiving, v); }

 private:
  enum : uint8_t {
    kRxApmIsEnabled = 1 << 0,
    kInputExternalMedia = 1 << 1,
    kOutputFilePlaying = 1 << 2,
    kInputFilePlaying = 1 << 3,
    kPlaying = 1 << 4,
    kSending = 1 << 5,
    kReceiving = 1 << 6,
  };
  void Set(uint8_t bit, bool v) {
    if (v)
      bits_.fetch_or(bit, std::memory_order_acq_rel);
    else
      bits_.fetch_and(static_cast<uint8_t>(~bit), std::memory_order_acq_rel);
  }
  std::atomic<uint8_t> bits_{0};
};

}  // namespace voe
}  // namespace webrtc
