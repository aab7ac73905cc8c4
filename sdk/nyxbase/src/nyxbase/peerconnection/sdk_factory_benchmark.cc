// A create + release cycle of the process-wide factory against starting and
// stopping two bare engine threads, the floor of what the cycle must do.

#include <memory>

#include "benchmark/benchmark.h"
#include "nyx_os/audio_system.h"
#include "nyx_os/virtual_audio_system.h"
#include "src/nyxbase/peerconnection/peerconnectionfactory_creator.h"
#include "src/nyxbase/peerconnection/webrtccommon.h"
#include "talk/media/devices/devicemanager.h"
#include "webrtc/base/thread.h"
#include "webrtc/modules/video_capture/testing/virtual_cameras.h"

namespace {

// Cameras and sound devices that need no hardware.
struct VirtualDevices {
  VirtualDevices() {
    nyx_os::VirtualAudioSystem::Endpoint mic;
    mic.direction = nyx_os::AudioDirection::kCapture;
    mic.id = "{mic}";
    mic.name = "Microphone";
    mic.formats.push_back({48000, 1});
    sound.AddEndpoint(mic);
    nyx_os::VirtualAudioSystem::Endpoint speaker;
    speaker.direction = nyx_os::AudioDirection::kRender;
    speaker.id = "{speaker}";
    speaker.name = "Speaker";
    speaker.formats.push_back({48000, 2});
    sound.AddEndpoint(speaker);
    previous = nyx_os::SetAudioSystem(&sound);
  }
  ~VirtualDevices() { nyx_os::SetAudioSystem(previous); }
  nyx_os::VirtualAudioSystem sound;
  nyx_os::AudioSystem* previous;
  webrtc::test::ScopedVirtualCameras cameras;
};

void BM_TwoBareThreads(benchmark::State& state) {
  for (auto _ : state) {
    rtc::Thread signaling;
    rtc::Thread worker;
    signaling.Start();
    worker.Start();
    worker.Stop();
    signaling.Stop();
  }
}
BENCHMARK(BM_TwoBareThreads)->Unit(benchmark::kMicrosecond);

// The media stack's factory: engines, audio device module, device manager.
void BM_FactoryCycle(benchmark::State& state) {
  VirtualDevices devices;
  for (auto _ : state) {
    if (!rtcimp::GetPeerConnectionFactory()) {
      state.SkipWithError("no factory");
      break;
    }
    rtcimp::FreePeerConnectFactory();
  }
}
BENCHMARK(BM_FactoryCycle)->Unit(benchmark::kMicrosecond);

// The base layer's own part: threads, device manager, the objects it
// keeps, over a factory that costs nothing.
class NullFactory : public rtcimp::BaseFactoryHandle {
 public:
  explicit NullFactory(cricket::DeviceManagerInterface* manager)
      : manager_(manager) {}
  webrtc::PeerConnectionFactoryInterface* factory() const override {
    return reinterpret_cast<webrtc::PeerConnectionFactoryInterface*>(
        const_cast<char*>(&token_));
  }
  cricket::DeviceManagerInterface* device_manager() const override {
    return manager_.get();
  }
  webrtc::AudioDeviceModule* audio_device_module() const override {
    return nullptr;
  }

 private:
  std::unique_ptr<cricket::DeviceManagerInterface> manager_;
  char token_ = 0;
};

std::unique_ptr<rtcimp::BaseFactoryHandle> CreateNull(
    const rtcimp::PeerConnectionFactoryArgs& args) {
  return std::unique_ptr<rtcimp::BaseFactoryHandle>(
      new NullFactory(args.device_manager));
}

void BM_BaseLayerCycle(benchmark::State& state) {
  VirtualDevices devices;
  rtcimp::PeerConnectionFactoryCreator previous =
      rtcimp::SetPeerConnectionFactoryCreator(&CreateNull);
  for (auto _ : state) {
    rtcimp::GetPeerConnectionFactory();
    rtcimp::FreePeerConnectFactory();
  }
  rtcimp::SetPeerConnectionFactoryCreator(previous);
}
BENCHMARK(BM_BaseLayerCycle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
