/*
 * Runs a relay port against a scripted server and checks what it sends, signals and announces.
 * Each network test adds servers, calls PrepareAddress and lets a number of milliseconds pass with
 * Run, then compares the server's record of allocates and sends with the signals the fixture
 * collected. The exact Run lengths matter, since several tests stop just before or just after a
 * timer is due. The last two tests cover the address lists and the choice of candidates a
 * connection is made for.
 */
#include "webrtc/ice/base/relayport.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/testing/log_capture.h"
#include "webrtc/ice/base/connection.h"
#include "webrtc/ice/base/relayentry.h"
#include "webrtc/ice/base/testing/port_test_fixture.h"
#include "webrtc/ice/base/testing/scripted_relay_server.h"

namespace cricket {
namespace {

using testing::ScriptedRelayServer;

// Its slots only record what the port signals, so a test can check how often something happened as
// well as that it happened.
class RelayPortTest : public testing::PortTestBase {
 public:
  void OnComplete(Port*) { ++completes_; }
  // Copies the address out of the pointer, so the record does not depend on how long the port
  // keeps its server list.
  void OnConnectFailure(const ProtocolAddress* addr) {
    failures_.push_back(addr->address);
  }
  void OnSoftTimeout(const ProtocolAddress* addr) {
    soft_timeouts_.push_back(addr->address);
  }
  void OnPortPacket(PortInterface*,
                    const char* data,
                    size_t size,
                    const rtc::SocketAddress& from) {
    packets_.emplace_back(data, size);
    packet_from_ = from;
  }

 protected:
  // Connects the slots before a test can call PrepareAddress, so even a signal raised inside that
  // call is counted.
  RelayPortTest()
      : relay_(&factory_, rtc::SocketAddress("99.0.0.1", 5000)),
        port_(RelayPort::Create(&thread_, &factory_, &network_, IP("10.0.0.1"),
                                0, 0, "ufrag", "password-password-passw")) {
    port_->SignalPortComplete.connect(this, &RelayPortTest::OnComplete);
    port_->SignalConnectFailure.connect(this,
                                        &RelayPortTest::OnConnectFailure);
    port_->SignalSoftTimeout.connect(this, &RelayPortTest::OnSoftTimeout);
    port_->SignalReadPacket.connect(this, &RelayPortTest::OnPortPacket);
    port_->RoutePacketsToPort();
  }
  // Registers one address both as a server to try and as an external address to announce. That is
  // why a single server leads to two candidates after allocation.
  void AddServer(const rtc::SocketAddress& addr, ProtocolType proto) {
    port_->AddServerAddress(ProtocolAddress(addr, proto));
    port_->AddExternalAddress(ProtocolAddress(addr, proto));
  }

