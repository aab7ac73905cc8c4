#pragma once

// A peer-connection factory that the base layer creates through its
// creator seam: it records how it was created and hands out a scripted
// device manager and audio device module, so that tests of the factory's
// cycle and of the device lists need no media stack.
//
//   rtcimp::testing::FakeFactoryScope fake;   // installs the creator
//   fake.devices()->cameras = {cricket::Device("Cam", "id-1")};
//   std::vector<vexo::nyx::Camera> cameras;
//   rtcimp::GetCameras(cameras);
//   rtcimp::FreePeerConnectFactory();

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "src/nyxbase/peerconnection/peerconnectionfactory_creator.h"
#include "src/nyxbase/peerconnection/testing/scripted_audio_factory.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "talk/media/base/testing/fakevideocapturer.h"
#include "talk/media/devices/stubdevicemanager.h"
#include "webrtc/base/thread.h"
#include "webrtc/voice/testing/scripted_device_module.h"

namespace rtcimp {
namespace testing {

// Lists set by the test; each list can be made to fail.
class ScriptedDeviceManager : public cricket::StubDeviceManager {
 public:
  std::vector<cricket::Device> cameras;
  std::vector<cricket::Device> microphones;
  std::vector<cricket::Device> speakers;
  std::vector<rtc::DesktopDescription> desktops;
  std::vector<rtc::WindowDescription> windows;
  bool fail_cameras = false;
  bool fail_microphones = false;
  bool fail_speakers = false;
  std::atomic<int> terminated{0};
  // Camera capturers made so far; each is a scripted capturer.
  mutable std::atomic<int> cameras_created{0};

  void Terminate() override { ++terminated; }
  cricket::VideoCapturer* CreateVideoCapturer(
      const cricket::Device&) const override {
    ++cameras_created;
    return new rtc::RefCountedObject<cricket::FakeVideoCapturer>();
  }
  bool GetVideoCaptureDevices(std::vector<cricket::Device>* devs) override {
    return Copy(cameras, fail_cameras, devs);
  }
  bool GetAudioInputDevices(std::vector<cricket::Device>* devs) override {
    return Copy(microphones, fail_microphones, devs);
  }
  bool GetAudioOutputDevices(std::vector<cricket::Device>* devs) override {
    return Copy(speakers, fail_speakers, devs);
  }
  bool GetDesktops(std::vector<rtc::DesktopDescription>* out) override {
    *out = desktops;
    return true;
  }
  bool GetWindows(std::vector<rtc::WindowDescription>* out) override {
    *out = windows;
    return true;
  }

 private:
  static bool Copy(const std::vector<cricket::Device>& from,
                   bool fail,
                   std::vector<cricket::Device>* to) {
    if (fail)
      return false;
    *to = from;
    return true;
  }
};

// Installs the fake creator for its lifetime (one scope at a time).
class FakeFactoryScope {
 public:
  // One creation as the base layer asked for it.
  struct Call {
    PeerConnectionFactoryArgs args;
    std::string signaling_name;
    std::string worker_name;
    rtc::Thread* caller = nullptr;
  };

  FakeFactoryScope()
      : devices_(new ScriptedDeviceManager),
        previous_(SetPeerConnectionFactoryCreator(&Create)) {
    current_ = this;
  }
  // A factory still made by this scope goes first: it points into it.
  ~FakeFactoryScope() {
    if (live_ > 0)
      FreePeerConnectFactory();
    SetPeerConnectionFactoryCreator(previous_);
    current_ = nullptr;
  }

  // Creation answers null while set.
  std::atomic<bool> fail{false};
  // The factory reports the device manager the base layer made (the
  // platform's) instead of the scripted one.
  bool report_given_device_manager = false;
  // Without, the factory has no audio device module.
  bool with_audio_device_module = true;

  ScriptedDeviceManager* devices() { return devices_.get(); }
  // The factory the base layer gets: its audio-device operations.
  ScriptedAudioFactory* audio() { return &audio_factory_; }
  webrtc::testing::ScriptedDeviceModule* adm() { return &adm_; }
  // The factory's module from now on (not taken); null: adm().
  void set_audio_device_module(webrtc::AudioDeviceModule* adm) {
    adm_override_ = adm;
  }
  // The factory the base layer gets from now on (not taken); null: audio().
  void set_factory(webrtc::PeerConnectionFactoryInterface* factory) {
    factory_override_ = factory;
  }
  int created() const { return created_; }
  int live() const { return live_; }
  std::vector<Call> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  class Handle : public BaseFactoryHandle {
   public:
    Handle(FakeFactoryScope* scope, cricket::DeviceManagerInterface* given)
        : scope_(scope), given_(given) {
      ++scope_->live_;
    }
    ~Handle() override { --scope_->live_; }
    webrtc::PeerConnectionFactoryInterface* factory() const override {
      if (scope_->factory_override_)
        return scope_->factory_override_;
      return &scope_->audio_factory_;
    }
    cricket::DeviceManagerInterface* device_manager() const override {
      if (scope_->report_given_device_manager)
        return given_.get();
      return scope_->devices_.get();
    }
    webrtc::AudioDeviceModule* audio_device_module() const override {
      if (!scope_->with_audio_device_module)
        return nullptr;
      if (scope_->adm_override_)
        return scope_->adm_override_;
      return &scope_->adm_;
    }

   private:
    FakeFactoryScope* const scope_;
    std::unique_ptr<cricket::DeviceManagerInterface> given_;
  };

  static std::unique_ptr<BaseFactoryHandle> Create(
      const PeerConnectionFactoryArgs& args) {
    FakeFactoryScope* scope = current_;
    Call call;
    call.args = args;
    call.signaling_name = args.signaling_thread->name();
    call.worker_name = args.worker_thread->name();
    call.caller = rtc::Thread::Current();
    {
      std::lock_guard<std::mutex> lock(scope->mutex_);
      scope->calls_.push_back(call);
    }
    if (scope->fail) {
      delete args.device_manager;
      return nullptr;
    }
    ++scope->created_;
    return std::unique_ptr<BaseFactoryHandle>(
        new Handle(scope, args.device_manager));
  }

  static FakeFactoryScope* current_;

  std::unique_ptr<ScriptedDeviceManager> devices_;
  webrtc::testing::ScriptedDeviceModule adm_;
  ScriptedAudioFactory audio_factory_;
  webrtc::AudioDeviceModule* adm_override_ = nullptr;
  webrtc::PeerConnectionFactoryInterface* factory_override_ = nullptr;
  PeerConnectionFactoryCreator previous_;
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::atomic<int> created_{0};
  std::atomic<int> live_{0};
};

inline FakeFactoryScope* FakeFactoryScope::current_ = nullptr;

}  // namespace testing
}  // namespace rtcimp
