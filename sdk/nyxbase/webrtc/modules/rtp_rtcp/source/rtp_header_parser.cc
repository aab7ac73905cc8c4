/*
 * Turns received bytes into an RTPHeader with the help of a table of extension ids that may change
 * between packets. Registration and parsing take the same lock around the table, so a parse sees
 * it before or after a change, never halfway through one.
 */
#include "webrtc/modules/rtp_rtcp/include/rtp_header_parser.h"

#include <memory>

#include "webrtc/modules/rtp_rtcp/source/rtp_header_extension.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"
#include "webrtc/system_wrappers/include/critical_section_wrapper.h"

namespace webrtc {

namespace {

class RtpHeaderParserImpl : public RtpHeaderParser {
 public:
  RtpHeaderParserImpl()
      : critical_section_(CriticalSectionWrapper::CreateCriticalSection()) {}

  bool Parse(const uint8_t* packet, size_t length,
             RTPHeader* header) const override {
    *header = RTPHeader();
    // The parse reads the map in place under the lock instead of copying it
    // for every packet; it is short and allocates nothing.
    CriticalSectionScoped lock(critical_section_.get());
    return ParseRtpHeader(packet, length, header, &map_);
  }

  bool RegisterRtpHeaderExtension(RTPExtensionType type,
                                  uint8_t id) override {
    CriticalSectionScoped lock(critical_section_.get());
    return map_.Register(type, id) == 0;
  }

  bool DeregisterRtpHeaderExtension(RTPExtensionType type) override {
    CriticalSectionScoped lock(critical_section_.get());
    // Deregister answers 0 even when nothing carried the type, so a repeated call also returns
    // true.
    return map_.Deregister(type) == 0;
  }

 private:
  const std::unique_ptr<CriticalSectionWrapper> critical_section_;
  RtpHeaderExtensionMap map_;
};

}  // namespace

// The caller owns the returned object and has to delete it.
RtpHeaderParser* RtpHeaderParser::Create() {
  return new RtpHeaderParserImpl();
}

bool RtpHeaderParser::IsRtcp(const uint8_t* packet, size_t length) {
  return IsRtcpPacket(packet, length);
}

}  // namespace webrtc
