/*
 * Checks the simulated network through real socket objects, with time moved by hand. The fixture
 * owns a fake clock and the server that runs on it. A typical test creates sockets through that
 * server, hooks a recorder to their signals, sends, and then calls Wait, which delivers what falls
 * due and raises the events on the test's own thread. Recorders must therefore be connected before
 * the Wait whose events they are to see, and results are read after it. Conditions such as delay,
 * loss, window and blocking live in the shared server and hold until a test changes them.
 */
#include "webrtc/base/testing/virtualsocketserver.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "webrtc/base/asynctcpsocket.h"
#include "webrtc/base/asyncudpsocket.h"
#include "webrtc/base/testing/fake_clock.h"
#include "webrtc/base/thread.h"
#include "webrtc/base/timeutils.h"

namespace rtc {
namespace {

IPAddress IP(const std::string& text) {
  IPAddress ip;
  // An EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a function
  // that returns one. On bad text the failure is recorded and the address is returned as it is.
  EXPECT_TRUE(IPFromString(text, &ip)) << text;
  return ip;
}

// Keeps three parallel vectors: entry i of each belongs to the same packet. A test that clears
// only |received| between phases breaks that pairing, so it must not match senders or times by
// index afterwards.
class Packets : public sigslot::has_slots<> {
 public:
  explicit Packets(AsyncPacketSocket* s) {
    s->SignalReadPacket.connect(this, &Packets::OnPacket);
  }
  void OnPacket(AsyncPacketSocket*,
                const char* data,
                size_t len,
                const SocketAddress& from,
                const PacketTime&) {
    received.emplace_back(data, len);
    senders.push_back(from);
    times.push_back(Time());
  }
  std::vector<std::string> received;
  std::vector<SocketAddress> senders;
  std::vector<uint32_t> times;
};

// Counts the events of one stream socket. |error| starts at -1, so that a close without an error
// (0) can be told from no close at all.
class StreamEvents : public sigslot::has_slots<> {
 public:
  explicit StreamEvents(AsyncSocket* s) {
    s->SignalReadEvent.connect(this, &StreamEvents::OnRead);
    s->SignalWriteEvent.connect(this, &StreamEvents::OnWrite);
    s->SignalConnectEvent.connect(this, &StreamEvents::OnConnect);
    s->SignalCloseEvent.connect(this, &StreamEvents::OnClose);
  }
  void OnRead(AsyncSocket* s) {
    ++reads;
    // With |drain| off the data stays in the socket, which keeps the sender's window full. It is
    // also off for a listener, whose read event announces a waiting connection and not bytes.
    if (drain) {
      char buf[4096];
      int n;
      // Reads until nothing is left, since one buffer may not hold it all: 10000 bytes take at
      // least three rounds (4096 + 4096 + 1808). The check inside proves that the close comes only
      // after the last byte.
      while ((n = s->Recv(buf, sizeof(buf))) > 0) {
        EXPECT_EQ(0, closes) << "data after the close";
        data.append(buf, n);
      }
    }
  }
  void OnWrite(AsyncSocket*) { ++writes; }
  void OnConnect(AsyncSocket*) {
    ++connects;
    connect_time = Time();
  }
  void OnClose(AsyncSocket*, int e) {
    ++closes;
    error = e;
  }
  bool drain = true;
  int reads = 0, writes = 0, connects = 0, closes = 0, error = -1;
  uint32_t connect_time = 0;
  std::string data;
};

class VirtualSocketServerTest : public ::testing::Test {
 protected:
  VirtualSocketServerTest() : clock_(0xFFFFFF00u), ss_(&clock_) {}

  // A datagram socket bound to "ip:port".
  std::unique_ptr<AsyncUDPSocket> Udp(const std::string& addr) {
    size_t colon = addr.rfind(':');
    SocketAddress a(addr.substr(0, colon), std::stoi(addr.substr(colon + 1)));
    AsyncUDPSocket* s = AsyncUDPSocket::Create(&ss_, a);
    EXPECT_TRUE(s) << addr;
    return std::unique_ptr<AsyncUDPSocket>(s);
  }

