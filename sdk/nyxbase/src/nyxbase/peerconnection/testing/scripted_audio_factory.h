#pragma once

// The audio-device face of a peer-connection factory, scripted: current
// device names, selection by name (which can be refused), volumes that
// refuse levels above 255, levels and the test-sound operations, each call
// logged. Given an audio device module it also selects the named recording
// device on it, as the voice engine would. It makes no media objects.
// Any thread may call it.

#include <stdint.h>
#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/testing/null_peerconnection_factory.h"
#include "talk/app/webrtc/peerconnectioninterface.h"
#include "webrtc/modules/audio_device/include/audio_device.h"

namespace rtcimp {
namespace testing {

class ScriptedAudioFactory : public NullPeerConnectionFactory {
 public:
  // What the test sets and reads; guard with lock() while others may call.
  struct State {
    std::string recording = "mic 0";
    std::string playout = "speaker 0";
    bool refuse_selection = false;
    bool fail_volume_reads = false;
    unsigned int output_volume = 0;
    unsigned int input_volume = 0;
    int input_level = 0;
    int output_level = 0;
    bool mic_test = false;
    bool test_sound = false;
    std::string test_sound_file;
    int test_sound_loop = 0;
    int test_sound_format = 0;
    // One entry per call that changes something: "select mic|spk",
    // "output 255", "input 3".
    std::vector<std::string> calls;
  };

  std::unique_lock<std::mutex> lock() {
    return std::unique_lock<std::mutex>(mutex_);
  }
  // Read under lock() or while no one else calls.
  State& state() { return state_; }
  State Snapshot() {
    std::lock_guard<std::mutex> hold(mutex_);
    return state_;
  }
  // The module whose recording device follows the selection (not taken).
  void set_audio_device_module(webrtc::AudioDeviceModule* adm) {
    std::lock_guard<std::mutex> hold(mutex_);
    adm_ = adm;
  }

  bool GetCurrentAudioDevices(std::string* input_device,
                              std::string* output_device) override {
    std::lock_guard<std::mutex> hold(mutex_);
    *input_device = state_.recording;
    *output_device = state_.playout;
    return true;
  }
  bool SetCurrentAudioDevices(const std::string& input_device,
                              const std::string& output_device) override {
    std::lock_guard<std::mutex> hold(mutex_);
    state_.calls.push_back("select " + input_device + "|" + output_device);
    if (state_.refuse_selection)
      return false;
    if (adm_ && !SelectOnModule(input_device))
      return false;
    state_.recording = input_device;
    state_.playout = output_device;
    return true;
  }
  bool GetOutputVolume(unsigned int* level) override {
    return Read(state_.output_volume, level);
  }
  bool SetOutputVolume(unsigned int level) override {
    return Write("output ", &state_.output_volume, level);
  }
  bool GetInputVolume(unsigned int* level) override {
    return Read(state_.input_volume, level);
  }
  bool SetInputVolume(unsigned int level) override {
    return Write("input ", &state_.input_volume, level);
  }
  bool StartMicTest() override { return Flag(&state_.mic_test, true); }
  bool StopMicTest() override { return Flag(&state_.mic_test, false); }
  bool PlayTestSound(const std::string& file_name,
                     int loop,
                     int file_format) override {
    std::lock_guard<std::mutex> hold(mutex_);
    state_.test_sound = true;
    state_.test_sound_file = file_name;
    state_.test_sound_loop = loop;
    state_.test_sound_format = file_format;
    return true;
  }
  bool StopTestSound() override { return Flag(&state_.test_sound, false); }
  bool IsTestSoundPlaying() override {
    std::lock_guard<std::mutex> hold(mutex_);
    return state_.test_sound;
  }
  int GetInputLevel() override {
    std::lock_guard<std::mutex> hold(mutex_);
    return state_.input_level;
  }
  int GetOutputLevel() override {
    std::lock_guard<std::mutex> hold(mutex_);
    return state_.output_level;
  }

  // Owned by the test: counting does nothing.
  int AddRef() const override { return 1; }
  int Release() const override { return 1; }
  bool HasOneRef() const override { return false; }
  int RefCount() const override { return 1; }

  webrtc::AudioDeviceModule* audio_device_module() override {
    std::lock_guard<std::mutex> hold(mutex_);
    return adm_;
  }

 private:
  bool SelectOnModule(const std::string& name) {
    const int16_t count = adm_->RecordingDevices();
    for (int16_t i = 0; i < count; ++i) {
      char device[webrtc::kAdmMaxDeviceNameSize] = {0};
      char guid[webrtc::kAdmMaxGuidSize] = {0};
      if (adm_->RecordingDeviceName(static_cast<uint16_t>(i), device, guid) ==
              0 &&
          name == device) {
        return adm_->SetRecordingDevice(static_cast<uint16_t>(i)) == 0;
      }
    }
    return false;
  }
  bool Read(const unsigned int& value, unsigned int* level) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (state_.fail_volume_reads)
      return false;
    *level = value;
    return true;
  }
  bool Write(const char* name, unsigned int* value, unsigned int level) {
    std::lock_guard<std::mutex> hold(mutex_);
    state_.calls.push_back(name + std::to_string(level));
    if (level > 255)
      return false;
    *value = level;
    return true;
  }
  bool Flag(bool* flag, bool on) {
    std::lock_guard<std::mutex> hold(mutex_);
    *flag = on;
    return true;
  }

  std::mutex mutex_;
  State state_;
  webrtc::AudioDeviceModule* adm_ = nullptr;
};

}  // namespace testing
}  // namespace rtcimp
