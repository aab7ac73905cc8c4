/*
 * Turns parsed STUN and TURN settings into a port allocator for a peer connection. The factory
 * owns one network manager and one socket factory and lends both to the allocators it creates, so
 * it has to outlive them.
 */
#include "talk/app/webrtc/portallocatorfactory.h"

#include "webrtc/base/logging.h"
#include "webrtc/base/network.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/portinterface.h"

namespace webrtc {

bool MakeTurnRelayServer(const TurnServerConfig& turn, int priority,
                         cricket::RelayServerConfig* relay) {
  cricket::ProtocolType protocol;
  // Checked before anything is written, so on false the caller's relay is left as it was.
  if (!cricket::StringToProto(turn.transport_type.c_str(), &protocol)) {
    LOG(LS_WARNING) << "Ignoring TURN server " << turn.server.ToString()
                    << ". " << "Reason= Incorrect " << turn.transport_type
                    << " transport parameter.";
    return false;
  }
  relay->ports.push_back(
      cricket::ProtocolAddress(turn.server, protocol, turn.secure));
  relay->credentials = cricket::RelayCredentials(turn.username, turn.password);
  relay->priority = priority;
  return true;
}

rtc::scoped_refptr<PortAllocatorFactoryInterface> PortAllocatorFactory::Create(
    rtc::Thread* worker_thread) {
  return new rtc::RefCountedObject<PortAllocatorFactory>(worker_thread);
}

PortAllocatorFactory::PortAllocatorFactory(rtc::Thread* worker_thread)
    : network_manager_(new rtc::BasicNetworkManager()),
      socket_factory_(new rtc::BasicPacketSocketFactory(worker_thread)) {}

PortAllocatorFactory::~PortAllocatorFactory() {}

void PortAllocatorFactory::SetNetworkIgnoreMask(int network_ignore_mask) {
  // Acts on the manager that this factory's allocators share, not on a single allocator.
  network_manager_->set_network_ignore_mask(network_ignore_mask);
}

cricket::PortAllocator* PortAllocatorFactory::CreatePortAllocator(
    const StunConfigurations& stun_servers,
    const TurnConfigurations& turn_servers) {
  cricket::ServerAddresses stun_hosts;  // duplicates collapse
  for (const StunServerConfig& stun : stun_servers)
    stun_hosts.insert(stun.server);

  cricket::BasicPortAllocator* allocator = new cricket::BasicPortAllocator(
      network_manager_.get(), socket_factory_.get(), stun_hosts);

  // The first TURN server of the list gets the highest priority.
  const int n = static_cast<int>(turn_servers.size());
  // Priority counts down to 0: three servers get 2, 1 and 0. A skipped server still uses up its
  // number, so with the third of four rejected the rest get 3, 2 and 0.
  for (int i = 0; i < n; ++i) {
    cricket::RelayServerConfig relay(cricket::RELAY_TURN);
    if (MakeTurnRelayServer(turn_servers[i], n - i - 1, &relay))
      allocator->AddRelay(relay);
  }
  return allocator;
}

}  // namespace webrtc
