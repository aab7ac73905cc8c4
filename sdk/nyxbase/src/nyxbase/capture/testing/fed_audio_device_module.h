/*
 * Answers device listing from a single atomic count and records external input instead of playing
 * it into a pipeline. Both input methods build an Input with their own copy of the bytes and hand
 * it to Keep, which appends it under inputs_mutex_; tests read the list back as a copy, so input
 * may go on arriving meanwhile. The count needs no lock, as each call reads it once.
 */
#pragma once

// A scripted audio device module as the SDK's extended module lists it:
// recording devices "mic 0", "mic 1", ... and, last, the application-fed
// "fake_audio_device"; it keeps what reaches the external PCM and encoded
// inputs. The device count may change while other threads list devices.

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "webrtc/voice/testing/scripted_device_module.h"

namespace rtcimp {
namespace testing {

class FedAudioDeviceModule : public webrtc::testing::ScriptedDeviceModule {
 public:
  // PCM input sets the rate, channels and data and leaves the other fields at their defaults;
  // encoded input sets them all.
  struct Input {
    uint32_t timestamp = 0;
    int32_t payload_type = -1;  // -1: PCM
    int32_t sample_rate = 0;
    int32_t samples_per_channel = 0;
    int32_t channels = 0;
    std::vector<uint8_t> data;
  };

  // Recording devices in all, the fed one included.
  std::atomic<int16_t> recording_devices{3};

  std::vector<Input> inputs() const {
    std::lock_guard<std::mutex> lock(inputs_mutex_);
    return inputs_;
  }
  size_t input_count() const {
    std::lock_guard<std::mutex> lock(inputs_mutex_);
    return inputs_.size();
  }

  int16_t RecordingDevices() override { return recording_devices; }
  int32_t RecordingDeviceName(uint16_t index,
                              char name[webrtc::kAdmMaxDeviceNameSize],
                              char guid[webrtc::kAdmMaxGuidSize]) override {
    // Read once, so the range check and the test for the last device agree even if the count
    // changes in between.
    const int16_t count = recording_devices;
    if (index >= count)
      return -1;
    // With a count of 3, indexes 0 and 1 are mics, 2 is the fed device and 3 is refused. Raising
    // the count to 4 turns index 2 into "mic 2" and moves the fed device to 3, so an index should
    // not be kept across a change.
    if (index == count - 1) {
      snprintf(name, webrtc::kAdmMaxDeviceNameSize, "fake_audio_device");
      snprintf(guid, webrtc::kAdmMaxGuidSize, "fake_audio_device_unique_id");
    } else {
      snprintf(name, webrtc::kAdmMaxDeviceNameSize, "mic %d", index);
      snprintf(guid, webrtc::kAdmMaxGuidSize, "{mic %d}", index);
    }
    return 0;
  }
  int32_t InputExternalAudio(int32_t sample_rate,
                             int32_t channels,
                             const uint8_t* data,
                             uint32_t size) override {
    Input input;
    input.sample_rate = sample_rate;
    input.channels = channels;
    // size counts bytes, not samples. The copy lets the caller reuse its buffer after the call.
    input.data.assign(data, data + size);
    Keep(input);
    return 0;
  }
  int32_t InputExternalEncodedAudio(uint32_t timestamp,
                                    int32_t payload_type,
                                    int32_t sample_rate,
                                    int32_t samples_per_channel,
                                    int32_t channels,
                                    const uint8_t* data,
                                    uint32_t length) override {
    Input input;
    input.timestamp = timestamp;
    input.payload_type = payload_type;
    input.sample_rate = sample_rate;
    input.samples_per_channel = samples_per_channel;
    input.channels = channels;
    input.data.assign(data, data + length);
    Keep(input);
    return 0;
  }

 private:
  void Keep(const Input& input) {
    std::lock_guard<std::mutex> lock(inputs_mutex_);
    inputs_.push_back(input);
  }

  mutable std::mutex inputs_mutex_;
  std::vector<Input> inputs_;
};

}  // namespace testing
}  // namespace rtcimp
