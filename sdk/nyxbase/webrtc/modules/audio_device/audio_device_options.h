#pragma once

// The process-wide gains the audio device buffer applies: engine options 16
// (playout) and 17 (recording), each 1.0 by default. The engine option
// store of the SDK writes them; they live here so that the device layer
// need not reach up into the SDK's utility layer.

#include <atomic>

namespace webrtc {

extern std::atomic<float> g_playout_scale;
extern std::atomic<float> g_record_scale;

}  // namespace webrtc
