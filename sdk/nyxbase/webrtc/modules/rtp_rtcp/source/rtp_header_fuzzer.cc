// Parses the input as a received RTP packet with every extension type
// registered (the first byte picks which ids carry them), and checks that
// what the parse claims lies inside the packet.

#include <stddef.h>
#include <stdint.h>

#include "webrtc/base/checks.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  webrtc::RtpHeaderExtensionMap map;
  const uint8_t shift = data[0] % 14;
  for (int type = 1; type <= 8; ++type) {
    map.Register(static_cast<webrtc::RTPExtensionType>(type),
                 static_cast<uint8_t>(1 + (type - 1 + shift) % 14));
  }
  // Id 14 with no type behind it, when free.
  map.Register(webrtc::kRtpExtensionNone, 14);
  webrtc::RTPHeader header;
  const bool ok = webrtc::ParseRtpHeader(data + 1, size - 1, &header, &map);
  if (ok) {
    RTC_CHECK(header.headerLength >= 12);
    RTC_CHECK(static_cast<size_t>(header.headerLength + header.paddingLength) <=
              size - 1);
    RTC_CHECK(header.numCSRCs <= 15);
  }
  return 0;
}