  // Declared before port_, so the port is destroyed first and the server is still there while it
  // shuts down.
  ScriptedRelayServer relay_;
  std::unique_ptr<RelayPort> port_;
  int completes_ = 0;
  std::vector<rtc::SocketAddress> failures_;
  std::vector<rtc::SocketAddress> soft_timeouts_;
  std::vector<std::string> packets_;
  // Holds the sender of the latest packet only, unlike packets_, which keeps them all.
  rtc::SocketAddress packet_from_;
};

// The first candidate is the external address given by AddServer, the second the address the
// server allocated, on port 40000.
TEST_F(RelayPortTest, AllocationAnnouncesTheRelayAddresses) {
  AddServer(relay_.address(), PROTO_UDP);
  port_->PrepareAddress();
  Run(100);
  EXPECT_EQ(1, completes_);
  ASSERT_EQ(2u, port_->Candidates().size());
  EXPECT_EQ(relay_.address(), port_->Candidates()[0].address());
  EXPECT_EQ(rtc::SocketAddress("99.0.0.1", 40000),
            port_->Candidates()[1].address());
  for (const Candidate& c : port_->Candidates()) {
    EXPECT_EQ(RELAY_PORT_TYPE, c.type());
    // The top 8 bits of an ICE priority are the type preference, so both relay candidates have a
    // preference of 2 whatever the lower bits hold.
    EXPECT_EQ(2u, c.priority() >> 24);
  }
  // Keep-alive allocations every 10 minutes.
  Run(600000);
  // The first allocate plus one keep-alive makes 2, and the next ten minutes make it 3. The
  // completion count stays at 1, so answers to keep-alives must not announce the port again.
  EXPECT_EQ(2u, relay_.allocates().size());
  Run(600000);
  EXPECT_EQ(3u, relay_.allocates().size());
  EXPECT_EQ(1, completes_);
}

// 0, 200, 400, 800, 1600 ms, a time-out at 3200 ms, then the next server.
TEST_F(RelayPortTest, SilentServerIsLeftAfterFiveAllocates) {
  ScriptedRelayServer silent(&factory_, rtc::SocketAddress("99.0.0.2", 5000));
  silent.set_silent(true);
  // The silent server is added first so that it is tried first, and the working one is reached
  // only by moving on.
  AddServer(silent.address(), PROTO_UDP);
  AddServer(relay_.address(), PROTO_UDP);
  port_->PrepareAddress();
  // Stops 1 ms before the time-out. The waits are 200, 200, 400, 800 and 1600 ms, which add up to
  // 3200.
  Run(3199);
  ASSERT_EQ(5u, silent.allocates().size());
  // The recorded times are clock readings, so the schedule is compared as offsets from the first
  // allocate.
  const uint32_t start = silent.allocates()[0];
  const uint32_t expected[] = {0, 200, 400, 800, 1600};
  for (size_t i = 0; i < 5; ++i)
    EXPECT_EQ(expected[i], silent.allocates()[i] - start) << i;
  EXPECT_TRUE(failures_.empty());
  EXPECT_TRUE(relay_.allocates().empty());
  // Brings the total to 3201 ms, just past the time-out. The failure and the first allocate to the
  // next server must both fall in this short step, so there is no pause between servers.
  Run(2);
  ASSERT_EQ(1u, failures_.size());
  EXPECT_EQ(silent.address(), failures_[0]);
  ASSERT_EQ(1u, relay_.allocates().size());
  Run(100);
  EXPECT_EQ(1, completes_);
}

TEST_F(RelayPortTest, LastServerFailingLeavesThePortWaiting) {
  relay_.set_silent(true);
  AddServer(relay_.address(), PROTO_UDP);
  // The capture has to exist before the port starts, since the warning is logged while time runs
  // below.
  rtc::LogCapture log(rtc::LS_WARNING);
  port_->PrepareAddress();
  Run(10000);
  // The time-out comes at 3200 ms, yet 10 seconds still show a single failure: the port does not
  // start over with the same server.
  EXPECT_EQ(1u, failures_.size());
  EXPECT_TRUE(log.Contains("No more relay addresses left to try"));
  EXPECT_EQ(0, completes_);
  // With no connected server the send returns -1, and the reason is then read through GetError.
  EXPECT_EQ(-1, port_->SendTo("x", 1, rtc::SocketAddress("55.0.0.1", 9),
                              rtc::PacketOptions(), true));
  EXPECT_EQ(10035, port_->GetError());
}

TEST_F(RelayPortTest, SendRequestsUntilLockedThenRawPackets) {
  AddServer(relay_.address(), PROTO_UDP);
  port_->PrepareAddress();
  Run(100);
  const rtc::SocketAddress peer("55.0.0.1", 6000);
  // A packet without the cookie is dropped until the entry is locked.
  relay_.SendRaw("early");
  Run(100);
  EXPECT_TRUE(packets_.empty());

  // The result is the payload's 5 bytes, not the size of the larger send request that carries
  // them.
  EXPECT_EQ(5, port_->SendTo("hello", 5, peer, rtc::PacketOptions(), true));
  Run(100);
  ASSERT_EQ(1u, relay_.sends().size());
  EXPECT_EQ(peer, relay_.sends()[0].destination);
  EXPECT_EQ("hello", relay_.sends()[0].data);
  EXPECT_EQ(1, relay_.sends()[0].options);
  // The server's answer to the first send locks the entry, which is what lets the next packet go
  // out unwrapped.
  EXPECT_TRUE(port_->entries().front()->locked());

  EXPECT_EQ(5, port_->SendTo("again", 5, peer, rtc::PacketOptions(), true));
  Run(100);
  ASSERT_EQ(2u, relay_.sends().size());
  EXPECT_EQ("again", relay_.sends()[1].raw);
  // Unwrapped packets from the server are the peer's now.
  relay_.SendRaw("later");
  relay_.SendDataIndication(rtc::SocketAddress("55.0.0.2", 7000), "wrapped");
  Run(100);
  // Exactly two packets also shows that the early one was dropped for good and not held back until
  // the lock.
  ASSERT_EQ(2u, packets_.size());
  EXPECT_EQ("later", packets_[0]);
  EXPECT_EQ("wrapped", packets_[1]);
  EXPECT_EQ(rtc::SocketAddress("55.0.0.2", 7000), packet_from_);
}

TEST_F(RelayPortTest, NewDestinationsGetEntriesOfTheirOwn) {
  AddServer(relay_.address(), PROTO_UDP);
  port_->PrepareAddress();
  Run(100);
  port_->SendTo("a", 1, rtc::SocketAddress("55.0.0.1", 1),
                rtc::PacketOptions(), true);
  port_->SendTo("b", 1, rtc::SocketAddress("55.0.0.2", 2),
                rtc::PacketOptions(), true);
  // The first destination takes over the entry that PrepareAddress opened and the second gets a
  // new one, so two sends make 2 entries and not 3.
  ASSERT_EQ(2u, port_->entries().size());
  EXPECT_EQ(rtc::SocketAddress("55.0.0.1", 1),
            port_->entries().front()->address());
  Run(100);
  // The second entry connects to the server by itself, so it needs time to pass before it is
  // usable.
  EXPECT_TRUE(port_->entries().back()->connected());
}

// Through TCP the soft timer runs from the connect; an allocation in time
// cancels it, so no failure follows the success.
TEST_F(RelayPortTest, TcpSuccessIsNotFollowedByASoftTimeout) {
  AddServer(relay_.address(), PROTO_TCP);
  port_->PrepareAddress();
  Run(500);
  EXPECT_EQ(1, completes_);
  EXPECT_TRUE(port_->entries().front()->connected());
  // Runs far beyond the 3100 ms within which the next test sees the soft time-out, so a timer left
  // running would show up here.
  Run(10000);
  EXPECT_TRUE(soft_timeouts_.empty());
  EXPECT_TRUE(failures_.empty());
}

TEST_F(RelayPortTest, TcpServerThatNeverAllocatesTimesOutSoftly) {
  relay_.set_silent(true);
  AddServer(relay_.address(), PROTO_TCP);
  port_->PrepareAddress();
  // By now the soft time-out has fired once, and the same event is also reported as a connect
  // failure.
  Run(3100);
  ASSERT_EQ(1u, soft_timeouts_.size());
  EXPECT_EQ(1u, failures_.size());
}

TEST_F(RelayPortTest, ServerAndExternalAddressLists) {
  rtc::ProxyInfo proxy;
  proxy.type = rtc::PROXY_HTTPS;
  // The proxy must be set before the servers are added, because it affects where AddServerAddress
  // puts them: with an HTTPS proxy the SSL-TCP server goes to the front although it is added
  // second.
  port_->set_proxy("agent", proxy);
  port_->AddServerAddress(ProtocolAddress(relay_.address(), PROTO_UDP));
  port_->AddServerAddress(
      ProtocolAddress(rtc::SocketAddress("99.0.0.1", 443), PROTO_SSLTCP));
  EXPECT_EQ(PROTO_SSLTCP, port_->server_addresses().front().proto);

  rtc::LogCapture log(rtc::LS_INFO);
  port_->AddExternalAddress(ProtocolAddress(relay_.address(), PROTO_UDP));
  port_->AddExternalAddress(ProtocolAddress(relay_.address(), PROTO_UDP));
  port_->AddExternalAddress(ProtocolAddress(relay_.address(), PROTO_TCP));
  // Address and protocol together identify an entry. The repeated UDP address is dropped with a
  // log line, while the same address over TCP counts as new, so 3 calls leave 2.
  EXPECT_EQ(2u, port_->external_addresses().size());
  EXPECT_TRUE(log.Contains("Redundant relay address: udp @ 99.0.0.1:5000"));
}

TEST_F(RelayPortTest, ConnectionsOnlyToNonRelayCandidates) {
  AddServer(relay_.address(), PROTO_UDP);
  port_->PrepareAddress();
  Run(100);
  Candidate c;
  c.set_protocol(UDP_PROTOCOL_NAME);
  c.set_address(rtc::SocketAddress("55.0.0.1", 5000));
  c.set_type(RELAY_PORT_TYPE);
  // The relay type alone rules this candidate out, as its UDP protocol is accepted further down.
  EXPECT_EQ(nullptr, port_->CreateConnection(c, PortInterface::FROM_MESSAGE));
  c.set_type(LOCAL_PORT_TYPE);
  c.set_protocol(TCP_PROTOCOL_NAME);
  EXPECT_EQ(nullptr, port_->CreateConnection(c, PortInterface::FROM_MESSAGE));
  // The same TCP candidate that was refused from a message is accepted when it originates from
  // this port.
  EXPECT_NE(nullptr,
            port_->CreateConnection(c, PortInterface::FROM_THIS_PORT));
  c.set_protocol(UDP_PROTOCOL_NAME);
  c.set_address(rtc::SocketAddress("55.0.0.2", 5000));
  EXPECT_NE(nullptr, port_->CreateConnection(c, PortInterface::FROM_MESSAGE));
}

}  // namespace
}  // namespace cricket
