#pragma once

// A port allocator factory whose allocators gather on the loopback network
// alone (127.0.0.1) over real sockets of the worker thread, with the STUN
// and TURN servers of the configuration. Counts the allocators it made and
// keeps the last one's servers for the tests to read. Header-only.

#include <memory>

#include "talk/app/webrtc/portallocatorfactory.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/testing/loopback_network_manager.h"
#include "webrtc/ice/client/basicportallocator.h"

namespace webrtc {
namespace testing {

class LoopbackAllocatorFactory : public PortAllocatorFactoryInterface {
 public:
  static rtc::scoped_refptr<LoopbackAllocatorFactory> Create(
      rtc::Thread* worker_thread) {
    return new rtc::RefCountedObject<LoopbackAllocatorFactory>(worker_thread);
  }

  cricket::PortAllocator* CreatePortAllocator(
      const StunConfigurations& stun_servers,
      const TurnConfigurations& turn_servers) override {
    cricket::ServerAddresses stun_hosts;
    for (const StunServerConfig& stun : stun_servers)
      stun_hosts.insert(stun.server);
    cricket::BasicPortAllocator* allocator = new cricket::BasicPortAllocator(
        &network_, &socket_factory_, stun_hosts);
    const int n = static_cast<int>(turn_servers.size());
    for (int i = 0; i < n; ++i) {
      cricket::RelayServerConfig relay(cricket::RELAY_TURN);
      if (MakeTurnRelayServer(turn_servers[i], n - i - 1, &relay))
        allocator->AddRelay(relay);
    }
    ++allocators_made;
    last_turn_servers = turn_servers;
    return allocator;
  }
  void SetNetworkIgnoreMask(int network_ignore_mask) override {
    ignore_mask = network_ignore_mask;
  }

  int allocators_made = 0;
  int ignore_mask = -1;
  TurnConfigurations last_turn_servers;

 protected:
  explicit LoopbackAllocatorFactory(rtc::Thread* worker_thread)
      : socket_factory_(worker_thread) {}
  ~LoopbackAllocatorFactory() override {}

 private:
  cricket::testing::LoopbackNetworkManager network_;
  rtc::BasicPacketSocketFactory socket_factory_;
};

}  // namespace testing
}  // namespace webrtc
