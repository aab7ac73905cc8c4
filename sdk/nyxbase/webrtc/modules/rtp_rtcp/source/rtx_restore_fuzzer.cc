// Restores the input as an RTX packet: the first byte picks the
// configuration (RTX on or off, an associated type or none) and the capacity
// of the output; the rest is the packet. Whatever restores must stay inside
// the output and be two bytes shorter than the packet.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "webrtc/base/checks.h"
#include "webrtc/modules/rtp_rtcp/include/rtp_payload_registry.h"
#include "webrtc/modules/rtp_rtcp/source/rtp_utility.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1)
    return 0;
  const uint8_t config = data[0];
  const uint8_t* packet = data + 1;
  const size_t length = size - 1;
  webrtc::RTPHeader header;
  if (!webrtc::ParseRtpHeader(packet, length, &header, nullptr))
    return 0;
  webrtc::RTPPayloadRegistry registry(
      webrtc::RtpPayloadStrategy::Create(false));
  if (config & 1) {
    registry.SetRtxSsrc(header.ssrc);
    registry.SetRtxPayloadType(header.payloadType,
                               (config & 2) ? 100 : -1);
  }
  if (config & 4) {
    webrtc::RTPHeader media;
    media.payloadType = 96;
    registry.SetIncomingPayloadType(media);
  }
  const size_t capacity = (config & 8) ? length / 2 : length;
  // One guard byte behind the capacity catches a write past it.
  std::vector<uint8_t> out(capacity + 1, 0xA5);
  size_t out_length = length;
  if (registry.RestoreRtxPacket(out.data(), capacity, packet, &out_length,
                                0x12345678, header)) {
    RTC_CHECK_EQ(out_length + 2, length);
    RTC_CHECK_LE(out_length, capacity);
  }
  RTC_CHECK_EQ(out[capacity], 0xA5);
  return 0;
}