  // Starts just below the 32-bit wrap, so that every test crosses it.
  ScopedFakeClock clock_;
  // Declared after |clock_| because it keeps a pointer to it: built after the clock and destroyed
  // before it.
  VirtualSocketServer ss_;
};

TEST_F(VirtualSocketServerTest,
       DatagramsTakeTheConfiguredDelayInSimulatedTime) {
  ss_.set_delay(100, 0);
  auto a = Udp("10.0.0.1:1000");
  auto b = Udp("10.0.0.2:2000");
  Packets got(b.get());
  const uint32_t start = Time();
  EXPECT_EQ(5, a->SendTo("hello", 5, b->GetLocalAddress(), PacketOptions()));
  // One millisecond short of the delay, then exactly on it: together the two waits show that a
  // packet is neither early nor late, and that one due at the very end of a Wait is still
  // delivered by it.
  EXPECT_TRUE(ss_.Wait(99, true));
  EXPECT_TRUE(got.received.empty());
  EXPECT_EQ(99, TimeSince(start));
  EXPECT_TRUE(ss_.Wait(1, true));
  ASSERT_EQ(1u, got.received.size());
  EXPECT_EQ("hello", got.received[0]);
  EXPECT_EQ(a->GetLocalAddress(), got.senders[0]);
  EXPECT_EQ(100, TimeDiff(got.times[0], start));
}

TEST_F(VirtualSocketServerTest, LossReorderingAndMtu) {
  auto a = Udp("10.0.0.1:1000");
  auto b = Udp("10.0.0.2:2000");
  Packets got(b.get());
  ss_.set_seed(7);

  // Every datagram lost.
  ss_.set_drop_probability(1.0);
  for (int i = 0; i < 10; ++i)
    a->SendTo("x", 1, b->GetLocalAddress(), PacketOptions());
  ss_.Wait(10, true);
  EXPECT_TRUE(got.received.empty());
  // The counter covers the server's whole life, so the exact figure holds only because this is the
  // first loss in the test.
  EXPECT_EQ(10u, ss_.dropped_datagrams());

  // About a third lost, the same for the same seed.
  ss_.set_drop_probability(0.3);
  for (int i = 0; i < 1000; ++i)
    a->SendTo("y", 1, b->GetLocalAddress(), PacketOptions());
  ss_.Wait(10, true);
  // |received| is still empty from the phase before, so its size is this phase's count. With 1000
  // sends at 0.3 loss the mean is 700 and the standard deviation about 14.5, which makes the
  // margin of 60 roughly four deviations.
  EXPECT_NEAR(700.0, static_cast<double>(got.received.size()), 60.0);

  // Half held back: some overtaken, none lost.
  ss_.set_drop_probability(0);
  ss_.set_delay(10, 0);
  // Datagram i leaves at i ms and arrives at i + 10, or at i + 60 when held back. A held datagram
  // 0 lands at 60, after any of 1 to 49 that were not held (11 to 59).
  ss_.set_reorder(0.5, 50);
  got.received.clear();
  for (int i = 0; i < 100; ++i) {
    std::string n = std::to_string(i);
    a->SendTo(n.data(), n.size(), b->GetLocalAddress(), PacketOptions());
    // Spaces the sends one millisecond apart; the overtaking above depends on it.
    ss_.Wait(1, true);
  }
  // The last datagram leaves at 99 ms and arrives by 159 at the latest, while this wait runs from
  // 100 to 200, so nothing is still on its way when the count is taken.
  ss_.Wait(100, true);
  ASSERT_EQ(100u, got.received.size());
  int out_of_order = 0;
  // Counts only drops between neighbours, not every overtaken pair, so it is a lower bound on the
  // reordering.
  for (size_t i = 1; i < got.received.size(); ++i) {
    if (std::stoi(got.received[i]) < std::stoi(got.received[i - 1]))
      ++out_of_order;
  }
  EXPECT_GT(out_of_order, 10);

  // Too big for the path: lost when fragments are not allowed.
  ss_.set_reorder(0, 0);
  ss_.set_mtu(1000);
  got.received.clear();
  // With 20 bytes of IPv4 header and 8 of UDP this makes 1028 bytes, over the MTU of 1000. The
  // first send may be fragmented and arrives whole, as loss is back at 0; the same payload after
  // the option is set is lost.
  const std::string big(1000, 'b');
  a->SendTo(big.data(), big.size(), b->GetLocalAddress(), PacketOptions());
  a->SetOption(Socket::OPT_DONTFRAGMENT, 1);
  a->SendTo(big.data(), big.size(), b->GetLocalAddress(), PacketOptions());
  a->SendTo("fits", 4, b->GetLocalAddress(), PacketOptions());
  ss_.Wait(20, true);
  EXPECT_EQ((std::vector<std::string>{big, "fits"}), got.received);

  // Over the datagram maximum: refused at once.
  const std::string huge(65508, 'h');
  EXPECT_EQ(-1, a->SendTo(huge.data(), huge.size(), b->GetLocalAddress(),
                          PacketOptions()));
  EXPECT_EQ(kWsaEMsgSize, a->GetError());
}

TEST_F(VirtualSocketServerTest, EstimateMtuFollowsThePath) {
  ss_.set_mtu(1200);
  std::unique_ptr<AsyncSocket> s(ss_.CreateAsyncSocket(kSockDgram));
  uint16_t mtu = 0;
  // Without a remote address there is no path to estimate. For a datagram socket Connect only sets
  // that address, so the estimate works right after it, without a Wait.
  EXPECT_EQ(-1, s->EstimateMTU(&mtu));
  EXPECT_EQ(kEInvalid, s->GetError());
  ASSERT_EQ(0, s->Connect(SocketAddress("10.0.0.9", 9)));
  EXPECT_EQ(0, s->EstimateMTU(&mtu));
  // The estimate need not equal the configured value: 1200 is set and 1006 expected.
  EXPECT_EQ(1006, mtu);
}

TEST_F(VirtualSocketServerTest, BlockedAddresses) {
  auto a = Udp("10.0.0.1:1000");
  auto b = Udp("10.0.0.2:2000");
  Packets got(b.get());
  // Port 0 stands for every port of the IP, so the receiver on 2000 is cut off too. Unblocking
  // names the same address with port 0.
  ss_.BlockAddress(SocketAddress("10.0.0.2", 0));
  a->SendTo("x", 1, b->GetLocalAddress(), PacketOptions());
  ss_.Wait(10, true);
  EXPECT_TRUE(got.received.empty());
  ss_.UnblockAddress(SocketAddress("10.0.0.2", 0));
  a->SendTo("y", 1, b->GetLocalAddress(), PacketOptions());
  ss_.Wait(10, true);
  EXPECT_EQ(std::vector<std::string>{"y"}, got.received);

  // A connect to a blocked address times out.
  std::unique_ptr<AsyncSocket> listener(ss_.CreateAsyncSocket(kSockStream));
  ASSERT_EQ(0, listener->Bind(SocketAddress("10.0.0.2", 80)));
  ASSERT_EQ(0, listener->Listen(5));
  // Blocked only after the listener is up, so the failure must come from the block and not from a
  // missing listener, which would refuse the connection.
  ss_.BlockAddress(SocketAddress("10.0.0.2", 80));
  std::unique_ptr<AsyncSocket> client(ss_.CreateAsyncSocket(kSockStream));
  StreamEvents events(client.get());
  ASSERT_EQ(0, client->Connect(SocketAddress("10.0.0.2", 80)));
  // The two waits pin the default limit at 21000 ms: still silent after 20999, closed one
  // millisecond later. Changing that default means changing these figures.
  ss_.Wait(20999, true);
  EXPECT_EQ(0, events.closes);
  ss_.Wait(1, true);
  EXPECT_EQ(1, events.closes);
  EXPECT_EQ(kWsaETimedOut, events.error);
}

// Which outside senders reach an inside socket through each kind of NAT,
// after the inside socket sent to |server| (10.1.0.1:3478).
TEST_F(VirtualSocketServerTest, NatKindsTable) {
  const struct {
    NATType type;
    bool same_ip_other_port;
    bool other_ip;
    bool same_mapping_for_other_destination;
  } kCases[] = {
      {NAT_OPEN_CONE, true, true, true},
      {NAT_ADDR_RESTRICTED, true, false, true},
      {NAT_PORT_RESTRICTED, false, false, true},
      {NAT_SYMMETRIC, false, false, false},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.type);
    const std::string ext = "99.0.0." + std::to_string(++n);
    VirtualNat* nat = ss_.AddNat(c.type, IP(ext));
    const std::string inside_ip = "192.168.0." + std::to_string(n);
    nat->AddInternalIP(IP(inside_ip));

    auto inside = Udp(inside_ip + ":5000");
    auto server = Udp("10.1.0." + std::to_string(n) + ":3478");
    auto server_other_port = Udp("10.1.0." + std::to_string(n) + ":3479");
    auto stranger = Udp("10.2.0." + std::to_string(n) + ":3478");
    Packets at_server(server.get()), at_inside(inside.get());

    // The inside socket has to send first: this creates the mapping and the permission, and the
    // sender seen at the server is how the test learns the mapped address.
    inside->SendTo("out", 3, server->GetLocalAddress(), PacketOptions());
    ss_.Wait(10, true);
    ASSERT_EQ(1u, at_server.received.size());
    const SocketAddress mapped = at_server.senders[0];
    EXPECT_EQ(IP(ext), mapped.ipaddr());

    server->SendTo("a", 1, mapped, PacketOptions());
    server_other_port->SendTo("b", 1, mapped, PacketOptions());
    stranger->SendTo("c", 1, mapped, PacketOptions());
    ss_.Wait(10, true);
    // The server was the destination, so its answer passes every NAT type. NAT_ADDR_RESTRICTED,
    // for example, yields "a" and "b" (same IP, port 3479) but not "c" (another IP).
    std::vector<std::string> expected = {"a"};
    if (c.same_ip_other_port)
      expected.push_back("b");
    if (c.other_ip)
      expected.push_back("c");
    EXPECT_EQ(expected, at_inside.received);

    // A second destination: the same mapping or a new one.
    Packets at_other(server_other_port.get());
    // Must come after the filtering checks: sending to port 3479 permits that address, and "b"
    // would then get through a port-restricted NAT.
    inside->SendTo("again", 5, server_other_port->GetLocalAddress(),
                   PacketOptions());
    ss_.Wait(10, true);
    ASSERT_EQ(1u, at_other.received.size());
    EXPECT_EQ(c.same_mapping_for_other_destination,
              at_other.senders[0] == mapped);
  }
}

TEST_F(VirtualSocketServerTest, NatTranslatesTcpAndKeepsTheOutsideOut) {
  VirtualNat* nat = ss_.AddNat(NAT_OPEN_CONE, IP("99.0.0.1"));
  nat->AddInternalIP(IP("192.168.0.1"));
  std::unique_ptr<AsyncSocket> listener(ss_.CreateAsyncSocket(kSockStream));
  ASSERT_EQ(0, listener->Bind(SocketAddress("10.0.0.2", 80)));
  ASSERT_EQ(0, listener->Listen(5));
  std::unique_ptr<AsyncSocket> client(ss_.CreateAsyncSocket(kSockStream));
  // Binding to the inside IP is what puts the client behind the NAT; port 0 lets the server pick a
  // free port.
  ASSERT_EQ(0, client->Bind(SocketAddress("192.168.0.1", 0)));
  ASSERT_EQ(0, client->Connect(listener->GetLocalAddress()));
  ss_.Wait(10, true);
  SocketAddress peer;
  std::unique_ptr<AsyncSocket> accepted(listener->Accept(&peer));
  ASSERT_TRUE(accepted);
  EXPECT_EQ(IP("99.0.0.1"), peer.ipaddr());

  // Nobody outside can open a connection to the NAT.
  std::unique_ptr<AsyncSocket> outside(ss_.CreateAsyncSocket(kSockStream));
  StreamEvents events(outside.get());
  // Dials the mapping the client's own connection uses. Even an open cone, which lets in datagrams
  // from anyone, does not admit it, and the attempt times out instead of being refused. The wait
  // of 30000 ms lies beyond the 21000 ms limit.
  ASSERT_EQ(0, outside->Connect(peer));
  ss_.Wait(30000, true);
  EXPECT_EQ(kWsaETimedOut, events.error);
}

TEST_F(VirtualSocketServerTest, TcpConnectDataAndDeferredClose) {
  ss_.set_delay(20, 0);
  std::unique_ptr<AsyncSocket> listener(ss_.CreateAsyncSocket(kSockStream));
  ASSERT_EQ(0, listener->Bind(SocketAddress("10.0.0.2", 80)));
  ASSERT_EQ(0, listener->Listen(5));
  StreamEvents listener_events(listener.get());
  listener_events.drain = false;

  std::unique_ptr<AsyncSocket> client(ss_.CreateAsyncSocket(kSockStream));
  StreamEvents client_events(client.get());
  const uint32_t start = Time();
  // Returns 0 with the connection still pending; the outcome comes later as a connect or close
  // event. A second call in the meantime fails.
  ASSERT_EQ(0, client->Connect(SocketAddress("10.0.0.2", 80)));
  EXPECT_EQ(Socket::CS_CONNECTING, client->GetState());
  EXPECT_EQ(-1, client->Connect(SocketAddress("10.0.0.2", 80)));
  EXPECT_EQ(kWsaEAlready, client->GetError());
  // Two trips of 20 ms, there and back.
  ss_.Wait(40, true);
  // One round trip: the listener heard of it halfway.
  EXPECT_EQ(1, listener_events.reads);
  EXPECT_EQ(1, client_events.connects);
  EXPECT_EQ(1, client_events.writes);
  EXPECT_EQ(40, TimeDiff(client_events.connect_time, start));
  SocketAddress peer;
  std::unique_ptr<AsyncSocket> server(listener->Accept(&peer));
  ASSERT_TRUE(server);
  EXPECT_EQ(client->GetLocalAddress().port(), peer.port());
  EXPECT_EQ(SocketAddress("10.0.0.2", 80), client->GetRemoteAddress());
  StreamEvents server_events(server.get());

  // The server writes and closes at once; the client reads it all first.
  const std::string data(10000, 'd');
  EXPECT_EQ(10000, server->Send(data.data(), data.size()));
  EXPECT_EQ(0, server->Close());
  // Still succeeds: the server's close needs 20 ms to arrive, so the client is connected as far as
  // it knows.
  EXPECT_EQ(5, client->Send("hello", 5));
  ss_.Wait(100, true);
  EXPECT_EQ(data, client_events.data);
  EXPECT_EQ(1, client_events.closes);
  EXPECT_EQ(0, client_events.error);
  EXPECT_EQ(Socket::CS_CLOSED, client->GetState());
}

// Socket handlers run without the server's lock, as with physical sockets:
// a handler that waits for another thread using the network goes on. Each
// handler asks a second thread to use the server and waits for it (up to
// seconds of real time only when the lock is held).
class LockFreeHandlers : public sigslot::has_slots<> {
 public:
  explicit LockFreeHandlers(VirtualSocketServer* ss) : ss_(ss) {}
  // Joined here and not in Probe: with the lock held, a join inside the handler would never
  // return. Destroying a joinable std::thread would end the process.
  ~LockFreeHandlers() {
    for (std::thread& t : probes_) {
      t.join();
    }
  }
  void Watch(AsyncSocket* s, const std::string& name) {
    names_[s] = name;
    s->SignalReadEvent.connect(this, &LockFreeHandlers::OnRead);
    s->SignalWriteEvent.connect(this, &LockFreeHandlers::OnWrite);
    s->SignalConnectEvent.connect(this, &LockFreeHandlers::OnConnect);
    s->SignalCloseEvent.connect(this, &LockFreeHandlers::OnClose);
  }
  // Per "socket event": whether the server was free while it was handled.
  std::map<std::string, bool> free;

