#pragma once

// The FEC protection factor (FEC packets per media packet × 255, as a share
// of all packets) by rate index (effective bits per frame, in steps of 5
// kbit) and loss index (packet loss × 255, up to 128).

#include <stdint.h>

namespace webrtc {

const int kXorRateRows = 50;
const int kXorLossColumns = 129;

uint8_t XorCodeRate(int rate_index, int loss_index);

}  // namespace webrtc
