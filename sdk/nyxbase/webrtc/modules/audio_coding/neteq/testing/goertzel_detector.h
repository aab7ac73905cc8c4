#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace webrtc {
namespace test {

// Power of one frequency by the Goertzel recursion, normalised so that a
// sine of amplitude A gives about A^2 / 4.
double GoertzelPower(const int16_t* samples, size_t length, int rate_hz,
                     double frequency_hz);
// The DTMF event (0-9, 10 = *, 11 = #, 12-15 = A-D) whose two tones carry
// most power, or -1 when no row and column tone stands 10 dB above the
// others.
int DetectDtmfEvent(const int16_t* samples, size_t length, int rate_hz);

}  // namespace test
}  // namespace webrtc
