#include "webrtc/ice/base/basicpacketsocketfactory.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/asynctcpsocket.h"
#include "webrtc/base/asyncudpsocket.h"
#include "webrtc/base/socketadapters.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/testing/log_capture.h"
#include "webrtc/base/testing/scoped_current_thread.h"
#include "webrtc/base/testing/virtualsocketserver.h"
#include "webrtc/base/thread.h"
#include "webrtc/ice/base/asyncstuntcpsocket.h"
#include "webrtc/ice/base/testing/fake_packet_socket_factory.h"

namespace rtc {
namespace {

const SocketAddress kLocal("10.0.0.1", 0);

class BasicPacketSocketFactoryTest : public ::testing::Test,
                                     public sigslot::has_slots<> {
 protected:
  // These members take pointers to earlier ones, so the declaration order below has to stay:
  // clock, socket server, thread, current thread, factory.
  BasicPacketSocketFactoryTest()
      : vss_(&clock_), thread_(&vss_), current_(&thread_), factory_(&thread_) {}

 public:
  // Takes ownership of the accepted socket. The packet slot is connected here, before the thread
  // goes on to deliver data.
  void OnNewConnection(AsyncPacketSocket*, AsyncPacketSocket* socket) {
    accepted_.reset(socket);
    socket->SignalReadPacket.connect(
        this, &BasicPacketSocketFactoryTest::OnPacket);
  }
  void OnPacket(AsyncPacketSocket*, const char* data, size_t size,
                const SocketAddress&, const PacketTime&) {
    packets_.emplace_back(data, size);
  }
  // Keeps the accepted socket unwrapped, so that the test reads the client's raw bytes. The peer's
  // address is not needed, hence the null.
  void OnAccept(AsyncSocket* listener) {
    raw_accepted_.reset(listener->Accept(nullptr));
  }

 protected:
  void Run(int ms) { thread_.ProcessMessages(ms); }

  // A socket of the virtual network bound to |addr|, kept by the test.
  AsyncSocket* Occupy(const SocketAddress& addr, int type) {
    AsyncSocket* s = vss_.CreateAsyncSocket(addr.family(), type);
    // ASSERT_EQ would not compile in a function that returns a value, so a failed bind is reported
    // and the test goes on.
    EXPECT_EQ(0, s->Bind(addr));
    held_.emplace_back(s);
    return s;
  }

  ScopedFakeClock clock_;
  VirtualSocketServer vss_;
  Thread thread_;
  ScopedCurrentThread current_;
  BasicPacketSocketFactory factory_;
  // Keeps ports occupied until the fixture ends; declared after |vss_|, so the sockets are
  // destroyed before their server.
  std::vector<std::unique_ptr<AsyncSocket>> held_;
  std::unique_ptr<AsyncPacketSocket> accepted_;
  std::unique_ptr<AsyncSocket> raw_accepted_;
  std::vector<std::string> packets_;
};

TEST_F(BasicPacketSocketFactoryTest, UdpPortRanges) {
  LogCapture log(LS_ERROR);
  // Any port, and the port the address carries.
  std::unique_ptr<AsyncPacketSocket> any(factory_.CreateUdpSocket(kLocal, 0, 0));
  ASSERT_TRUE(any);
  EXPECT_NE(0, any->GetLocalAddress().port());
  // With 0 for both limits the port of the address counts, here 41234.
  std::unique_ptr<AsyncPacketSocket> given(
      factory_.CreateUdpSocket(SocketAddress("10.0.0.1", 41234), 0, 0));
  ASSERT_TRUE(given);
  EXPECT_EQ(41234, given->GetLocalAddress().port());

  // A range of one port: that port, then nothing.
  std::unique_ptr<AsyncPacketSocket> one(
      factory_.CreateUdpSocket(kLocal, 40000, 40000));
  ASSERT_TRUE(one);
  EXPECT_EQ(SocketAddress("10.0.0.1", 40000), one->GetLocalAddress());
  EXPECT_EQ(nullptr, factory_.CreateUdpSocket(kLocal, 40000, 40000));
  EXPECT_TRUE(log.Contains("UDP bind failed with error "));

  // The first free port in ascending order.
  Occupy(SocketAddress("10.0.0.1", 40001), kSockDgram);
  Occupy(SocketAddress("10.0.0.1", 40002), kSockDgram);
  // 40001 and 40002 are taken, so the search stops at 40003.
  std::unique_ptr<AsyncPacketSocket> next(
      factory_.CreateUdpSocket(kLocal, 40001, 40010));
  ASSERT_TRUE(next);
  EXPECT_EQ(40003, next->GetLocalAddress().port());
  // An empty range binds nothing.
  EXPECT_EQ(nullptr, factory_.CreateUdpSocket(kLocal, 40010, 40009));
  // The top of the port space does not wrap around.
  std::unique_ptr<AsyncPacketSocket> top(
      factory_.CreateUdpSocket(kLocal, 65535, 65535));
  ASSERT_TRUE(top);
  // A 16-bit counter stepping past 65535 would be 0 again and never exceed the upper limit. With
  // the only port taken, the factory has to give up and return null.
  EXPECT_EQ(nullptr, factory_.CreateUdpSocket(kLocal, 65535, 65535));
}

TEST_F(BasicPacketSocketFactoryTest, ServerTcpSockets) {
  LogCapture log(LS_ERROR);
  EXPECT_EQ(nullptr, factory_.CreateServerTcpSocket(
                         kLocal, 0, 0, PacketSocketFactory::OPT_TLS));
  EXPECT_TRUE(log.Contains("TLS support currently is not available."));

  Occupy(SocketAddress("10.0.0.1", 41000), kSockStream);
  std::unique_ptr<AsyncPacketSocket> plain(
      factory_.CreateServerTcpSocket(kLocal, 41000, 41001, 0));
  ASSERT_TRUE(plain);
  EXPECT_EQ(41001, plain->GetLocalAddress().port());
  EXPECT_TRUE(dynamic_cast<AsyncTCPSocket*>(plain.get()));
  // |plain| holds 41001 and the occupying socket 41000, so no port of the range is left.
  EXPECT_EQ(nullptr, factory_.CreateServerTcpSocket(kLocal, 41000, 41001, 0));
  EXPECT_TRUE(log.Contains("TCP bind failed with error "));

  std::unique_ptr<AsyncPacketSocket> stun(factory_.CreateServerTcpSocket(
      kLocal, 0, 0, PacketSocketFactory::OPT_STUN));
  ASSERT_TRUE(stun);
  EXPECT_TRUE(dynamic_cast<cricket::AsyncStunTCPSocket*>(stun.get()));
  int nodelay = 0;
  EXPECT_EQ(0, stun->GetOption(Socket::OPT_NODELAY, &nodelay));
  EXPECT_EQ(1, nodelay);
}

TEST_F(BasicPacketSocketFactoryTest, StunFramedClientReachesStunFramedServer) {
  std::unique_ptr<AsyncPacketSocket> server(factory_.CreateServerTcpSocket(
      kLocal, 0, 0, PacketSocketFactory::OPT_STUN));
  ASSERT_TRUE(server);
  server->SignalNewConnection.connect(
      this, &BasicPacketSocketFactoryTest::OnNewConnection);
  std::unique_ptr<AsyncPacketSocket> client(factory_.CreateClientTcpSocket(
      SocketAddress("10.0.0.2", 0), server->GetLocalAddress(), ProxyInfo(),
      "agent", PacketSocketFactory::OPT_STUN));
  ASSERT_TRUE(client);
  EXPECT_TRUE(dynamic_cast<cricket::AsyncStunTCPSocket*>(client.get()));
  Run(50);
  ASSERT_TRUE(accepted_);
  EXPECT_TRUE(dynamic_cast<cricket::AsyncStunTCPSocket*>(accepted_.get()));
  // A ChannelData packet of 5 bytes, padded on the stream.
  const char channel_data[] = {0x40, 0x00, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o'};
  PacketOptions options;
  // The result and the received packet count 4 header bytes and 5 of data. The 3 padding bytes
  // that bring 9 up to 12 on the stream show up in neither.
  EXPECT_EQ(9, client->Send(channel_data, sizeof(channel_data), options));
  Run(50);
  ASSERT_EQ(1u, packets_.size());
  EXPECT_EQ(std::string(channel_data, 9), packets_[0]);
}

TEST_F(BasicPacketSocketFactoryTest, ClientStacksGreetAsTheyShould) {
  // |first_bytes| is compared as a prefix, so a case names just enough to tell its greeting.
  // Explicit lengths keep the binary strings from being cut at a zero byte.
  struct Case {
    const char* name;
    ProxyType proxy;
    int opts;
    std::string first_bytes;
  } cases[] = {
      {"pseudo-TLS", PROXY_NONE, PacketSocketFactory::OPT_SSLTCP,
       std::string(reinterpret_cast<const char*>(AsyncSSLSocket::kClientHello),
                   8)},
      {"SOCKS5", PROXY_SOCKS5, 0, std::string("\x05", 1)},
      {"HTTPS proxy", PROXY_HTTPS, PacketSocketFactory::OPT_STUN, "CONNECT "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AsyncSocket* listener = vss_.CreateAsyncSocket(kAfInet, kSockStream);
    held_.emplace_back(listener);
    ASSERT_EQ(0, listener->Bind(SocketAddress("10.0.0.9", 0)));
    ASSERT_EQ(0, listener->Listen(5));
    listener->SignalReadEvent.connect(this,
                                      &BasicPacketSocketFactoryTest::OnAccept);
    ProxyInfo proxy;
    proxy.type = c.proxy;
    proxy.address = listener->GetLocalAddress();
    // Without a proxy the client connects straight to the listener. With one, the listener plays
    // the proxy, and the remote is a host name that the test does not have to resolve.
    SocketAddress remote =
        c.proxy == PROXY_NONE ? listener->GetLocalAddress()
                              : SocketAddress("turn.example.org", 443);
    std::unique_ptr<AsyncPacketSocket> client(factory_.CreateClientTcpSocket(
        SocketAddress("10.0.0.2", 0), remote, proxy, "agent", c.opts));
    ASSERT_TRUE(client);
    Run(50);
    ASSERT_TRUE(raw_accepted_);
    char buf[256];
    int n = raw_accepted_->Recv(buf, sizeof(buf));
    // Rejects an error result or a short read before the string below is built from |buf|.
    ASSERT_GE(n, static_cast<int>(c.first_bytes.size()));
    EXPECT_EQ(c.first_bytes, std::string(buf, c.first_bytes.size()));
    // Emptied so that the next case cannot pass its check on this socket.
    raw_accepted_.reset();
  }
}

TEST_F(BasicPacketSocketFactoryTest, ClientBindFailureIsLogged) {
  LogCapture log(LS_ERROR);
  Occupy(SocketAddress("10.0.0.2", 42000), kSockStream);
  // The bind fails before any connect, so nothing needs to listen on 10.0.0.9.
  EXPECT_EQ(nullptr, factory_.CreateClientTcpSocket(
                         SocketAddress("10.0.0.2", 42000),
                         SocketAddress("10.0.0.9", 1), ProxyInfo(), "", 0));
  EXPECT_TRUE(log.Contains("TCP bind failed with error "));
}

TEST(FakePacketSocketFactoryTest, HandsOutPreparedSocketsAndRecordsRequests) {
  cricket::testing::FakePacketSocketFactory factory;
  // No socket was prepared, so the result is null, yet the request is recorded. The list keeps
  // call order: index 0 is the UDP request, index 1 the TCP one.
  EXPECT_EQ(nullptr, factory.CreateUdpSocket(kLocal, 1, 2));
  ProxyInfo proxy;
  proxy.type = PROXY_HTTPS;
  EXPECT_EQ(nullptr,
            factory.CreateClientTcpSocket(kLocal, SocketAddress("1.2.3.4", 5),
                                          proxy, "ua",
                                          PacketSocketFactory::OPT_TLS));
  ASSERT_EQ(2u, factory.requests().size());
  EXPECT_EQ(1, factory.requests()[0].min_port);
  EXPECT_EQ(PROXY_HTTPS, factory.requests()[1].proxy.type);
  EXPECT_EQ(PacketSocketFactory::OPT_TLS, factory.requests()[1].opts);
}

}  // namespace
}  // namespace rtc
