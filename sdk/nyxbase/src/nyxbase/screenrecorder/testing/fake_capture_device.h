#pragma once

// An audio device module for the audio capture's tests: it logs the steps
// of a start and a stop by name, fails those named in |fail|, mixes the
// speakers in the way the system's device does (the microphone setting is
// always stored; false when the speaker setting does not change) and lets
// the test deliver recorded blocks through the registered callback.

#include <stdint.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "webrtc/base/thread.h"
#include "webrtc/voice/testing/scripted_device_module.h"

namespace rtcimp {
namespace testing {

class FakeCaptureDevice : public webrtc::testing::ScriptedDeviceModule {
 public:
  std::atomic<bool> mixSpeaker{false};
  std::atomic<bool> mixMicrophone{true};
  bool microphoneInitialized = false;
  int systemMuteCalls = 0;

  std::vector<std::string> Steps() const {
    std::lock_guard<std::mutex> lock(stepsMutex_);
    return steps_;
  }

  // The runtime-base thread that initialised the device last.
  std::string InitThread() const {
    std::lock_guard<std::mutex> lock(stepsMutex_);
    return initThread_;
  }

  int32_t Init() override {
    {
      std::lock_guard<std::mutex> lock(stepsMutex_);
      rtc::Thread* current = rtc::Thread::Current();
      initThread_ = current ? current->name() : std::string();
    }
    return Step("Init");
  }
  int32_t Terminate() override { return Step("Terminate"); }
  bool MicrophoneIsInitialized() const override { return microphoneInitialized; }
  int32_t SetRecordingDevice(WindowsDeviceType device) override {
    return Step("SetRecordingDevice(" + std::to_string(device) + ")");
  }
  int32_t SetPlayoutDevice(WindowsDeviceType device) override {
    return Step("SetPlayoutDevice(" + std::to_string(device) + ")");
  }
  int32_t RegisterAudioCallback(webrtc::AudioTransport* transport) override {
    transport_ = transport;
    return Step(transport ? "RegisterAudioCallback" : "RegisterAudioCallback(null)");
  }
  int32_t InitRecording() override { return Step("InitRecording"); }
  int32_t StartRecording() override { return Step("StartRecording"); }
  int32_t StopRecording() override { return Step("StopRecording"); }
  int32_t SetMicrophoneMute(bool enable) override {
    ++systemMuteCalls;
    return Step(std::string("SetMicrophoneMute(") + (enable ? "1" : "0") + ")");
  }
  bool MixSpeakerWithMicrophone(bool speaker, bool microphone) override {
    Step(std::string("Mix(") + (speaker ? "1" : "0") + "," +
         (microphone ? "1" : "0") + ")");
    mixMicrophone = microphone;
    if (fail.count("Mix") || speaker == mixSpeaker)
      return false;
    mixSpeaker = speaker;
    return true;
  }

  // One block from the device's capture thread; false without a callback.
  bool Deliver(const int16_t* samples,
               uint32_t samplesPerChannel,
               uint8_t channels,
               uint32_t rate) {
    webrtc::AudioTransport* transport = transport_;
    if (!transport)
      return false;
    uint32_t level = 0;
    transport->OnRecordedData(samples, samplesPerChannel,
                              static_cast<uint8_t>(2 * channels), channels,
                              rate, 0, 0, 0, false, level);
    return true;
  }

 private:
  int32_t Step(const std::string& name) {
    {
      std::lock_guard<std::mutex> lock(stepsMutex_);
      steps_.push_back(name);
    }
    return fail.count(name) ? -1 : 0;
  }

  mutable std::mutex stepsMutex_;
  std::vector<std::string> steps_;
  std::string initThread_;
  std::atomic<webrtc::AudioTransport*> transport_{nullptr};
};

}  // namespace testing
}  // namespace rtcimp
