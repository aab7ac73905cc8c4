#pragma once

#include "webrtc/base/checks.h"

namespace webrtc {

// a / b where b must divide a: sample rates become samples per 10 ms and
// frame sizes become packet sizes this way. A remainder is a contract
// violation of the caller and ends the process, and so does a divisor of 0
// (a rate under 1 kHz turned into samples per ms), which would otherwise
// trap without a word.
template <typename T>
T CheckedDivExact(T a, T b) {
  RTC_CHECK_NE(b, static_cast<T>(0));
  RTC_CHECK_EQ(a % b, static_cast<T>(0));
  return a / b;
}

}  // namespace webrtc
