#include "talk/media/base/mediachannel.h"

#include "talk/media/base/rtputils.h"
#include "webrtc/base/logging.h"

namespace cricket {

bool MediaChannel::CopyAndSend(const void* data, size_t len, bool rtcp) {
  if (!data || len > kMaxRtpPacketLen) {
    LOG(LS_WARNING) << "Dropping " << (rtcp ? "RTCP" : "RTP") << " packet of "
                    << len << " bytes: larger than " << kMaxRtpPacketLen;
    return false;
  }
  rtc::Buffer packet(static_cast<const uint8_t*>(data), len, kMaxRtpPacketLen);
  return DoSendPacket(&packet, rtcp);
}

}  // namespace cricket
