/*
 * Gates outgoing packets behind an atomic flag that starts at 0; once open, both send methods turn
 * the transport's yes or no into the packet length or -1.
 */
#include "webrtc/video/transport_adapter.h"

namespace webrtc {
namespace internal {

TransportAdapter::TransportAdapter(newapi::Transport* transport)
    : transport_(transport), enabled_(0) {}

int TransportAdapter::SendPacket(int, const void* packet, size_t length) {
  if (enabled_.Value() == 0 || !transport_)
    return 0;
  bool success =
      transport_->SendRtp(static_cast<const uint8_t*>(packet), length);
  return success ? static_cast<int>(length) : -1;
}

int TransportAdapter::SendRTCPPacket(int, const void* packet, size_t length) {
  if (enabled_.Value() == 0 || !transport_)
    return 0;
  bool success =
      transport_->SendRtcp(static_cast<const uint8_t*>(packet), length);
  return success ? static_cast<int>(length) : -1;
}

// Sets 1 if the flag holds 0, so a repeated call changes nothing; Disable mirrors it.
void TransportAdapter::Enable() {
  enabled_.CompareExchange(1, 0);
}

void TransportAdapter::Disable() {
  enabled_.CompareExchange(0, 1);
}

}  // namespace internal
}  // namespace webrtc
