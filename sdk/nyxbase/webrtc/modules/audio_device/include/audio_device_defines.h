#pragma once

#include <stddef.h>
#include <stdint.h>

namespace webrtc {

// Largest block the device layer hands around: 20 ms of 48 kHz stereo or
// 40 ms of 48 kHz mono at 16 bits.
constexpr uint32_t kMaxBufferSizeBytes = 3840;

// Name and unique-id buffers of the device lists, UTF-8, zero-terminated.
constexpr size_t kAdmMaxDeviceNameSize = 128;
constexpr size_t kAdmMaxGuidSize = 128;

// Errors and warnings of a device, raised by the module once a second.
// Any int: a code outside these reaches the observer as an unnamed one.
class AudioDeviceObserver {
 public:
  enum ErrorCode : int { kRecordingError = 0, kPlayoutError = 1 };
  enum WarningCode : int { kRecordingWarning = 0, kPlayoutWarning = 1 };

  virtual void OnErrorIsReported(const ErrorCode error) = 0;
  virtual void OnWarningIsReported(const WarningCode warning) = 0;

 protected:
  virtual ~AudioDeviceObserver() {}
};

// The voice engine's face towards the device threads: recorded blocks go in,
// playout blocks come out.
class AudioTransport {
 public:
  virtual int32_t OnRecordedData(const void* audio_samples,
                                 uint32_t n_samples,
                                 uint8_t n_bytes_per_sample,
                                 uint8_t n_channels,
                                 uint32_t samples_per_sec,
                                 uint32_t total_delay_ms,
                                 int32_t clock_drift,
                                 uint32_t current_mic_level,
                                 bool key_pressed,
                                 uint32_t& new_mic_level) = 0;

  virtual int32_t OnPlayoutDataNeeded(uint32_t n_samples,
                                      uint8_t n_bytes_per_sample,
                                      uint8_t n_channels,
                                      uint32_t samples_per_sec,
                                      void* audio_samples,
                                      uint32_t& n_samples_out,
                                      int64_t* elapsed_time_ms,
                                      int64_t* ntp_time_ms) = 0;

  virtual int OnCapturedDataForChannels(const int* /*voe_channels*/,
                                        int number_of_voe_channels,
                                        const int16_t* /*audio_data*/,
                                        int /*sample_rate*/,
                                        int /*number_of_channels*/,
                                        int /*number_of_frames*/,
                                        int /*audio_delay_milliseconds*/,
                                        int /*current_volume*/,
                                        bool /*key_pressed*/,
                                        bool /*need_audio_processing*/) {
    (void)number_of_voe_channels;
    return 0;
  }

  virtual void OnChannelData(int /*voe_channel*/,
                             const void* /*audio_data*/,
                             int /*bits_per_sample*/,
                             int /*sample_rate*/,
                             int /*number_of_channels*/,
                             int /*number_of_frames*/) {}

  virtual void PushChannelCaptureData(int /*voe_channel*/,
                                      const void* /*audio_data*/,
                                      int /*bits_per_sample*/,
                                      int /*sample_rate*/,
                                      int /*number_of_channels*/,
                                      int /*number_of_frames*/) {}

  virtual void PullPlayoutData(int /*bits_per_sample*/,
                               int /*sample_rate*/,
                               int /*number_of_channels*/,
                               int /*number_of_frames*/,
                               void* /*audio_data*/,
                               int64_t* /*elapsed_time_ms*/,
                               int64_t* /*ntp_time_ms*/) {}

  // One already-encoded frame from the application-fed device.
  virtual int DeliverEncodedData(const uint8_t* /*payload*/,
                                 size_t /*length*/,
                                 int /*payload_type*/,
                                 int /*sample_rate*/,
                                 int /*channels*/,
                                 int /*samples_per_channel*/) {
    return 0;
  }

 protected:
  virtual ~AudioTransport() {}
};

}  // namespace webrtc
