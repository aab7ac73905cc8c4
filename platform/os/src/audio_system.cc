#include "nyx_os/audio_system.h"

#include <atomic>

#include "alsa_audio_system.h"
#include "nyx_os/virtual_av.h"

namespace nyx_os {

AudioStream::~AudioStream() {}
AudioSystem::~AudioSystem() {}
KeyPressProvider::~KeyPressProvider() {}

namespace {

std::atomic<AudioSystem*> g_installed_audio(nullptr);
std::atomic<KeyPressProvider*> g_installed_keys(nullptr);

}  // namespace

AudioSystem* CurrentAudioSystem() {
  AudioSystem* installed = g_installed_audio;
  if (installed)
    return installed;
  // ALSA, or the virtual sound devices NYX_VIRTUAL_AV asks for.
  static AudioSystem* const real = [] {
    if (VirtualAvDevices* virtual_av = EnvironmentVirtualAv())
      return virtual_av->sound();
    return CreateAlsaAudioSystem();
  }();
  return real;
}

AudioSystem* SetAudioSystem(AudioSystem* system) {
  return g_installed_audio.exchange(system);
}

KeyPressProvider* CurrentKeyPressProvider() {
  KeyPressProvider* installed = g_installed_keys;
  if (installed)
    return installed;
  // Made once and never destroyed: its X connection must not be closed
  // after the library's connection list is gone at exit.
  static KeyPressProvider* const x11 =
      CreateX11KeyPressProvider(nullptr).release();
  return x11;
}

KeyPressProvider* SetKeyPressProvider(KeyPressProvider* provider) {
  return g_installed_keys.exchange(provider);
}

}  // namespace nyx_os
