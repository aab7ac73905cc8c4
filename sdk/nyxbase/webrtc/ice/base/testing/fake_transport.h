#pragma once

// A transport whose channels are FakeTransportChannels, for tests of what
// sits on transports (proxies, sessions) without any network.

#include <string>
#include <vector>

#include "webrtc/ice/base/testing/fake_transport_channel.h"
#include "webrtc/ice/base/transport.h"

namespace cricket {
namespace testing {

class FakeTransport : public Transport {
 public:
  FakeTransport(rtc::Thread* thread, const std::string& content_name)
      : Transport(thread, thread, content_name, NS_JINGLE_ICE_UDP, nullptr) {}
  ~FakeTransport() override { DestroyAllChannels(); }

  FakeTransportChannel* fake(int component) {
    return static_cast<FakeTransportChannel*>(GetChannel(component));
  }
  // The components whose channels were deleted, in order.
  const std::vector<int>& destroyed_components() const { return destroyed_; }

 protected:
  TransportChannelImpl* CreateTransportChannel(int component) override {
    return new FakeTransportChannel(this, content_name(), component);
  }
  void DestroyTransportChannel(TransportChannelImpl* channel) override {
    destroyed_.push_back(channel->component());
    delete channel;
  }

 private:
  std::vector<int> destroyed_;
};

}  // namespace testing
}  // namespace cricket
