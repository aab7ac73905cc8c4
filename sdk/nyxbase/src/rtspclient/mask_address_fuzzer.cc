// The addresses the RTSP client logs come from the application's user (a
// camera's URL with its login). The masked text must keep everything but
// the user info of the authority, and keep no byte of that user info.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "src/rtspclient/rtspclientimp.h"
#include "webrtc/base/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string address(reinterpret_cast<const char*>(data), size);
  const std::string masked = rtcimp::MaskAddressForLog(address);
  const size_t scheme = address.find("://");
  const size_t authority = scheme == std::string::npos ? 0 : scheme + 3;
  size_t end = address.find_first_of("/?#", authority);
  if (end == std::string::npos)
    end = address.size();
  const size_t at = end > authority ? address.rfind('@', end - 1)
                                    : std::string::npos;
  if (at == std::string::npos || at < authority) {
    RTC_CHECK(masked == address);
    return 0;
  }
  // The scheme, "***" and the rest from the last '@' of the authority on.
  RTC_CHECK(masked == address.substr(0, authority) + "***" + address.substr(at));
  return 0;
}
