#pragma once

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "webrtc/modules/audio_device/include/audio_device_defines.h"

namespace webrtc {
namespace testing {

// An AudioTransport that keeps what the device layer hands it: every
// recorded block with its parameters, every encoded frame, and answers
// playout requests from a script (a sample value and how many frames to
// write).
class RecordingAudioTransport : public AudioTransport {
 public:
  struct RecordedBlock {
    std::vector<int16_t> samples;
    uint32_t n_samples;
    uint8_t bytes_per_sample;
    uint8_t channels;
    uint32_t sample_rate;
    uint32_t total_delay_ms;
    int32_t clock_drift;
    uint32_t mic_level;
    bool key_pressed;
  };
  struct EncodedFrame {
    std::vector<uint8_t> payload;
    int payload_type;
    int sample_rate;
    int channels;
    int samples_per_channel;
  };

  int32_t OnRecordedData(const void* audio_samples,
                         uint32_t n_samples,
                         uint8_t n_bytes_per_sample,
                         uint8_t n_channels,
                         uint32_t samples_per_sec,
                         uint32_t total_delay_ms,
                         int32_t clock_drift,
                         uint32_t current_mic_level,
                         bool key_pressed,
                         uint32_t& new_mic_level) override {
    std::lock_guard<std::mutex> lock(mutex_);
    RecordedBlock block;
    const int16_t* s = static_cast<const int16_t*>(audio_samples);
    block.samples.assign(s, s + n_samples * n_bytes_per_sample / 2);
    block.n_samples = n_samples;
    block.bytes_per_sample = n_bytes_per_sample;
    block.channels = n_channels;
    block.sample_rate = samples_per_sec;
    block.total_delay_ms = total_delay_ms;
    block.clock_drift = clock_drift;
    block.mic_level = current_mic_level;
    block.key_pressed = key_pressed;
    recorded_.push_back(std::move(block));
    new_mic_level = new_mic_level_answer_;
    return recorded_result_;
  }

  int32_t OnPlayoutDataNeeded(uint32_t n_samples,
                              uint8_t n_bytes_per_sample,
                              uint8_t n_channels,
                              uint32_t /*samples_per_sec*/,
                              void* audio_samples,
                              uint32_t& n_samples_out,
                              int64_t* /*elapsed_time_ms*/,
                              int64_t* /*ntp_time_ms*/) override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++playout_requests_;
    const uint32_t frames =
        playout_frames_ < 0 ? n_samples
                            : std::min<uint32_t>(n_samples, playout_frames_);
    int16_t* dst = static_cast<int16_t*>(audio_samples);
    const uint32_t values = frames * n_bytes_per_sample / 2;
    (void)n_channels;
    for (uint32_t i = 0; i < values; ++i)
      dst[i] = playout_value_;
    n_samples_out = frames;
    return 0;
  }

  int DeliverEncodedData(const uint8_t* payload,
                         size_t length,
                         int payload_type,
                         int sample_rate,
                         int channels,
                         int samples_per_channel) override {
    std::lock_guard<std::mutex> lock(mutex_);
    encoded_.push_back(
        EncodedFrame{std::vector<uint8_t>(payload, payload + length),
                     payload_type, sample_rate, channels, samples_per_channel});
    return 0;
  }

  // Playout answers: every value |value|, |frames| frames written (-1: as
  // many as asked).
  void SetPlayoutAnswer(int16_t value, int frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    playout_value_ = value;
    playout_frames_ = frames;
  }
  void SetRecordedAnswer(int32_t result, uint32_t new_mic_level) {
    std::lock_guard<std::mutex> lock(mutex_);
    recorded_result_ = result;
    new_mic_level_answer_ = new_mic_level;
  }

  std::vector<RecordedBlock> Recorded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return recorded_;
  }
  size_t RecordedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return recorded_.size();
  }
  std::vector<EncodedFrame> Encoded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return encoded_;
  }
  int PlayoutRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return playout_requests_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedBlock> recorded_;
  std::vector<EncodedFrame> encoded_;
  int16_t playout_value_ = 0;
  int playout_frames_ = -1;
  int playout_requests_ = 0;
  int32_t recorded_result_ = 0;
  uint32_t new_mic_level_answer_ = 0;
};

}  // namespace testing
}  // namespace webrtc