 private:
  void OnRead(AsyncSocket* s) {
    Probe(s, "read");
    char buf[64];
    // The data has to be read, as the close is reported only once the stream is empty.
    while (s->Recv(buf, sizeof(buf)) > 0) {
    }
  }
  void OnWrite(AsyncSocket* s) { Probe(s, "write"); }
  void OnConnect(AsyncSocket* s) { Probe(s, "connect"); }
  void OnClose(AsyncSocket* s, int) { Probe(s, "close"); }
  void Probe(AsyncSocket* s, const std::string& event) {
    // Shared with the thread, which may set the flag after Probe has given up and returned.
    auto done = std::make_shared<std::atomic<bool>>(false);
    VirtualSocketServer* ss = ss_;
    probes_.emplace_back([ss, done] {
      ss->HasPendingEvents();
      done->store(true);
    });
    // Real time, because the simulated clock stands still while a handler runs.
    const auto give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done->load() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::yield();
    }
    free[names_[s] + " " + event] = done->load();
  }

  VirtualSocketServer* ss_;
  std::map<AsyncSocket*, std::string> names_;
  std::vector<std::thread> probes_;
};

TEST_F(VirtualSocketServerTest, RaisesSocketEventsWithoutItsLock) {
  LockFreeHandlers handlers(&ss_);
  std::unique_ptr<AsyncSocket> udp(ss_.CreateAsyncSocket(kSockDgram));
  handlers.Watch(udp.get(), "udp");
  std::unique_ptr<AsyncSocket> listener(ss_.CreateAsyncSocket(kSockStream));
  ASSERT_EQ(0, listener->Bind(SocketAddress("10.0.0.2", 80)));
  ASSERT_EQ(0, listener->Listen(5));
  std::unique_ptr<AsyncSocket> client(ss_.CreateAsyncSocket(kSockStream));
  handlers.Watch(client.get(), "client");
  ASSERT_EQ(0, client->Connect(SocketAddress("10.0.0.2", 80)));
  ss_.Wait(10, true);
  std::unique_ptr<AsyncSocket> server(listener->Accept(nullptr));
  ASSERT_TRUE(server);
  EXPECT_EQ(5, server->Send("hello", 5));
  EXPECT_EQ(0, server->Close());
  ss_.Wait(10, true);

  // Comparing whole maps catches a missing or an unexpected event as well as one raised under the
  // lock.
  const std::map<std::string, bool> expected = {
      {"udp write", true},     {"client connect", true},
      {"client write", true},  {"client read", true},
      {"client close", true}};
  EXPECT_EQ(expected, handlers.free);
}

