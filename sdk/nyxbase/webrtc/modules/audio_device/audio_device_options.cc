#include "webrtc/modules/audio_device/audio_device_options.h"

namespace webrtc {

// Constant-initialised: set before any constructor runs.
std::atomic<float> g_playout_scale(1.0f);
std::atomic<float> g_record_scale(1.0f);

}  // namespace webrtc
