// Parses one payload with the H264 depacketizer. Whatever the bytes, the
// parsed payload must lie within the packet; a bad payload is refused with
// at most one log line.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/base/checks.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_format_h264.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A heap copy: the depacketizer may write into it, and ASan sees reads
  // past its end.
  std::vector<uint8_t> packet(data, data + size);
  webrtc::RtpDepacketizerH264 depacketizer;
  webrtc::ParsedPayload parsed;
  if (depacketizer.Parse(&parsed, packet.data(), packet.size())) {
    RTC_CHECK(parsed.payload >= packet.data());
    RTC_CHECK(parsed.payload + parsed.payload_length <=
              packet.data() + packet.size());
    if (parsed.payload_length > 0) {
      volatile uint8_t sink = parsed.payload[parsed.payload_length - 1];
      (void)sink;
    }
  }
  return 0;
}