TEST_F(VirtualSocketServerTest, TcpRefusedWithoutListener) {
  std::unique_ptr<AsyncSocket> client(ss_.CreateAsyncSocket(kSockStream));
  StreamEvents events(client.get());
  ASSERT_EQ(0, client->Connect(SocketAddress("10.0.0.2", 81)));
  // A refusal comes back within the ordinary delay, whereas a blocked address takes the full
  // connect timeout.
  ss_.Wait(10, true);
  EXPECT_EQ(1, events.closes);
  EXPECT_EQ(kWsaEConnRefused, events.error);
  EXPECT_EQ(0, events.connects);
}

TEST_F(VirtualSocketServerTest, TcpWindowBlocksWritersUntilRead) {
  ss_.set_tcp_window(1000);
  std::unique_ptr<AsyncSocket> listener(ss_.CreateAsyncSocket(kSockStream));
  ASSERT_EQ(0, listener->Bind(SocketAddress("10.0.0.2", 80)));
  ASSERT_EQ(0, listener->Listen(5));
  std::unique_ptr<AsyncSocket> client(ss_.CreateAsyncSocket(kSockStream));
  StreamEvents client_events(client.get());
  ASSERT_EQ(0, client->Connect(listener->GetLocalAddress()));
  ss_.Wait(10, true);
  std::unique_ptr<AsyncSocket> server(listener->Accept(nullptr));
  ASSERT_TRUE(server);
  StreamEvents server_events(server.get());
  server_events.drain = false;
  ss_.Wait(10, true);
  // A baseline, since connecting already raised a write event; what follows is measured against
  // it.
  const int writes = client_events.writes;

  const std::string data(5000, 'w');
  // A send larger than the free window is cut to fit, so callers must look at the returned count.
  // The next send finds no room, fails, and leaves the socket owing a write event.
  EXPECT_EQ(1000, client->Send(data.data(), data.size()));
  EXPECT_EQ(-1, client->Send(data.data(), data.size()));
  EXPECT_EQ(kWsaEWouldBlock, client->GetError());
  ss_.Wait(10, true);
  // Delivery alone opens nothing: the 1000 bytes move from in flight to unread and still count.
  EXPECT_EQ(writes, client_events.writes);
  char buf[600];
  EXPECT_EQ(600, server->Recv(buf, sizeof(buf)));
  ss_.Wait(10, true);
  EXPECT_EQ(writes + 1, client_events.writes);
  // 400 of the 1000 bytes remain unread, so exactly 600 fit.
  EXPECT_EQ(600, client->Send(data.data(), data.size()));
}

