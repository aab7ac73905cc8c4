#pragma once

// A camera, microphone and speaker listener of the device manager proxy
// that keeps every call it receives, from any thread, in order. A test may
// give it an action to run after each call (outside the listener's own
// lock), for instance one that calls the proxy back.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/capture/devicemanagerproxy.h"

namespace rtcimp {
namespace testing {

class RecordingProxyListener : public DeviceManagerProxy::CameraListener,
                               public DeviceManagerProxy::MicrophoneListener,
                               public DeviceManagerProxy::SpeakerListener {
 public:
  struct Event {
    // The operation's name, e.g. "OnCameraPlugout".
    std::string call;
    std::string id;
    std::string name;
    vexo::nyx::DeviceStatus status = vexo::nyx::ds_none;
    unsigned int volume = 0;
    // Of a camera.
    size_t capabilities = 0;
  };

  virtual ~RecordingProxyListener() {}

  std::vector<Event> events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
  }
  // "call id" per event, the shortest form to compare with a table.
  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const Event& e : events())
      out.push_back(e.call + " " + (e.id.empty() ? e.name : e.id));
    return out;
  }
  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
  }
  // Set before the listener is registered.
  void set_action(std::function<void(const Event&)> action) {
    action_ = std::move(action);
  }

  void OnCameraPlugin(vexo::nyx::Camera camera) override {
    Add("OnCameraPlugin", camera, 0, camera.deviceOptions.getCapabilities().size());
  }
  void OnCameraPlugout(vexo::nyx::Camera camera) override {
    Add("OnCameraPlugout", camera, 0,
        camera.deviceOptions.getCapabilities().size());
  }
  void OnMicrophonePlugin(vexo::nyx::Microphone mic) override {
    Add("OnMicrophonePlugin", mic);
  }
  void OnMicrophonePlugout(vexo::nyx::Microphone mic) override {
    Add("OnMicrophonePlugout", mic);
  }
  void OnRecordingMicrophoneChanged(vexo::nyx::Microphone mic) override {
    Add("OnRecordingMicrophoneChanged", mic);
  }
  void OnMicrophoneVolumeChanged(unsigned int volume) override {
    Add("OnMicrophoneVolumeChanged", vexo::nyx::Device(), volume);
  }
  void OnSpeakerPlugin(vexo::nyx::Speaker speaker) override {
    Add("OnSpeakerPlugin", speaker);
  }
  void OnSpeakerPlugout(vexo::nyx::Speaker speaker) override {
    Add("OnSpeakerPlugout", speaker);
  }
  void OnPlayoutSpeakerChanged(vexo::nyx::Speaker speaker) override {
    Add("OnPlayoutSpeakerChanged", speaker);
  }
  void OnSpeakerVolumeChanged(unsigned int volume) override {
    Add("OnSpeakerVolumeChanged", vexo::nyx::Device(), volume);
  }

 private:
  void Add(const char* call,
           const vexo::nyx::Device& device,
           unsigned int volume = 0,
           size_t capabilities = 0) {
    Event event;
    event.call = call;
    event.id = device.id;
    event.name = device.name;
    event.status = device.status;
    event.volume = volume;
    event.capabilities = capabilities;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(event);
    }
    if (action_)
      action_(event);
  }

  mutable std::mutex mutex_;
  std::vector<Event> events_;
  std::function<void(const Event&)> action_;
};

}  // namespace testing
}  // namespace rtcimp
