// Parses the bytes as an H264 SPS body. A parse that succeeds gives a
// picture of at least one pixel each way.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/base/checks.h"
#include "webrtc/modules/rtp_rtcp/source/h264_sps_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> sps(data, data + size);
  webrtc::H264SpsParser parser(sps.data(), sps.size());
  if (parser.Parse()) {
    RTC_CHECK(parser.width() > 0);
    RTC_CHECK(parser.height() > 0);
  } else {
    RTC_CHECK(parser.width() == 0 && parser.height() == 0);
  }
  return 0;
}