TEST_F(VirtualSocketServerTest, PacketSocketsOverTheVirtualNetwork) {
  ss_.set_delay(5, 0);
  ss_.set_tcp_window(3000);
  AsyncSocket* listen_socket = ss_.CreateAsyncSocket(kSockStream);
  ASSERT_EQ(0, listen_socket->Bind(SocketAddress("10.0.0.2", 443)));
  AsyncTCPSocket listener(listen_socket, true);
  std::vector<std::unique_ptr<AsyncPacketSocket>> accepted;
  struct Acceptor : public sigslot::has_slots<> {
    std::vector<std::unique_ptr<AsyncPacketSocket>>* out;
    std::unique_ptr<Packets> packets;
    void OnNew(AsyncPacketSocket*, AsyncPacketSocket* s) {
      out->emplace_back(s);
      // Hooked up inside the handler, so that no packet can arrive before someone records it.
      packets.reset(new Packets(s));
    }
  } acceptor;
  acceptor.out = &accepted;
  listener.SignalNewConnection.connect(&acceptor, &Acceptor::OnNew);

  std::unique_ptr<AsyncTCPSocket> client(AsyncTCPSocket::Create(
      ss_.CreateAsyncSocket(kSockStream), SocketAddress("10.0.0.1", 0),
      SocketAddress("10.0.0.2", 443)));
  ASSERT_TRUE(client);
  ss_.Wait(20, true);
  // Fatal, because the loop further down dereferences |packets|, which is null until a connection
  // comes in.
  ASSERT_EQ(1u, accepted.size());

  // More than the window: some packets are refused as would-block and sent
  // again after ready-to-send.
  struct Sender : public sigslot::has_slots<> {
    AsyncPacketSocket* socket;
    int next = 0;
    std::vector<std::string> sent;
    // Serves as the slot and, through the default argument, as a direct call for the first round.
    void Pump(AsyncPacketSocket* = nullptr) {
      while (next < 30) {
        // Sizes run from 100 to 3000 bytes, 46500 in all against a window of 3000, so refusals are
        // certain. Each packet has its own length and letter, which exposes any loss, repeat or
        // swap.
        std::string p(100 * (next + 1), static_cast<char>('A' + next));
        // A refused packet leaves |next| alone, so the next ready-to-send builds and sends the
        // same one again.
        if (socket->Send(p.data(), p.size(), PacketOptions()) < 0)
          return;
        sent.push_back(p);
        ++next;
      }
    }
  } sender;
  sender.socket = client.get();
  client->SignalReadyToSend.connect(&sender, &Sender::Pump);
  sender.Pump();
  for (int i = 0; i < 100 && acceptor.packets->received.size() < 30; ++i)
    ss_.Wait(10, true);
  EXPECT_EQ(sender.sent, acceptor.packets->received);
  // Guards against a pass with two equal but short lists.
  EXPECT_EQ(30u, sender.sent.size());
}

