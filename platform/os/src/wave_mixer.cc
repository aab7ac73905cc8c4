#include "nyx_os/wave_mixer.h"

#include <atomic>

#include "nyx_os/endpoint_wave_mixer.h"

namespace nyx_os {

WaveMixerSystem::~WaveMixerSystem() = default;

namespace {

std::atomic<WaveMixerSystem*> g_installed{nullptr};

}  // namespace

WaveMixerSystem* CurrentWaveMixerSystem() {
  // Linux has no wave mixers: the sound system's endpoints, with their
  // volume and mute, serve as the mixers of the wave devices made of them.
  static EndpointWaveMixerSystem endpoints;
  WaveMixerSystem* installed = g_installed.load();
  return installed ? installed : &endpoints;
}

WaveMixerSystem* SetWaveMixerSystem(WaveMixerSystem* system) {
  return g_installed.exchange(system);
}

}  // namespace nyx_os
