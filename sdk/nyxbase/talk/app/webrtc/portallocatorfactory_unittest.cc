/*
 * Checks how the factory maps server lists and the network mask onto the allocator it returns. The
 * tests build an allocator through the fixture's Make and read back its STUN set, relay list or
 * network manager; no connection to a server is attempted.
 */
#include "talk/app/webrtc/portallocatorfactory.h"

#include <memory>

#include "gtest/gtest.h"
#include "webrtc/base/network.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/thread.h"

namespace webrtc {
namespace {

class PortAllocatorFactoryTest : public testing::Test {
 protected:
  PortAllocatorFactoryTest()
      : factory_(PortAllocatorFactory::Create(&worker_)) {}

  // The fixture keeps ownership: the returned pointer is valid until the next Make or the end of
  // the test. The downcast relies on the factory creating a BasicPortAllocator.
  cricket::BasicPortAllocator* Make(const StunConfigurations& stun,
                                    const TurnConfigurations& turn) {
    allocator_.reset(factory_->CreatePortAllocator(stun, turn));
    return static_cast<cricket::BasicPortAllocator*>(allocator_.get());
  }

  rtc::Thread worker_;  // not started: nothing here needs its loop
  rtc::scoped_refptr<PortAllocatorFactoryInterface> factory_;
  // Declared after factory_ so that it is destroyed first, while the network manager and socket
  // factory it was given still exist.
  std::unique_ptr<cricket::PortAllocator> allocator_;
};

TEST_F(PortAllocatorFactoryTest, StunServersCollapseIntoASet) {
  rtc::SocketAddress a("1.2.3.4", 3478), b("5.6.7.8", 19302);
  // b is passed twice and ahead of a; the result must hold each address once, whatever the input
  // order.
  cricket::BasicPortAllocator* allocator =
      Make({StunServerConfig(b), StunServerConfig(a), StunServerConfig(b)},
           {});
  ASSERT_TRUE(allocator);
  EXPECT_EQ((cricket::ServerAddresses{a, b}), allocator->stun_servers());
  EXPECT_TRUE(allocator->relays().empty());
}

TEST_F(PortAllocatorFactoryTest, TurnServersGetDescendingPriorities) {
  // Has to exist before Make, since the warning is logged while the allocator is being built.
  rtc::LogCapture log(rtc::LS_WARNING);
  rtc::SocketAddress s1("10.0.0.1", 3478), s2("10.0.0.2", 5349),
      s3("10.0.0.3", 3479), bad("10.0.0.9", 1);
  cricket::BasicPortAllocator* allocator = Make(
      {}, {TurnServerConfig(s1, "u1", "p1", "udp", false),
           TurnServerConfig(s2, "u2", "p2", "tcp", true),
           TurnServerConfig(bad, "u9", "p9", "sctp", false),
           TurnServerConfig(s3, "u3", "p3", "tcp", false)});
  ASSERT_EQ(3u, allocator->relays().size());
  // The rejected server sits at index 2 of 4 and would have had priority 4 - 2 - 1 = 1. Its number
  // is not handed on, so s3 ends with 0 and the priorities read 3, 2, 0.
  struct {
    rtc::SocketAddress server;
    cricket::ProtocolType proto;
    bool secure;
    const char* user;
    const char* pass;
    int priority;
  } expected[] = {{s1, cricket::PROTO_UDP, false, "u1", "p1", 3},
                  {s2, cricket::PROTO_TCP, true, "u2", "p2", 2},
                  {s3, cricket::PROTO_TCP, false, "u3", "p3", 0}};
  for (size_t i = 0; i < 3; ++i) {
    const cricket::RelayServerConfig& r = allocator->relays()[i];
    EXPECT_EQ(cricket::RELAY_TURN, r.type);
    // ASSERT rather than EXPECT, because the lines below index ports[0], which must exist.
    ASSERT_EQ(1u, r.ports.size());
    EXPECT_EQ(expected[i].server, r.ports[0].address);
    EXPECT_EQ(expected[i].proto, r.ports[0].proto);
    EXPECT_EQ(expected[i].secure, r.ports[0].secure);
    EXPECT_EQ(expected[i].user, r.credentials.username);
    EXPECT_EQ(expected[i].pass, r.credentials.password);
    EXPECT_EQ(expected[i].priority, r.priority);
  }
  EXPECT_TRUE(log.Contains("Ignoring TURN server 10.0.0.9:1. "
                           "Reason= Incorrect sctp transport parameter."))
      << log.Text();
  // The warning may name the server and its transport, but must not leak the password into the
  // log.
  EXPECT_FALSE(log.Contains("p9"));
}

TEST_F(PortAllocatorFactoryTest, ThreeTurnServersInListOrder) {
  TurnConfigurations turn;
  for (int i = 0; i < 3; ++i)
    turn.push_back(TurnServerConfig(rtc::SocketAddress("10.1.0.1", 3478 + i),
                                    "u", "p", "udp", false));
  cricket::BasicPortAllocator* allocator = Make({}, turn);
  // With no server rejected, the priorities have no gap: 3 - i - 1 gives 2, 1, 0.
  ASSERT_EQ(3u, allocator->relays().size());
  EXPECT_EQ(2, allocator->relays()[0].priority);
  EXPECT_EQ(1, allocator->relays()[1].priority);
  EXPECT_EQ(0, allocator->relays()[2].priority);
}

TEST_F(PortAllocatorFactoryTest, IgnoreMaskReachesTheNetworkManager) {
  factory_->SetNetworkIgnoreMask(0x12);
  cricket::BasicPortAllocator* allocator = Make({}, {});
  // Reads the mask through the allocator instead of the factory, which shows that the allocator
  // uses the very manager the mask was set on. The cast holds because the factory creates a
  // BasicNetworkManager.
  auto* manager =
      static_cast<rtc::BasicNetworkManager*>(allocator->network_manager());
  EXPECT_EQ(0x12, manager->network_ignore_mask());
}

}  // namespace
}  // namespace webrtc