TEST_F(VirtualSocketServerTest, WaitAndWakeUp) {
  // Nothing scheduled: the clock moves by the time asked for.
  const uint32_t start = Time();
  EXPECT_TRUE(ss_.Wait(50, true));
  EXPECT_EQ(50, TimeSince(start));
  EXPECT_TRUE(ss_.Wait(0, true));
  EXPECT_EQ(50, TimeSince(start));
  EXPECT_FALSE(ss_.HasPendingEvents());

  // Without limit, only a wake-up from another thread ends the wait.
  std::thread waker([this] { ss_.WakeUp(); });
  // The wake-up may come before this wait starts or during it; either way it must end the wait, so
  // an early one must not be lost.
  EXPECT_TRUE(ss_.Wait(SocketServer::kForever, true));
  waker.join();
  EXPECT_EQ(50, TimeSince(start));
}

TEST_F(VirtualSocketServerTest, BindingRules) {
  std::unique_ptr<AsyncSocket> a(ss_.CreateAsyncSocket(kSockDgram));
  std::unique_ptr<AsyncSocket> b(ss_.CreateAsyncSocket(kSockDgram));
  std::unique_ptr<AsyncSocket> c(ss_.CreateAsyncSocket(kSockStream));
  EXPECT_TRUE(a->GetLocalAddress().IsNil());
  ASSERT_EQ(0, a->Bind(SocketAddress("0.0.0.0", 7000)));
  EXPECT_EQ(-1, b->Bind(SocketAddress("10.0.0.1", 7000)));
  EXPECT_EQ(kWsaEAddrInUse, b->GetError());
  // Stream and datagram ports are separate.
  EXPECT_EQ(0, c->Bind(SocketAddress("10.0.0.1", 7000)));
  EXPECT_EQ(nullptr, ss_.CreateAsyncSocket(AF_INET6 + 100, kSockDgram));

  // A socket bound to the any address sends from the default route.
  ss_.SetDefaultRoute(IP("10.9.9.9"));
  std::unique_ptr<AsyncUDPSocket> receiver(
      AsyncUDPSocket::Create(&ss_, SocketAddress("10.0.0.5", 1)));
  Packets got(receiver.get());
  a->SendTo("x", 1, receiver->GetLocalAddress());
  ss_.Wait(1, true);
  ASSERT_EQ(1u, got.senders.size());
  EXPECT_EQ(SocketAddress("10.9.9.9", 7000), got.senders[0]);
}

