// Walks the input as a received compound RTCP datagram, once with and once
// without the reduced-size allowance, and checks that every item's content
// stays within its bounds.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "webrtc/base/checks.h"
#include "webrtc/modules/rtp_rtcp/source/rtcp_compound_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool reduced : {true, false}) {
    webrtc::RtcpCompoundParser parser(data, size, reduced);
    size_t items = 0;
    for (webrtc::RtcpItemKind kind = parser.First();
         kind != webrtc::kRtcpItemNone; kind = parser.Next()) {
      const webrtc::RtcpItem& item = parser.CurrentItem();
      RTC_CHECK(parser.BytesLeftInPacket() <= size);
      switch (kind) {
        case webrtc::kRtcpItemSdesCname:
          RTC_CHECK(strlen(item.cname.cname) < webrtc::kRtcpCnameSize);
          break;
        case webrtc::kRtcpItemAppData:
          RTC_CHECK(item.app_data.size <= webrtc::kRtcpAppDataSize);
          RTC_CHECK(item.app_data.size % 4 == 0 || item.app_data.size < 128);
          break;
        case webrtc::kRtcpItemRpsi:
          RTC_CHECK(item.rpsi.number_of_valid_bits <=
                    webrtc::kRtcpRpsiDataSize * 8);
          break;
        default:
          break;
      }
      // Every item consumes input: a walk can never hand out more items
      // than there are bytes.
      RTC_CHECK(++items <= size);
    }
  }
  return 0;
}
