#pragma once

#include <memory>
#include <string>

#include "talk/app/webrtc/iceservers.h"
#include "webrtc/base/refcount.h"
#include "webrtc/base/scoped_ref_ptr.h"
#include "webrtc/ice/client/basicportallocator.h"

namespace rtc {
class BasicNetworkManager;
class BasicPacketSocketFactory;
class Thread;
}  // namespace rtc

namespace webrtc {

// Makes the port allocator of one peer connection from its parsed STUN and
// TURN servers. Reference-counted so that a peer-connection factory can
// share one among its peer connections.
class PortAllocatorFactoryInterface : public rtc::RefCountInterface {
 public:
  // A new allocator, owned by the caller; null when none can be made.
  virtual cricket::PortAllocator* CreatePortAllocator(
      const StunConfigurations& stun_servers,
      const TurnConfigurations& turn_servers) = 0;
  // Adapter types (bits) whose networks the allocators leave out.
  virtual void SetNetworkIgnoreMask(int network_ignore_mask) = 0;

 protected:
  ~PortAllocatorFactoryInterface() override {}
};

// The relay server of one TURN configuration, or false (with the "Ignoring
// TURN server" warning) when its transport names no known protocol.
bool MakeTurnRelayServer(const TurnServerConfig& turn, int priority,
                         cricket::RelayServerConfig* relay);

class PortAllocatorFactory : public PortAllocatorFactoryInterface {
 public:
  // The network manager and the socket factory work on |worker_thread|.
  static rtc::scoped_refptr<PortAllocatorFactoryInterface> Create(
      rtc::Thread* worker_thread);

  cricket::PortAllocator* CreatePortAllocator(
      const StunConfigurations& stun_servers,
      const TurnConfigurations& turn_servers) override;
  void SetNetworkIgnoreMask(int network_ignore_mask) override;

  rtc::BasicNetworkManager* network_manager() const {
    return network_manager_.get();
  }

 protected:
  explicit PortAllocatorFactory(rtc::Thread* worker_thread);
  ~PortAllocatorFactory() override;

 private:
  std::unique_ptr<rtc::BasicNetworkManager> network_manager_;
  std::unique_ptr<rtc::BasicPacketSocketFactory> socket_factory_;
};

}  // namespace webrtc