// A thread waiting on the virtual network runs its timers in simulated time
// too: nothing sleeps.
TEST_F(VirtualSocketServerTest, ThreadTimersRunInSimulatedTime) {
  struct Recorder : public MessageHandler {
    void OnMessage(Message*) override { times.push_back(Time()); }
    std::vector<uint32_t> times;
  } recorder;
  // The thread is not started; ProcessMessages runs its loop on the test's thread, and its idle
  // waits go through |ss_|.
  Thread thread(&ss_);
  const uint32_t start = Time();
  // Posted later-first, so the recorded order shows that due time decides and not posting order.
  thread.PostDelayed(5000, &recorder);
  thread.PostDelayed(100, &recorder);
  auto real_start = std::chrono::steady_clock::now();
  thread.ProcessMessages(6000);
  ASSERT_EQ(2u, recorder.times.size());
  EXPECT_EQ(100, TimeDiff(recorder.times[0], start));
  // The clock starts 256 below the 32-bit wrap, so start + 5000 comes out as 4744; TimeDiff still
  // gives 5000 where a plain comparison would fail.
  EXPECT_EQ(5000, TimeDiff(recorder.times[1], start));
  // Real sleeping would take at least five seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - real_start,
            std::chrono::seconds(1));
}

}  // namespace
}  // namespace rtc
