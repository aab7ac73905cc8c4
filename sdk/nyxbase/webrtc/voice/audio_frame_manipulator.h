#pragma once

#include <stdint.h>

namespace webrtc {

class AudioFrame;

// Sum of the squares of the first samples_per_channel_ samples, in 64 bits
// so that loud frames do not wrap round and look quiet; stored in the
// frame's energy_ capped at 0xFFFFFFFF.
uint64_t CalculateEnergy(AudioFrame& audioFrame);

// Fades the first 80 sample values in (gains 0 … 1 over 80 steps).
void RampIn(AudioFrame& audioFrame);
// Fades the first 80 sample values out and silences the rest of the frame.
void RampOut(AudioFrame& audioFrame);

}  // namespace webrtc
