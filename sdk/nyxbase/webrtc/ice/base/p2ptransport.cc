/*
 * Creates and deletes P2P transport channels on behalf of the Transport base class.
 */
#include "webrtc/ice/base/p2ptransport.h"

#include "webrtc/ice/base/p2ptransportchannel.h"

namespace cricket {

P2PTransport::P2PTransport(rtc::Thread* signaling_thread,
                           rtc::Thread* worker_thread,
                           const std::string& content_name,
                           PortAllocator* allocator)
    : Transport(signaling_thread,
                worker_thread,
                content_name,
                NS_GINGLE_P2P,
                allocator) {}

P2PTransport::~P2PTransport() {
  // Must happen here and not in the base destructor: by then the virtual DestroyTransportChannel
  // would no longer reach this class's version.
  DestroyAllChannels();
}

TransportChannelImpl* P2PTransport::CreateTransportChannel(int component) {
  return new P2PTransportChannel(content_name(), component, this,
                                 port_allocator());
}

void P2PTransport::DestroyTransportChannel(TransportChannelImpl* channel) {
  delete channel;
}

}  // namespace cricket
