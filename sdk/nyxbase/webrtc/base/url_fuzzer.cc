// A URL text as a user, a proxy setting or a server's redirect gives it:
// parsed by rtc::Url, and URL-decoded. The parts must keep their forms (the
// path starts with '/', the query with '?'), writing the URL back and reading
// it again must give the same host and port, and decoding never grows the
// text or writes past the buffer.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "webrtc/base/checks.h"
#include "webrtc/base/httpcommon.h"
#include "webrtc/base/stringencode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  rtc::Url url(text);
  RTC_CHECK(!url.path().empty() && url.path()[0] == '/');
  RTC_CHECK(url.query().empty() || url.query()[0] == '?');
  RTC_CHECK(url.host().find_first_of("/?#") == std::string::npos);
  if (url.host().find('@') == std::string::npos) {
    rtc::Url again(url.url());
    RTC_CHECK_EQ(url.host(), again.host());
    RTC_CHECK_EQ(url.port(), again.port());
    RTC_CHECK_EQ(url.secure(), again.secure());
  }
  rtc::Url address;
  address.set_address(text.data(), text.size());
  address.set_full_path(text.data(), text.size());
  RTC_CHECK(!address.path().empty());

  const std::string decoded = rtc::url_decode(text);
  RTC_CHECK_LE(decoded.size(), text.size());
  // A short buffer: the output is cut and still terminated.
  for (size_t buflen : {size_t{1}, size_t{2}, size / 2 + 1}) {
    std::vector<char> buffer(buflen + 1, '\x7f');
    const size_t n =
        rtc::url_decode(buffer.data(), buflen, text.data(), text.size());
    RTC_CHECK_LT(n, buflen);
    RTC_CHECK_EQ('\0', buffer[n]);
    RTC_CHECK_EQ('\x7f', buffer[buflen]);
  }
  return 0;
}
