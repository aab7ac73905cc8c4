// The bytes are a received control message. A decoded OPEN must encode
// again to a message that decodes to the same settings; a failed decode
// is just false.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "talk/app/webrtc/sctputils.h"
#include "webrtc/base/checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rtc::Buffer payload(data, size);
  webrtc::DecodeOpenAck(payload);

  std::string label;
  webrtc::DataChannelConfig config;
  if (!webrtc::DecodeOpen(payload, &label, &config))
    return 0;
  RTC_CHECK(label.size() + config.protocol.size() + 12 <= size);
  // A reliability word of 2^31 or more reads as a negative limit, which a
  // channel refuses; it has no encoding of its own.
  if (config.maxRetransmits < -1 || config.maxRetransmitTime < -1)
    return 0;
  rtc::Buffer again;
  RTC_CHECK(webrtc::EncodeOpen(label, config, &again));
  std::string label2;
  webrtc::DataChannelConfig config2;
  RTC_CHECK(webrtc::DecodeOpen(again, &label2, &config2));
  RTC_CHECK(label2 == label && config2.protocol == config.protocol);
  RTC_CHECK(config2.ordered == config.ordered);
  RTC_CHECK(config2.maxRetransmits == config.maxRetransmits);
  RTC_CHECK(config2.maxRetransmitTime == config.maxRetransmitTime);
  return 0;
}
