/*
 * Plugs P2P channels into Transport by overriding its two hooks for making and deleting a channel.
 */
#pragma once

// The transport whose channels are P2P transport channels.

#include <string>

#include "webrtc/ice/base/transport.h"

namespace cricket {

class P2PTransport : public Transport {
 public:
  P2PTransport(rtc::Thread* signaling_thread,
               rtc::Thread* worker_thread,
               const std::string& content_name,
               PortAllocator* allocator);
  ~P2PTransport() override;

 protected:
  TransportChannelImpl* CreateTransportChannel(int component) override;
  // Counterpart of CreateTransportChannel: it deletes what that method allocated with new.
  void DestroyTransportChannel(TransportChannelImpl* channel) override;
};

}  // namespace cricket
