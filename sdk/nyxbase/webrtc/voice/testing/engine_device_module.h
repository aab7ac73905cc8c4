#pragma once

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "webrtc/modules/audio_device/audio_device_impl.h"
#include "webrtc/modules/audio_device/testing/recording_audio_device_generic.h"

namespace webrtc {
namespace testing {

// A device module whose engine-facing steps can be made to fail one by one
// by name, that keeps real playing and recording state and a chosen
// microphone maximum, and lists the steps the engine called in order.
class EngineDeviceModule : public AudioDeviceModuleImpl {
 public:
  EngineDeviceModule() : AudioDeviceModuleImpl(7, kPlatformDefaultAudio) {
    CheckPlatform();
    set_device(new RecordingAudioDeviceGeneric());
    AttachAudioBuffer();
  }

  void Fail(const std::string& step) { failing_.insert(step); }
  std::vector<std::string> Steps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return steps_;
  }
  void ClearSteps() {
    std::lock_guard<std::mutex> lock(mutex_);
    steps_.clear();
  }
  std::atomic<uint32_t> max_microphone_volume{255};
  AudioTransport* transport() const { return transport_; }
  AudioDeviceObserver* observer() const { return observer_; }

  int32_t RegisterEventObserver(AudioDeviceObserver* observer) override {
    if (Step("RegisterEventObserver"))
      return -1;
    observer_ = observer;
    return AudioDeviceModuleImpl::RegisterEventObserver(observer);
  }
  int32_t RegisterAudioCallback(AudioTransport* transport) override {
    if (Step("RegisterAudioCallback"))
      return -1;
    transport_ = transport;
    return AudioDeviceModuleImpl::RegisterAudioCallback(transport);
  }
  int32_t Init() override { return Step("Init") ? -1 : AudioDeviceModuleImpl::Init(); }
  int32_t Terminate() override {
    return Step("Terminate") ? -1 : AudioDeviceModuleImpl::Terminate();
  }
  int32_t SetPlayoutDevice(WindowsDeviceType) override { return Result("SetPlayoutDevice"); }
  int32_t SetRecordingDevice(WindowsDeviceType) override {
    return Result("SetRecordingDevice");
  }
  int32_t InitSpeaker() override { return Result("InitSpeaker"); }
  int32_t InitMicrophone() override { return Result("InitMicrophone"); }
  int32_t StereoPlayoutIsAvailable(bool* available) const override {
    if (Step("StereoPlayoutIsAvailable"))
      return -1;
    *available = true;
    return 0;
  }
  int32_t SetStereoPlayout(bool) override { return Result("SetStereoPlayout"); }
  int32_t StereoRecordingIsAvailable(bool* available) const override {
    if (Step("StereoRecordingIsAvailable"))
      return -1;
    *available = false;
    return 0;
  }
  int32_t SetStereoRecording(bool) override { return Result("SetStereoRecording"); }
  int32_t SetAGC(bool) override { return Result("SetAGC"); }
  int32_t InitPlayout() override { return Result("InitPlayout"); }
  int32_t StartPlayout() override {
    if (Step("StartPlayout"))
      return -1;
    playing_ = true;
    return 0;
  }
  int32_t StopPlayout() override {
    if (Step("StopPlayout"))
      return -1;
    playing_ = false;
    return 0;
  }
  bool Playing() const override { return playing_; }
  int32_t InitRecording() override { return Result("InitRecording"); }
  int32_t StartRecording() override {
    if (Step("StartRecording"))
      return -1;
    recording_ = true;
    return 0;
  }
  int32_t StopRecording() override {
    if (Step("StopRecording"))
      return -1;
    recording_ = false;
    return 0;
  }
  bool Recording() const override { return recording_; }
  int32_t MaxMicrophoneVolume(uint32_t* max_volume) const override {
    *max_volume = max_microphone_volume;
    return 0;
  }
  int32_t PlayoutDelay(uint16_t* delay_ms) const override {
    if (Step("PlayoutDelay"))
      return -1;
    *delay_ms = playout_delay_ms;
    return 0;
  }
  std::atomic<uint16_t> playout_delay_ms{0};

 private:
  // True when the step is to fail.
  bool Step(const std::string& name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    steps_.push_back(name);
    return failing_.count(name) > 0;
  }
  int32_t Result(const std::string& name) { return Step(name) ? -1 : 0; }

  mutable std::mutex mutex_;
  mutable std::vector<std::string> steps_;
  std::set<std::string> failing_;
  std::atomic<bool> playing_{false};
  std::atomic<bool> recording_{false};
  AudioTransport* transport_ = nullptr;
  AudioDeviceObserver* observer_ = nullptr;
};

}  // namespace testing
}  // namespace webrtc
