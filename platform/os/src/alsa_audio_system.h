#pragma once

#include "nyx_os/audio_system.h"

namespace nyx_os {

// The ALSA sound system (never deleted); endpoints are ALSA's PCM hints.
AudioSystem* CreateAlsaAudioSystem();

}  // namespace nyx_os
