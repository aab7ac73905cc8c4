#pragma once

#include <stdint.h>

#include <atomic>
#include <memory>

#include "webrtc/modules/audio_device/include/audio_device.h"
#include "webrtc/modules/audio_device/include/audio_device_defines.h"

namespace webrtc {

class CriticalSectionWrapper;
class FileWrapper;

// The exchange point between a device's threads and the voice engine: the
// capture thread hands in recorded blocks with their delays, the render
// thread asks for playout blocks. Applies the process-wide recording and
// playout gains, picks one channel of a stereo capture and can dump either
// direction, unscaled, to a raw file.
class AudioDeviceBuffer {
 public:
  AudioDeviceBuffer();
  virtual ~AudioDeviceBuffer();

  virtual int32_t SetRecordingSampleRate(uint32_t fsHz);
  virtual int32_t SetPlayoutSampleRate(uint32_t fsHz);
  virtual int32_t SetRecordingChannels(uint8_t channels);
  virtual int32_t SetPlayoutChannels(uint8_t channels);
  virtual int32_t SetRecordedBuffer(const void* audio_buffer,
                                    uint32_t n_samples);
  virtual void SetDelayData(int play_delay_ms,
                            int rec_delay_ms,
                            int clock_drift);
  virtual int32_t DeliverRecordedData();
  virtual int32_t RequestPlayoutData(uint32_t n_samples);
  virtual int32_t GetPlayoutData(void* audio_buffer);

  void SetId(int32_t id);
  int32_t RegisterAudioCallback(AudioTransport* audio_callback);
  AudioTransport* CurrentTransport();

  uint32_t RecordingSampleRate() const;
  uint32_t PlayoutSampleRate() const;
  uint8_t RecordingChannels() const;
  uint8_t PlayoutChannels() const;

  int32_t SetRecordingChannel(AudioDeviceModule::ChannelType channel);
  int32_t RecordingChannel(AudioDeviceModule::ChannelType* channel) const;

  int32_t SetCurrentMicLevel(uint32_t level);
  uint32_t NewMicLevel() const;
  int32_t SetTypingStatus(bool typing_status);

  int32_t StartInputFileRecording(const char* file_name_utf8);
  int32_t StopInputFileRecording();
  int32_t StartOutputFileRecording(const char* file_name_utf8);
  int32_t StopOutputFileRecording();

  // Applies |gain| to |count| samples in place with the device layer's
  // rule: within 0.01 of 1 nothing changes; above 1 samples beyond
  // 32767 / gain saturate.
  static void ApplyGain(int16_t* samples, uint32_t count, float gain);

 private:
  const std::unique_ptr<CriticalSectionWrapper> crit_sect_;
  const std::unique_ptr<CriticalSectionWrapper> crit_sect_cb_;
  AudioTransport* ptr_cb_audio_transport_;

  std::atomic<int32_t> id_;
  std::atomic<uint32_t> rec_sample_rate_;
  std::atomic<uint32_t> play_sample_rate_;
  std::atomic<uint8_t> rec_channels_;
  std::atomic<uint8_t> play_channels_;
  AudioDeviceModule::ChannelType rec_channel_;
  uint32_t rec_bytes_per_sample_;
  uint32_t play_bytes_per_sample_;

  int8_t rec_buffer_[kMaxBufferSizeBytes];
  uint32_t rec_samples_;
  uint32_t rec_size_;
  int8_t play_buffer_[kMaxBufferSizeBytes];
  uint32_t play_samples_;
  uint32_t play_size_;

  const std::unique_ptr<FileWrapper> rec_file_;
  const std::unique_ptr<FileWrapper> play_file_;

  std::atomic<uint32_t> current_mic_level_;
  std::atomic<uint32_t> new_mic_level_;
  std::atomic<bool> typing_status_;
  std::atomic<int> play_delay_ms_;
  std::atomic<int> rec_delay_ms_;
  std::atomic<int> clock_drift_;
  std::atomic<int> high_delay_counter_;
};

}  // namespace webrtc
