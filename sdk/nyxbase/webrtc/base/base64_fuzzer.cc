// Base64 text under every combination of decode flags (the first byte picks
// it): decoding stays within the text, and what decodes re-encodes to a text
// that decodes strictly to the same bytes. Under the strict flags the
// re-encoding is the text itself. The bytes encoded decode back exactly.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "webrtc/base/base64.h"
#include "webrtc/base/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const int parse = 1 + data[0] % 3;
  const int pad = 4 * (1 + (data[0] >> 2) % 3);
  const int term = 16 * (1 + (data[0] >> 4) % 3);
  const rtc::Base64DecodeFlags flags = parse | pad | term;
  const char* text = reinterpret_cast<const char*>(data + 1);
  const size_t len = size - 1;

  std::string decoded;
  size_t used = 0;
  const bool ok = rtc::Base64::Decode(text, len, flags, &decoded, &used);
  RTC_CHECK_LE(used, len);
  RTC_CHECK_LE(decoded.size(), len / 4 * 3 + 3);
  std::vector<uint8_t> as_bytes;
  RTC_CHECK_EQ(ok, rtc::Base64::Decode(text, len, flags, &as_bytes, nullptr));
  RTC_CHECK(std::string(as_bytes.begin(), as_bytes.end()) == decoded);
  if (ok) {
    const std::string again = rtc::Base64::Encode(decoded);
    std::string round;
    RTC_CHECK(rtc::Base64::Decode(again, rtc::Base64::DO_STRICT, &round,
                                  nullptr));
    RTC_CHECK(round == decoded);
    if (flags == rtc::Base64::DO_STRICT)
      RTC_CHECK(again == std::string(text, len));
  }

  // The raw bytes as data.
  std::string encoded;
  rtc::Base64::Encode(text, len, &encoded);
  RTC_CHECK_EQ(encoded.size(), (len + 2) / 3 * 4);
  RTC_CHECK(rtc::Base64::IsBase64Encoded(encoded.substr(0, encoded.find('='))));
  std::string back;
  RTC_CHECK(rtc::Base64::Decode(encoded, rtc::Base64::DO_STRICT, &back,
                                nullptr));
  RTC_CHECK(back == std::string(text, len));
  return 0;
}
