#include "nyx_os/wave_audio.h"

#include <atomic>

#include "nyx_os/endpoint_wave_audio.h"

namespace nyx_os {

WaveAudioSystem::~WaveAudioSystem() = default;

namespace {

std::atomic<WaveAudioSystem*> g_installed{nullptr};

}  // namespace

WaveAudioSystem* CurrentWaveAudioSystem() {
  // Linux has no wave devices of its own: the sound system's endpoints
  // serve. Never destroyed: its pumps must not outlive the sound system.
  static WaveAudioSystem* const endpoints = new EndpointWaveAudioSystem();
  WaveAudioSystem* installed = g_installed.load();
  return installed ? installed : endpoints;
}

WaveAudioSystem* SetWaveAudioSystem(WaveAudioSystem* system) {
  return g_installed.exchange(system);
}

}  // namespace nyx_os
