#include "src/nyxbase/rtguid.h"

#include <stdint.h>
#include <stdio.h>

#include "webrtc/base/helpers.h"

namespace rtcbase {

std::string GenerateGUID() {
  // The layout of a system GUID, filled from the process's cryptographic
  // generator, with the version and variant bits of a random GUID.
  const uint32_t data1 = rtc::CreateRandomId();
  const uint32_t middle = rtc::CreateRandomId();
  uint16_t data2 = static_cast<uint16_t>(middle >> 16);
  uint16_t data3 = static_cast<uint16_t>(middle & 0xFFFF);
  uint8_t data4[8];
  for (int half = 0; half < 2; ++half) {
    const uint32_t bits = rtc::CreateRandomId();
    for (int i = 0; i < 4; ++i)
      data4[half * 4 + i] = static_cast<uint8_t>(bits >> (24 - 8 * i));
  }
  data3 = static_cast<uint16_t>((data3 & 0x0FFF) | 0x4000);
  data4[0] = static_cast<uint8_t>((data4[0] & 0x3F) | 0x80);

  char text[33];
  snprintf(text, sizeof(text), "%08x%04x%04x%02x%02x%02x%02x%02x%02x%02x%02x",
           data1, data2, data3, data4[0], data4[1], data4[2], data4[3],
           data4[4], data4[5], data4[6], data4[7]);
  return text;
}

}  // namespace rtcbase
