#pragma once

// Results of the codec interface.

#include <stdint.h>

namespace webrtc {

// Decoded, but corrupt: ask the sender for a slice-loss indication.
const int32_t kCodecRequestSli = 2;
// Nothing decoded yet, or no callback.
const int32_t kCodecNoOutput = 1;
const int32_t kCodecOk = 0;
// The codec library failed; the frame cannot be decoded.
const int32_t kCodecError = -1;
// Allocation or library initialisation failed.
const int32_t kCodecMemory = -3;
const int32_t kCodecParameterError = -4;
// The frame is too large for the format.
const int32_t kCodecSizeError = -5;
// Not initialised, or no callback registered.
const int32_t kCodecUninitialized = -7;
// An application's decoder asks to be replaced by the software one.
const int32_t kCodecFallbackSoftware = -13;
// VP8 screen sharing produced no data for a stream that is sent.
const int32_t kCodecTargetBitrateOvershoot = -14;

}  // namespace webrtc
