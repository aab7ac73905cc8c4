#include "nyx_os/wave_mixer.h"

#include <atomic>

namespace nyx_os {

WaveMixerSystem::~WaveMixerSystem() = default;

namespace {

// Linux has no wave mixer devices; volume and mute of real devices go
// through the audio system's endpoints instead.
class NoWaveMixerSystem : public WaveMixerSystem {
 public:
  int MixerCount() override { return 0; }
  int DestinationCount(int) override { return 0; }
  bool GetDestination(int, int, MixerLine*) override { return false; }
  bool GetSource(int, int, int, MixerLine*) override { return false; }
  bool GetLineControls(int, uint32_t, std::vector<MixerControl>*) override {
    return false;
  }
  bool GetMultiplexerValues(int, uint32_t, std::vector<uint32_t>*) override {
    return false;
  }
  int MixerOfWaveDevice(bool, int, int) override { return -1; }
  bool OpenMixer(int) override { return false; }
  void CloseMixer(int) override {}
  bool GetControlValue(int, uint32_t, uint32_t*) override { return false; }
  bool SetControlValue(int, uint32_t, uint32_t) override { return false; }
};

std::atomic<WaveMixerSystem*> g_installed{nullptr};

}  // namespace

WaveMixerSystem* CurrentWaveMixerSystem() {
  static NoWaveMixerSystem none;
  WaveMixerSystem* installed = g_installed.load();
  return installed ? installed : &none;
}

WaveMixerSystem* SetWaveMixerSystem(WaveMixerSystem* system) {
  return g_installed.exchange(system);
}

}  // namespace nyx_os
