// Every header reader on arbitrary bytes: each must stay inside the
// buffer, and a header length it answers must fit the packet.

#include <stddef.h>
#include <stdint.h>

#include "talk/media/base/rtputils.h"
#include "webrtc/base/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int value = 0;
  uint32_t u32 = 0;
  size_t header_len = 0;
  cricket::RtpHeader header;
  cricket::GetRtpPayloadType(data, size, &value);
  cricket::GetRtpSeqNum(data, size, &value);
  cricket::GetRtpTimestamp(data, size, &u32);
  cricket::GetRtpSsrc(data, size, &u32);
  cricket::GetRtpHeader(data, size, &header);
  cricket::GetRtcpType(data, size, &value);
  cricket::GetRtcpSsrc(data, size, &u32);
  cricket::IsRtpPacket(data, size);
  if (cricket::GetRtpHeaderLen(data, size, &header_len))
    RTC_CHECK_LE(header_len, size);
  return 0;
}
