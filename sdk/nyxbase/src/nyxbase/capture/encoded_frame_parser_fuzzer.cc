// The first byte picks the codec (even: H.264, odd: H.265); the rest is one
// access unit as an application might hand it in. Nothing may read outside
// it, and every unit found must lie inside it, behind a start code and in
// order.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "src/nyxbase/capture/encoded_frame_parser.h"
#include "webrtc/base/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const rtcimp::EncodedCodec codec = (data[0] & 1)
                                         ? rtcimp::EncodedCodec::kH265
                                         : rtcimp::EncodedCodec::kH264;
  // A copy of exactly the unit's size, so that the sanitizer sees any read
  // past its end.
  std::vector<uint8_t> unit(data + 1, data + size);
  rtcimp::EncodedFrameLayout layout;
  if (!rtcimp::ParseEncodedFrame(codec, unit.data(), unit.size(), &layout))
    return 0;
  RTC_CHECK(layout.count >= 1);
  RTC_CHECK(layout.count <= rtcimp::EncodedFrameLayout::kMaxUnits);
  size_t previous_end = 0;
  for (size_t i = 0; i < layout.count; ++i) {
    const rtcimp::EncodedFrameLayout::Unit& u = layout.units[i];
    RTC_CHECK(u.offset >= previous_end + 3);
    RTC_CHECK(u.length >= 1);
    RTC_CHECK(u.offset + u.length <= unit.size());
    RTC_CHECK(unit[u.offset - 1] == 1 && unit[u.offset - 2] == 0 &&
              unit[u.offset - 3] == 0);
    previous_end = u.offset + u.length;
  }
  return 0;
}
