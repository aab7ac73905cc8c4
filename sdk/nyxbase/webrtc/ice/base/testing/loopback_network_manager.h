#pragma once

// A network manager that knows the loopback network alone, for channels
// that talk to agents on 127.0.0.1 over real sockets. Header-only.

#include "webrtc/base/network.h"

namespace cricket {
namespace testing {

class LoopbackNetworkManager : public rtc::NetworkManager {
 public:
  LoopbackNetworkManager()
      : network_("lo", "Loopback", rtc::IPAddress(INADDR_LOOPBACK), 32) {
    network_.AddIP(rtc::InterfaceAddress(rtc::IPAddress(INADDR_LOOPBACK)));
  }
  void StartUpdating() override { SignalNetworksChanged(); }
  void StopUpdating() override {}
  void RefreshNetworks() override {}
  void GetNetworks(NetworkList* networks) const override {
    networks->assign(1, const_cast<rtc::Network*>(&network_));
  }

 private:
  rtc::Network network_;
};

}  // namespace testing
}  // namespace cricket
