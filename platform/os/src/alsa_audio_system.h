#pragma once

#include <memory>
#include <string>

#include "nyx_os/audio_system.h"

namespace nyx_os {

// The ALSA sound system (never deleted); endpoints are ALSA's PCM hints,
// and arrivals and removals are noticed on the device nodes in /dev/snd.
AudioSystem* CreateAlsaAudioSystem();
// The same, watching |device_directory| instead: for tests.
std::unique_ptr<AudioSystem> CreateAlsaAudioSystemWatching(
    const std::string& device_directory);

// The control device whose mixer holds the volume and switch of PCM
// |pcm_id|: "hw:<card>" of the card the id names ("CARD=<card>", or
// "hw:"/"plughw:" followed by the card), else "default".
std::string AlsaMixerDevice(const std::string& pcm_id);

}  // namespace nyx_os
