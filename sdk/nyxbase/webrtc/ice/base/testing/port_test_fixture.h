#pragma once

// The world of port and connection tests: a virtual network on a fake
// clock, a thread serving it, a packet socket factory over it, one network,
// and helpers that build STUN requests.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "webrtc/base/bytebuffer.h"
#include "webrtc/base/ipaddress.h"
#include "webrtc/base/network.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/basicpacketsocketfactory.h"
#include "webrtc/ice/base/stun.h"
#include "webrtc/ice/base/testing/test_port.h"

namespace cricket {
namespace testing {

class PortTestBase : public ::testing::Test, public sigslot::has_slots<> {
 protected:
  PortTestBase()
      : clock_(0x7FFFF000u),
        vss_(&clock_),
        thread_(&vss_),
        current_(&thread_),
        factory_(&thread_),
        network_("eth0", "Test network", IP("10.0.0.0"), 8) {}

  static rtc::IPAddress IP(const char* text) {
    rtc::IPAddress ip;
    EXPECT_TRUE(rtc::IPFromString(text, &ip)) << text;
    return ip;
  }

  // A port on |ip| with its host candidate gathered.
  TestPort* MakePort(const char* ip,
                     const std::string& ufrag,
                     const std::string& pwd,
                     IceProtocolType protocol) {
    TestPort* port =
        TestPort::Create(&thread_, &factory_, &network_, IP(ip), ufrag, pwd);
    EXPECT_TRUE(port != nullptr);
    if (!port)
      return nullptr;
    port->SetIceProtocolType(protocol);
    port->PrepareAddress();
    return port;
  }

  // The bytes of a message of |type| with USERNAME (unless empty), what
  // |extra| adds, MESSAGE-INTEGRITY keyed with |key| (unless empty) and a
  // FINGERPRINT when asked.
  static std::string Build(int type,
                           const std::string& username,
                           const std::string& key,
                           bool fingerprint,
                           std::function<void(StunMessage*)> extra = nullptr,
                           const std::string& id = "abcdefghijkl") {
    IceStunMessage msg;
    msg.SetType(type);
    msg.SetTransactionID(id);
    if (!username.empty()) {
      msg.AddAttribute(
          new StunByteStringAttribute(STUN_ATTR_USERNAME, username));
    }
    if (extra)
      extra(&msg);
    if (!key.empty())
      msg.AddMessageIntegrity(key);
    if (fingerprint)
      msg.AddFingerprint();
    rtc::ByteBuffer buf;
    msg.Write(&buf);
    return std::string(buf.Data(), buf.Length());
  }

  // Runs the thread for |ms| of simulated time.
  void Run(int ms) { thread_.ProcessMessages(ms); }

  rtc::ScopedFakeClock clock_;
  rtc::VirtualSocketServer vss_;
  rtc::Thread thread_;
  rtc::ScopedCurrentThread current_;
  rtc::BasicPacketSocketFactory factory_;
  rtc::Network network_;
};

}  // namespace testing
}  // namespace cricket
