// The first byte picks a sequence of reads (Exp-Golomb codes, bit fields of
// every width, seeks); the rest is the bit stream. Every read must stay within
// the bytes and a failed read must leave the position where it was.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/base/bitbuffer.h"
#include "webrtc/base/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2)
    return 0;
  const uint8_t plan = data[0];
  rtc::BitBuffer buffer(data + 1, size - 1);
  uint32_t value = 0;
  for (size_t step = 0; step < 4 * size; ++step) {
    size_t before_byte, before_bit, after_byte, after_bit;
    buffer.GetCurrentOffset(&before_byte, &before_bit);
    bool ok;
    switch ((plan + step) % 5) {
      case 0:
        ok = buffer.ReadExponentialGolomb(&value);
        break;
      case 1:
        ok = buffer.ReadBits(&value, 1 + (step * 7) % 32);
        break;
      case 2:
        ok = buffer.PeekBits(&value, (step * 5) % 33);
        break;
      case 3:
        ok = buffer.ConsumeBits(step % 11);
        break;
      default:
        ok = buffer.Seek(value % (size + 1), value % 9);
        break;
    }
    buffer.GetCurrentOffset(&after_byte, &after_bit);
    RTC_CHECK(after_byte <= size - 1);
    if (!ok) {
      RTC_CHECK(after_byte == before_byte && after_bit == before_bit);
      if (buffer.RemainingBitCount() == 0)
        break;
    }
  }
  return 0;
}
