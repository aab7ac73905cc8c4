#pragma once

#include <stddef.h>
#include <stdint.h>

#include "webrtc/common_types.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_rtcp_defines.h"

namespace webrtc {

// Parses received RTP headers with the extensions registered for
// receiving. Thread-safe: packets may be parsed on the network thread while
// another thread registers extensions.
class RtpHeaderParser {
 public:
  // A new parser with no extensions; the caller owns it.
  static RtpHeaderParser* Create();
  static bool IsRtcp(const uint8_t* packet, size_t length);

  virtual ~RtpHeaderParser() {}

  // Resets |header| and parses |packet| into it; true for well-formed RTP.
  virtual bool Parse(const uint8_t* packet, size_t length,
                     RTPHeader* header) const = 0;
  virtual bool RegisterRtpHeaderExtension(RTPExtensionType type,
                                          uint8_t id) = 0;
  virtual bool DeregisterRtpHeaderExtension(RTPExtensionType type) = 0;
};

}  // namespace webrtc
